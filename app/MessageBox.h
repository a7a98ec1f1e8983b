#pragma once
// The program's message boxes (title "信息："). Tests preset the next answer so that no modal
// box waits for a person.
#include <QString>
#include <initializer_list>
#include <optional>

class QWidget;

namespace corvanta {

class MessageBox {
public:
    // Yes and No; true only for Yes. Enter picks Yes unless `defaultYes` is false.
    static bool Question(QWidget* owner, const QString& text, bool defaultYes = true);
    static void Information(QWidget* owner, const QString& text);
    static void Critical(QWidget* owner, const QString& text);
    // A notice with a button `action` beside "关闭"; true when the user picked `action`. A preset
    // answer `yes` picks it.
    static bool Offer(QWidget* owner, const QString& text, const QString& action);

    // The next box is not shown: it is answered with `yes` (a notice is just closed). Replaces
    // any answers still waiting.
    static void SetNextAnswer(bool yes);
    // The next boxes, one answer each, in order.
    static void SetNextAnswers(std::initializer_list<bool> answers);
    // The text of the last box asked or shown, answered or not.
    static QString LastText();

private:
    static std::optional<bool> TakeNextAnswer(const QString& text);
};

}  // namespace corvanta
