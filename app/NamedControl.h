#pragma once
// A window's control by its name from a controls header, the name the workers, the command line
// and the tests use for it.
#include <QString>
#include <QWidget>
#include <string_view>

#include "platform/ControlNames.h"

namespace corvanta {

// The child of `window` named `name`, as a `Control`; a name the window does not hold (or a
// control of another type) is reported as a misspelt control name and gives null.
template <typename Control>
Control* NamedControl(const QWidget& window, std::string_view name, ControlKind kind) {
    auto* control = window.findChild<Control*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    if (control == nullptr) ReportUnknownControl(window.metaObject()->className(), name, KindName(kind));
    return control;
}

}  // namespace corvanta
