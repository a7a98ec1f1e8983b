/*
 * Keeps a whole window in memory: texts, choices, lists, progress bars, questions and notices live
 * in one State behind one mutex. The window's own methods and the ports handed to workers share
 * that State; a port's writes also pass its worker's stop token. Names must be declared first,
 * through Declare or AddList, since Expect checks them against the declared kinds. Changes made
 * through a port are mostly reported to the observer, and appended rows either stay in the list or
 * go to its sink.
 */
#include "platform/MemoryWindow.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>

namespace corvanta {

namespace {
// Lets the name tables be searched with a string_view: workers read texts and append rows by
// name for every item they handle.
struct NameHash {
    using is_transparent = void;
    // std::hash gives a string and a string_view of the same characters the same value, which
    // lookups across the two types depend on.
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
template <typename Value>
using NameTable = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;

// What a call touches. Each accepts the kinds of control the desktop window's port would find
// for the same call, so a name that works here works there.
enum class Use { Text, Caption, Index, Check, List, Progress, Any };

// Buttons and check boxes pass for captions, checks and texts alike, so one such name can be used
// in all three ways; lists, progress bars and tab controls have no text here.
bool Accepts(Use use, ControlKind kind) {
    switch (use) {
        case Use::Text:
            return kind != ControlKind::List && kind != ControlKind::ProgressBar && kind != ControlKind::Tab;
        case Use::Caption:
        case Use::Check:
            return kind == ControlKind::Button || kind == ControlKind::CheckBox;
        case Use::Index:
            return kind == ControlKind::ComboBox;
        case Use::List:
            return kind == ControlKind::List;
        case Use::Progress:
            return kind == ControlKind::ProgressBar;
        case Use::Any:
            return true;
    }
    return false;
}

// Only the debug branch of Expect calls this, so a release build leaves it unused.
[[maybe_unused]] std::string_view Expected(Use use) {
    switch (use) {
        case Use::Text:
            return "control with a text";
        case Use::Caption:
            return "button";
        case Use::Check:
            return "check box or button";
        case Use::Index:
            return "combo box";
        case Use::List:
            return "list";
        case Use::Progress:
            return "progress bar";
        case Use::Any:
            break;
    }
    return "control";
}
}  // namespace

// Held by shared_ptr from the window and each port, so it lives until the last of them goes. Its
// methods leave locking to the caller because std::mutex cannot be locked twice by one thread.
struct MemoryWindow::State {
    // No list of the program comes near this; a wild column index must not allocate wildly.
    static constexpr int kMaxColumns = 1024;
    using Rows = std::vector<std::vector<std::string>>;
    // A row is either kept in `rows` or passed to the sink and only counted.
    struct List {
        std::vector<std::string> titles;
        Rows rows;
        RowSink sink;
        std::size_t streamed = 0;  // rows handed to the sink, counted after `rows`
        // Set by SelectRows, sorted and without duplicates; an index may lie past the last row,
        // which the reader filters out.
        std::vector<int> selected;
        // With 3 kept and 4 streamed rows this is 7, and the next numbered row is 8.
        std::size_t Count() const { return rows.size() + streamed; }
    };
    struct Bar {
        int position = 0;
        int maximum = 100;
    };

    mutable std::mutex mutex;
    // The gate for the named tables below: Expect refuses a name that is not here.
    NameTable<ControlKind> declared;
    NameTable<std::string> texts;
    std::map<std::string, int, std::less<>> indexes;
    std::map<std::string, bool, std::less<>> checks;
    std::map<std::string, bool, std::less<>> enabled;
    NameTable<List> lists;
    std::map<std::string, Bar, std::less<>> bars;
    std::string clipboard;
    // Taken from the front, one for each question; once empty, defaultAnswer serves.
    std::deque<bool> answers;
    bool defaultAnswer = false;
    std::vector<std::string> questions;
    std::vector<std::string> notices;
    std::string statusText;
    // Called, like a list's sink, with the mutex held, so an observer that calls the window or a
    // port would lock it twice; it has to work from the Change it is given.
    Observer observer;

