#pragma once
// What a worker may do with the main window. Workers never touch widgets: they read inputs,
// write rows, cells, captions and the progress bar, and ask questions through this interface.
// The desktop program implements it over its widgets, tests and the command line in memory.
//
// Controls and lists are named by their object names ("list_task", "过滤_价格1", "按钮3"), as the
// features' controls headers declare them. A name the window does not hold is a misspelling:
// debug builds report it and abort (ReportUnknownControl), release builds read it as empty.
// Every call is safe from any thread. Reads are answered at the moment of the call. Writes keep
// their order per caller; a write made by a worker whose stop has been handled is dropped.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

class WindowPort {
public:
    virtual ~WindowPort() = default;

    // Inputs.
    virtual std::string Text(std::string_view control) = 0;   // edit box, label, caption
    virtual int CurrentIndex(std::string_view comboBox) = 0;  // -1 when none is selected
    virtual bool IsChecked(std::string_view checkBox) = 0;
    // The texts of several controls read at one moment, into `texts` (as long as `controls`):
    // one trip to the window for a check a worker makes per item.
    virtual void ReadTexts(std::span<const std::string_view> controls, std::span<std::string> texts) = 0;

    // Lists.
    virtual int RowCount(std::string_view list) = 0;
    virtual std::string Cell(std::string_view list, int row, int column) = 0;
    // Appends a row. With `numbered`, cell 0 becomes the new row's index + 1 as decimal text,
    // decided when the row is really added, so rows of two workers never share a number.
    virtual void AppendRow(std::string_view list, std::vector<std::string> cells, bool numbered = true) = 0;
    // Several rows in order, as AppendRow one by one: a page of results in one trip.
    virtual void AppendRows(std::string_view list, std::vector<std::vector<std::string>> rows, bool numbered = true) {
        for (std::vector<std::string>& cells : rows) AppendRow(list, std::move(cells), numbered);
    }
    virtual void SetCell(std::string_view list, int row, int column, std::string text) = 0;
    virtual void ClearRows(std::string_view list) = 0;
    // The rows the user has selected in `list`, ascending; empty when none is (a window without
    // selection has none).
    virtual std::vector<int> SelectedRows(std::string_view /*list*/) { return {}; }

    // Buttons and the progress bar.
    virtual void SetCaption(std::string_view button, std::string text) = 0;
    virtual void SetEnabled(std::string_view control, bool enabled) = 0;
    virtual void SetProgressMaximum(std::string_view progressBar, int maximum) = 0;
    virtual void SetProgress(std::string_view progressBar, int position) = 0;

    // Questions and notices (title "信息："). AskYesNo answers true only for "yes"; the desktop
    // window offers "no" as the default answer.
    virtual bool AskYesNo(std::string_view question) = 0;
    virtual void Notify(std::string_view message) = 0;
    // A notice that offers one of the window's buttons beside "关闭" (an expired login offers
    // "登录店铺"): the desktop window presses that button, once the notice is gone, when the user
    // picks it. A window without such buttons shows it as a plain notice.
    virtual void NotifyOffering(std::string_view message, std::string_view /*button*/) { Notify(message); }
    // The window's status line (a task's closing summary); a window without one ignores it.
    virtual void ShowStatus(std::string_view /*text*/) {}

    // The clipboard's text (empty when it holds none).
    virtual std::string ClipboardText() = 0;
    virtual void SetClipboardText(std::string text) = 0;
};

}  // namespace corvanta
