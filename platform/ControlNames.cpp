/*
 * Turns a control kind into words for messages and, in a debug build, stops the program with a
 * message when a name is not found.
 */
#include "platform/ControlNames.h"

#include <cstdio>
#include <cstdlib>

namespace corvanta {

std::string_view KindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::List:
            return "list";
        case ControlKind::EditBox:
            return "edit box";
        case ControlKind::ComboBox:
            return "combo box";
        case ControlKind::CheckBox:
            return "check box";
        case ControlKind::Button:
            return "button";
        case ControlKind::ProgressBar:
            return "progress bar";
        case ControlKind::Label:
            return "label";
        case ControlKind::Tab:
            return "tab control";
        case ControlKind::GroupBox:
            return "group box";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "control";
}

void ReportUnknownControl(std::string_view port, std::string_view name, std::string_view expected) {
#ifdef NDEBUG
    (void)port;
    (void)name;
    (void)expected;
#else
    // A string_view need not end in a zero, so each %.*s takes its length, as an int, before its
    // pointer.
    std::fprintf(stderr, "%.*s: no %.*s named \"%.*s\" in this window (a misspelt control name?)\n",
                 static_cast<int>(port.size()), port.data(), static_cast<int>(expected.size()), expected.data(),
                 static_cast<int>(name.size()), name.data());
    // abort() need not flush open streams.
    std::fflush(stderr);
    std::abort();
#endif
}

}  // namespace corvanta
