/*
 * Both boxes share one switch: while it is on, Input hands out queued answers in order and nothing
 * is shown; while it is off, each box blocks its caller until closed.
 */
#include "browser/BrowserDialogs.h"

#include <QInputDialog>
#include <QMessageBox>
#include <deque>

namespace corvanta::BrowserDialogs {

namespace {
// Dialogs only ever run on the UI thread.
bool automatic = false;
// Switching modes neither empties this queue nor resets the count, so leftover answers reach the
// next automatic Input.
std::deque<std::optional<QString>> inputs;
QString lastMessage;
int messages = 0;
}  // namespace

void Message(const QString& caption, const QString& text) {
    lastMessage = text;
    ++messages;
    if (automatic) return;
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    box.exec();
}

std::optional<QString> Input(QWidget* owner, const QString& caption, const QString& initial) {
    if (automatic) {
        // A queue run dry counts as Cancel.
        if (inputs.empty()) return std::nullopt;
        std::optional<QString> answer;
        answer.swap(inputs.front());
        inputs.pop_front();
        return answer;
    }
    QInputDialog dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(caption);
    dialog.setTextValue(initial);
    // Wide enough to read a whole address or user agent.
    dialog.setMinimumWidth(kInputDialogWidth);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // OK on an empty field gives an empty string, not the nothing of Cancel.
    return dialog.textValue();
}

void AnswerByThemselves(bool on) { automatic = on; }
void QueueInput(std::optional<QString> answer) { inputs.push_back(std::move(answer)); }
QString LastMessage() { return lastMessage; }
int MessageCount() { return messages; }

}  // namespace corvanta::BrowserDialogs