    // The callers below hold `mutex`.
    // Whether the window holds `name` as a control `use` may touch. A debug build stops at a
    // misspelt name; a release build writes nothing there and reads it as empty, as the
    // desktop window's port does.
    bool Expect(std::string_view name, Use use) const {
        const auto it = declared.find(name);
        if (it != declared.end() && Accepts(use, it->second)) return true;
#ifndef NDEBUG
        ReportUnknownControl("MemoryWindow", name, Expected(use));
#endif
        return false;
    }
    // Creates the list on first use, so check the name with Expect beforehand. The reference stays
    // valid when other lists are added, because unordered_map does not move its elements.
    List& ListNamed(std::string_view name) {
        auto it = lists.find(name);
        if (it == lists.end()) it = lists.emplace(std::string(name), List{}).first;
        return it->second;
    }
    // Null also for a declared list that nothing has created yet; callers treat that as an empty
    // list.
    const List* FindList(std::string_view name) const {
        Expect(name, Use::List);
        const auto it = lists.find(name);
        return it == lists.end() ? nullptr : &it->second;
    }
    void Report(Change change) const {
        if (observer) observer(change);
    }

    // Looks the list up once for the whole batch and moves the cells out, which leaves the
    // caller's rows hollow.
    void AppendRows(std::string_view list, std::vector<std::vector<std::string>>& rows, bool numbered) {
        if (!Expect(list, Use::List)) return;
        List& target = ListNamed(list);
        for (std::vector<std::string>& cells : rows) AppendTo(target, list, std::move(cells), numbered);
    }
    void AppendRow(std::string_view list, std::vector<std::string> cells, bool numbered) {
        if (Expect(list, Use::List)) AppendTo(ListNamed(list), list, std::move(cells), numbered);
    }
    // The number goes in first, so the observer, the sink and the kept row all carry it. It
    // replaces the first cell: with 2 rows present, {"x", "a"} becomes {"3", "a"} at index 2.
    void AppendTo(List& target, std::string_view list, std::vector<std::string> cells, bool numbered) {
        if (numbered) {
            if (cells.empty()) cells.emplace_back();
            cells[0] = std::to_string(target.Count() + 1);
        }
        const int index = static_cast<int>(target.Count());
        // A change is only built for an observer: rows arrive by the ten thousand.
        if (observer) Report({Change::Kind::RowAppended, std::string(list), index, -1, 0, {}, cells});
        // This comes after the report, which copies the cells, because the last step moves them
        // away. A streamed row is counted only after the sink returns.
        if (target.sink) {
            target.sink(cells);
            ++target.streamed;
        } else {
            target.rows.push_back(std::move(cells));
        }
    }
    void SetCell(std::string_view list, int row, int column, std::string text) {
        if (!Expect(list, Use::List)) return;
        auto it = lists.find(list);
        if (it == lists.end() || row < 0 || column < 0 || column >= kMaxColumns) return;
        Rows& rows = it->second.rows;
        // Compares with the kept rows only, since a streamed row is gone and cannot be changed.
        if (static_cast<std::size_t>(row) >= rows.size()) return;
        auto& cells = rows[static_cast<std::size_t>(row)];
        // Rows may be ragged: setting column 4 of a row with 2 cells grows it to 5, the gap
        // reading as empty text.
        if (static_cast<std::size_t>(column) >= cells.size()) cells.resize(column + 1u);
        cells[static_cast<std::size_t>(column)] = text;
        Report({Change::Kind::CellSet, std::string(list), row, column, 0, std::move(text), {}});
    }
    std::string Cell(std::string_view list, int row, int column) const {
        const List* found = FindList(list);
        // A streamed row counts in RowCount but reads as empty here.
        if (!found || row < 0 || column < 0 || static_cast<std::size_t>(row) >= found->rows.size()) {
            return {};
        }
        const auto& cells = found->rows[static_cast<std::size_t>(row)];
        return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)]
                                                               : std::string();
    }
    int RowCount(std::string_view list) const {
        const List* found = FindList(list);
        return found ? static_cast<int>(found->Count()) : 0;
    }
    std::string Text(std::string_view control) const {
        Expect(control, Use::Text);
        const auto it = texts.find(control);
        return it == texts.end() ? std::string() : it->second;
    }
    int Index(std::string_view comboBox) const {
        Expect(comboBox, Use::Index);
        const auto it = indexes.find(comboBox);
        // No index set yet reads as -1.
        return it == indexes.end() ? -1 : it->second;
    }
    bool Checked(std::string_view checkBox) const {
        Expect(checkBox, Use::Check);
        const auto it = checks.find(checkBox);
        return it != checks.end() && it->second;
    }
    // Records the question even when the answer comes from the default. With one "no" queued and a
    // default of yes, the first question gets no and the second yes.
    bool Answer(std::string question) {
        bool yes = defaultAnswer;
        if (!answers.empty()) {
            yes = answers.front();
            answers.pop_front();
        }
        questions.push_back(question);
        Report({Change::Kind::Question, {}, -1, -1, yes ? 1 : 0, std::move(question), {}});
        return yes;
    }
};

