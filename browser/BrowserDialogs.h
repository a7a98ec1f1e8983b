#pragma once
// The browser window's message and input boxes. Tests switch them to answering by themselves:
// messages are recorded instead of shown, inputs take the answers queued beforehand.
#include <QString>
#include <optional>

class QWidget;

namespace corvanta::BrowserDialogs {

// The narrowest an input box is.
inline constexpr int kInputDialogWidth = 480;

// A box with an OK button and no owner window.
void Message(const QString& caption, const QString& text);
// The text entered, or nothing after Cancel.
std::optional<QString> Input(QWidget* owner, const QString& caption, const QString& initial);

// For tests.
void AnswerByThemselves(bool on);
void QueueInput(std::optional<QString> answer);  // nothing = Cancel
QString LastMessage();
int MessageCount();

}  // namespace corvanta::BrowserDialogs
