#pragma once
// What a feature's controls header is made of. Each tab (or list) of the main window has one
// header that names its controls (object names), its lists' columns and its status texts; the
// workers, the command line, the window and the tests all use those names, and one GUI test
// checks every listed name against the real main window with the kind given here, so a
// misspelt name fails a test instead of reading as empty text.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace corvanta {

enum class ControlKind { List, EditBox, ComboBox, CheckBox, Button, ProgressBar, Label, Tab, GroupBox };

struct ControlName {
    std::string_view name;
    ControlKind kind = ControlKind::Label;
};

// One column of a list view: its caption, its width in pixels and its alignment. A numeric
// column's cells go into a workbook as numbers (when their text is a clean number), so that a
// spreadsheet sorts and sums them.
struct ColumnSpec {
    std::string_view caption;
    int width = 80;
    bool rightAligned = false;
    bool numeric = false;
};

// Several headers' name arrays as one, in the order given.
template <std::size_t... Sizes>
constexpr std::array<ControlName, (Sizes + ... + 0)> JoinControls(const std::array<ControlName, Sizes>&... parts) {
    std::array<ControlName, (Sizes + ... + 0)> all{};
    auto at = all.begin();
    ((at = std::copy(parts.begin(), parts.end(), at)), ...);
    return all;
}

// "edit box", "list", ... for messages.
std::string_view KindName(ControlKind kind);

// A window port was asked for a control it does not hold (or one of another kind): a name
// misspelt in code. A debug build writes a message naming the control to standard error and
// aborts, so the fault shows at its first use; a release build returns and the caller goes on
// with empty text, writing nothing.
void ReportUnknownControl(std::string_view port, std::string_view name, std::string_view expected);

}  // namespace corvanta