namespace {

using State = MemoryWindow::State;
using Change = MemoryWindow::Change;

// A worker's view of the window. Every write takes the lock and then looks at the stop token,
// so a write either lands before Stop() took the lock or is dropped.
class MemoryWindowPort final : public WindowPort {
public:
    // Takes a share of the State, so a port stays usable after the MemoryWindow is destroyed.
    MemoryWindowPort(std::shared_ptr<State> state, StopToken worker)
        : state_(std::move(state)), worker_(std::move(worker)) {}

    std::string Text(std::string_view control) override {
        const std::lock_guard lock(state_->mutex);
        return state_->Text(control);
    }
    // One lock covers all the reads, so the texts come from the same moment; separate Text calls
    // could have a change between them. Surplus entries of the longer span are left alone.
    void ReadTexts(std::span<const std::string_view> controls, std::span<std::string> texts) override {
        const std::lock_guard lock(state_->mutex);
        for (std::size_t i = 0; i < controls.size() && i < texts.size(); ++i) texts[i] = state_->Text(controls[i]);
    }
    int CurrentIndex(std::string_view comboBox) override {
        const std::lock_guard lock(state_->mutex);
        return state_->Index(comboBox);
    }
    bool IsChecked(std::string_view checkBox) override {
        const std::lock_guard lock(state_->mutex);
        return state_->Checked(checkBox);
    }
    int RowCount(std::string_view list) override {
        const std::lock_guard lock(state_->mutex);
        return state_->RowCount(list);
    }
    std::string Cell(std::string_view list, int row, int column) override {
        const std::lock_guard lock(state_->mutex);
        return state_->Cell(list, row, column);
    }
    std::string ClipboardText() override {
        const std::lock_guard lock(state_->mutex);
        return state_->clipboard;
    }
    std::vector<int> SelectedRows(std::string_view list) override {
        const std::lock_guard lock(state_->mutex);
        const State::List* found = state_->FindList(list);
        if (!found) return {};
        std::vector<int> rows;
        const int count = static_cast<int>(found->Count());
        for (const int row : found->selected) {
            // SelectRows takes any index, so those without a row are dropped: {-1, 1, 5} in a list
            // of 3 gives {1}.
            if (row >= 0 && row < count) rows.push_back(row);
        }
        return rows;
    }

    void AppendRow(std::string_view list, std::vector<std::string> cells, bool numbered) override {
        Write([&] { state_->AppendRow(list, std::move(cells), numbered); });
    }
    void AppendRows(std::string_view list, std::vector<std::vector<std::string>> rows, bool numbered) override {
        Write([&] { state_->AppendRows(list, rows, numbered); });
    }
    void SetCell(std::string_view list, int row, int column, std::string text) override {
        Write([&] { state_->SetCell(list, row, column, std::move(text)); });
    }
    void ClearRows(std::string_view list) override {
        Write([&] {
            if (!state_->Expect(list, Use::List)) return;
            // The titles and the sink stay, so later rows still stream; with both counts at zero,
            // numbering starts again at 1.
            State::List& cleared = state_->ListNamed(list);
            cleared.rows.clear();
            cleared.streamed = 0;
            cleared.selected.clear();
            state_->Report({Change::Kind::RowsCleared, std::string(list), -1, -1, 0, {}, {}});
        });
    }
    void SetCaption(std::string_view button, std::string text) override {
        Write([&] {
            if (!state_->Expect(button, Use::Caption)) return;
            state_->texts.insert_or_assign(std::string(button), text);
            state_->Report({Change::Kind::Caption, std::string(button), -1, -1, 0, std::move(text), {}});
        });
    }
    void SetEnabled(std::string_view control, bool enabled) override {
        Write([&] {
            if (!state_->Expect(control, Use::Any)) return;
            state_->enabled.insert_or_assign(std::string(control), enabled);
            state_->Report({Change::Kind::Enabled, std::string(control), -1, -1, enabled ? 1 : 0, {}, {}});
        });
    }
    void SetProgressMaximum(std::string_view progressBar, int maximum) override {
        Write([&] {
            if (!state_->Expect(progressBar, Use::Progress)) return;
            // Creates the bar with its defaults if this is its first value, and does not adjust
            // the position to a smaller maximum.
            state_->bars[std::string(progressBar)].maximum = maximum;
            state_->Report({Change::Kind::ProgressMaximum, std::string(progressBar), -1, -1, maximum, {}, {}});
        });
    }
    void SetProgress(std::string_view progressBar, int position) override {
        Write([&] {
            if (!state_->Expect(progressBar, Use::Progress)) return;
            state_->bars[std::string(progressBar)].position = position;
            state_->Report({Change::Kind::Progress, std::string(progressBar), -1, -1, position, {}, {}});
        });
    }
    bool AskYesNo(std::string_view question) override {
        bool yes = false;  // a stopped worker gets "no" and asks nobody
        Write([&] { yes = state_->Answer(std::string(question)); });
        return yes;
    }
    void Notify(std::string_view message) override {
        Write([&] {
            state_->notices.emplace_back(message);
            state_->Report({Change::Kind::Notice, {}, -1, -1, 0, std::string(message), {}});
        });
    }
    void ShowStatus(std::string_view text) override {
        // Not passed to the observer: StatusText is the way to read it.
        Write([&] { state_->statusText = text; });
    }
    void SetClipboardText(std::string text) override {
        Write([&] {
            state_->clipboard = text;
            state_->Report({Change::Kind::Clipboard, {}, -1, -1, 0, std::move(text), {}});
        });
    }

private:
    template <typename Apply>
    void Write(Apply&& change) {
        // The lock comes before the check: Stop sets the request under the same mutex, so it
        // cannot slip in between the check and the change.
        const std::lock_guard lock(state_->mutex);
        if (worker_.StopRequested()) return;
        change();
    }

