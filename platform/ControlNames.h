#pragma once
// What a feature's controls header is made of. Each tab (or list) of the main window has one
// header that names its controls (object names), its lists' columns and its status texts; the
// workers, the command line, the window and the tests all use those names, and one GUI test
// checks every listed name against the real main window with the kind given here, so a
// misspelt name fails a test instead of reading as empty text.
#include <string_view>

namespace corvanta {

enum class ControlKind { List, EditBox, ComboBox, CheckBox, Button, ProgressBar, Label, Tab };

struct ControlName {
    std::string_view name;
    ControlKind kind;
};

// One column of a list view: its caption, its width in pixels and its alignment.
struct ColumnSpec {
    std::string_view caption;
    int width = 80;
    bool rightAligned = false;
};

}  // namespace corvanta
