#pragma once
// A window that lives in memory: the WindowPort of the tests and of the command-line program.
// It holds what a worker can see and change (texts and captions, combo indexes, checks, lists of
// rows, enabled flags, progress bars, the clipboard) and answers yes/no questions from a queue.
//
// It knows the controls it was given (Declare, AddList) with their kinds. Using another name, or
// a name of the wrong kind (a combo index of an edit box), is a misspelling in the caller: a
// debug build reports it and aborts (ReportUnknownControl); a release build answers as for an
// empty control, as the desktop window does.
//
// Every member is safe from any thread. Ports handed to workers carry the worker's stop token:
// once Stop() has returned, nothing written through that worker's port changes the window any
// more (reads still work), which is the guarantee a stop click gives the user.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ControlNames.h"
#include "platform/StopToken.h"
#include "platform/WindowPort.h"

namespace corvanta {

class MemoryWindow {
public:
    // One change that landed, reported to the observer.
    struct Change {
        enum class Kind {
            RowAppended,
            CellSet,
            RowsCleared,
            Caption,
            Enabled,
            Progress,
            ProgressMaximum,
            Question,
            Notice,
            Clipboard
        };
        Kind kind;
        std::string control;  // list, button, bar; empty for questions and notices
        int row = -1;
        int column = -1;
        int number = 0;                  // progress value, enabled flag, question's answer
        std::string text;                // cell, caption, question, notice
        std::vector<std::string> cells;  // the whole row for RowAppended
    };
    // Runs under the window's lock, in the order the changes land: it must not call back into
    // the window.
    using Observer = std::function<void(const Change&)>;

    MemoryWindow();
    ~MemoryWindow();
    MemoryWindow(const MemoryWindow&) = delete;
    MemoryWindow& operator=(const MemoryWindow&) = delete;

    // The controls the window holds. A list declared here has no column titles until AddList.
    void Declare(std::span<const ControlName> controls);
    void Declare(ControlName control);

    // Setting up and inspecting (never subject to a stop).
    void SetText(std::string_view control, std::string text);
    std::string Text(std::string_view control) const;
    void SetCurrentIndex(std::string_view comboBox, int index);
    int CurrentIndex(std::string_view comboBox) const;  // -1 when never set
    void SetChecked(std::string_view checkBox, bool checked);
    bool IsChecked(std::string_view checkBox) const;

    // Declares the list (if it was not) and sets its column titles.
    void AddList(std::string_view list, std::vector<std::string> columnTitles);
    std::vector<std::string> ColumnTitles(std::string_view list) const;
    void AppendRow(std::string_view list, std::vector<std::string> cells, bool numbered = true);
    std::vector<std::vector<std::string>> Rows(std::string_view list) const;
    int RowCount(std::string_view list) const;
    std::string Cell(std::string_view list, int row, int column) const;
    // The user's selection in `list`, as the port's SelectedRows reports it (cleared with the rows).
    void SelectRows(std::string_view list, std::vector<int> rows);

    std::string Caption(std::string_view button) const;  // the same store as Text()
    bool IsEnabled(std::string_view control) const;      // true until disabled
    int Progress(std::string_view progressBar) const;
    int ProgressMaximum(std::string_view progressBar) const;

    void SetClipboardText(std::string text);
    std::string ClipboardText() const;

    // Answers for AskYesNo, used in order; once they run out the default answer is given
    // ("no" unless changed).
    void QueueAnswer(bool yes);
    void SetDefaultAnswer(bool yes);
    std::vector<std::string> Questions() const;  // asked, in order
    std::vector<std::string> Notices() const;
    std::string StatusText() const;  // the last status line a worker showed

    void SetObserver(Observer observer);

    // Hands every row appended to `list` from now on to `sink` (under the window's lock, in the
    // order they land, numbered) instead of keeping it: the command line writes result rows out
    // as they arrive, so a run of millions of rows holds none of them. For workers nothing
    // changes but the cells: the row count goes on counting, the numbering goes on, and the
    // streamed rows' cells read as empty, so it suits lists whose rows are complete when
    // appended. An empty sink keeps rows again.
    using RowSink = std::function<void(const std::vector<std::string>& cells)>;
    void StreamRows(std::string_view list, RowSink sink);

    // A port for a worker whose work ends with `worker`'s stop. The port may outlive the window.
    std::unique_ptr<WindowPort> PortFor(StopToken worker = {});
    // Requests the stop under the window's lock, so that no write of that worker lands after
    // this returns.
    void Stop(StopSource& worker);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace corvanta