    std::shared_ptr<State> state_;
    StopToken worker_;
};

}  // namespace

MemoryWindow::MemoryWindow() : state_(std::make_shared<State>()) {}
MemoryWindow::~MemoryWindow() = default;

// A name declared again takes the new kind; values already stored under it stay.
void MemoryWindow::Declare(std::span<const ControlName> controls) {
    const std::lock_guard lock(state_->mutex);
    for (const ControlName& control : controls)
        state_->declared.insert_or_assign(std::string(control.name), control.kind);
}
void MemoryWindow::Declare(ControlName control) { Declare(std::span<const ControlName>(&control, 1)); }

// The window's own setter asks no stop token and reports nothing to the observer.
void MemoryWindow::SetText(std::string_view control, std::string text) {
    const std::lock_guard lock(state_->mutex);
    if (!state_->Expect(control, Use::Text)) return;
    state_->texts.insert_or_assign(std::string(control), std::move(text));
}
std::string MemoryWindow::Text(std::string_view control) const {
    const std::lock_guard lock(state_->mutex);
    return state_->Text(control);
}
// Reads the table that Text reads, but in a debug build accepts only buttons and check boxes.
std::string MemoryWindow::Caption(std::string_view button) const {
    const std::lock_guard lock(state_->mutex);
    state_->Expect(button, Use::Caption);
    const auto it = state_->texts.find(button);
    return it == state_->texts.end() ? std::string() : it->second;
}

void MemoryWindow::SetCurrentIndex(std::string_view comboBox, int index) {
    const std::lock_guard lock(state_->mutex);
    if (!state_->Expect(comboBox, Use::Index)) return;
    state_->indexes.insert_or_assign(std::string(comboBox), index);
}
int MemoryWindow::CurrentIndex(std::string_view comboBox) const {
    const std::lock_guard lock(state_->mutex);
    return state_->Index(comboBox);
}
void MemoryWindow::SetChecked(std::string_view checkBox, bool checked) {
    const std::lock_guard lock(state_->mutex);
    if (!state_->Expect(checkBox, Use::Check)) return;
    state_->checks.insert_or_assign(std::string(checkBox), checked);
}
bool MemoryWindow::IsChecked(std::string_view checkBox) const {
    const std::lock_guard lock(state_->mutex);
    return state_->Checked(checkBox);
}

