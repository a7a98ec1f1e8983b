/*
 * Asks and informs the user through modal boxes, or answers from a preset queue without showing
 * one. Each function that would show a box first calls TakeNextAnswer, which notes the text and
 * takes the oldest waiting answer; a real QMessageBox runs when none waits. The queue and the last
 * text are shared by all callers.
 */
#include "app/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>
#include <deque>

namespace corvanta {

namespace {
// Message boxes only ever run on the UI thread.
std::deque<bool> nextAnswers;
QString lastText;

const QString kTitle = QStringLiteral("信息：");
}  // namespace

std::optional<bool> MessageBox::TakeNextAnswer(const QString& text) {
    lastText = text;
    if (nextAnswers.empty()) return std::nullopt;
    const bool answer = nextAnswers.front();
    nextAnswers.pop_front();
    return answer;
}

void MessageBox::SetNextAnswer(bool yes) { nextAnswers.assign(1, yes); }

// With {true, false} the next box is answered yes, the one after it no, and a third is shown.
void MessageBox::SetNextAnswers(std::initializer_list<bool> answers) { nextAnswers.assign(answers); }

QString MessageBox::LastText() { return lastText; }

bool MessageBox::Question(QWidget* owner, const QString& text, bool defaultYes) {
    if (const auto answer = TakeNextAnswer(text)) return *answer;
    return QMessageBox::question(owner, kTitle, text, QMessageBox::Yes | QMessageBox::No,
                                 defaultYes ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

void MessageBox::Information(QWidget* owner, const QString& text) {
    // The value is of no use to a notice, but one answer is still used up, so a preset sequence
    // must count notices too.
    if (TakeNextAnswer(text)) return;
    QMessageBox::information(owner, kTitle, text);
}

bool MessageBox::Offer(QWidget* owner, const QString& text, const QString& action) {
    if (const auto answer = TakeNextAnswer(text)) return *answer;
    QMessageBox box(QMessageBox::Information, kTitle, text, QMessageBox::NoButton, owner);
    QPushButton* chosen = box.addButton(action, QMessageBox::AcceptRole);
    QPushButton* close = box.addButton(QStringLiteral("关闭"), QMessageBox::RejectRole);
    box.setDefaultButton(chosen);
    // Escape or the window's close button counts as this button, so both give false.
    box.setEscapeButton(close);
    box.exec();
    return box.clickedButton() == chosen;
}

void MessageBox::Critical(QWidget* owner, const QString& text) {
    if (TakeNextAnswer(text)) return;
    QMessageBox::critical(owner, kTitle, text);
}

}  // namespace corvanta