// Declares and creates in one step; calling it again replaces the titles but keeps rows, sink and
// selection.
void MemoryWindow::AddList(std::string_view list, std::vector<std::string> columnTitles) {
    const std::lock_guard lock(state_->mutex);
    state_->declared.insert_or_assign(std::string(list), ControlKind::List);
    state_->ListNamed(list).titles = std::move(columnTitles);
}
std::vector<std::string> MemoryWindow::ColumnTitles(std::string_view list) const {
    const std::lock_guard lock(state_->mutex);
    const State::List* found = state_->FindList(list);
    return found ? found->titles : std::vector<std::string>{};
}
void MemoryWindow::AppendRow(std::string_view list, std::vector<std::string> cells, bool numbered) {
    const std::lock_guard lock(state_->mutex);
    state_->AppendRow(list, std::move(cells), numbered);
}
// A copy of the kept rows; streamed ones are missing, so its size can be below RowCount.
std::vector<std::vector<std::string>> MemoryWindow::Rows(std::string_view list) const {
    const std::lock_guard lock(state_->mutex);
    const State::List* found = state_->FindList(list);
    return found ? found->rows : State::Rows{};
}
int MemoryWindow::RowCount(std::string_view list) const {
    const std::lock_guard lock(state_->mutex);
    return state_->RowCount(list);
}
std::string MemoryWindow::Cell(std::string_view list, int row, int column) const {
    const std::lock_guard lock(state_->mutex);
    return state_->Cell(list, row, column);
}
void MemoryWindow::SelectRows(std::string_view list, std::vector<int> rows) {
    // {3, 1, 3} becomes {1, 3}; unique only drops equal neighbours, so the sort has to come first.
    // Both run before the lock, as they touch only the argument.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const std::lock_guard lock(state_->mutex);
    if (state_->Expect(list, Use::List)) state_->ListNamed(list).selected = std::move(rows);
}

bool MemoryWindow::IsEnabled(std::string_view control) const {
    const std::lock_guard lock(state_->mutex);
    state_->Expect(control, Use::Any);
    const auto it = state_->enabled.find(control);
    // A control is enabled until a port says otherwise.
    return it == state_->enabled.end() || it->second;
}
int MemoryWindow::Progress(std::string_view progressBar) const {
    const std::lock_guard lock(state_->mutex);
    state_->Expect(progressBar, Use::Progress);
    const auto it = state_->bars.find(progressBar);
    return it == state_->bars.end() ? 0 : it->second.position;
}
int MemoryWindow::ProgressMaximum(std::string_view progressBar) const {
    const std::lock_guard lock(state_->mutex);
    state_->Expect(progressBar, Use::Progress);
    const auto it = state_->bars.find(progressBar);
    // A bar nobody has set reads as the default maximum, 100.
    return it == state_->bars.end() ? State::Bar{}.maximum : it->second.maximum;
}

void MemoryWindow::SetClipboardText(std::string text) {
    const std::lock_guard lock(state_->mutex);
    // Unlike the port's version, this does not tell the observer.
    state_->clipboard = std::move(text);
}
std::string MemoryWindow::ClipboardText() const {
    const std::lock_guard lock(state_->mutex);
    return state_->clipboard;
}

void MemoryWindow::QueueAnswer(bool yes) {
    const std::lock_guard lock(state_->mutex);
    state_->answers.push_back(yes);
}
void MemoryWindow::SetDefaultAnswer(bool yes) {
    const std::lock_guard lock(state_->mutex);
    state_->defaultAnswer = yes;
}
std::vector<std::string> MemoryWindow::Questions() const {
    const std::lock_guard lock(state_->mutex);
    // Returned by copy, since workers may add questions once the lock is released.
    return state_->questions;
}
std::vector<std::string> MemoryWindow::Notices() const {
    const std::lock_guard lock(state_->mutex);
    return state_->notices;
}
std::string MemoryWindow::StatusText() const {
    const std::lock_guard lock(state_->mutex);
    return state_->statusText;
}

void MemoryWindow::SetObserver(Observer observer) {
    const std::lock_guard lock(state_->mutex);
    // Calls are made under the same mutex, so once this returns the old observer is no longer
    // running or called.
    state_->observer = std::move(observer);
}

// Applies to rows appended from now on; those already kept stay and still count.
void MemoryWindow::StreamRows(std::string_view list, RowSink sink) {
    const std::lock_guard lock(state_->mutex);
    state_->Expect(list, Use::List);
    state_->ListNamed(list).sink = std::move(sink);
}

// The token decides when the port's writes stop; reads go on working.
std::unique_ptr<WindowPort> MemoryWindow::PortFor(StopToken worker) {
    return std::make_unique<MemoryWindowPort>(state_, std::move(worker));
}

// Waits for a write in progress, so after this returns a port whose token belongs to `worker`
// changes nothing more.
void MemoryWindow::Stop(StopSource& worker) {
    const std::lock_guard lock(state_->mutex);
    worker.RequestStop();
}

}  // namespace corvanta
