/*
 * Drives the start-up agreement through its gate and its window, with the answer kept in an INI
 * file in a temporary directory. Gate plays the user by clicking a button or closing the window.
 * The agreeing and refusing tests then read the file through a fresh settings object, so they
 * check what was stored and not what one object remembers. The file is removed before each test,
 * so each starts with no answer given.
 */
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/AgreementWindow.h"
#include "app/DisclaimerGate.h"
#include "platform/IniFile.h"
#include "platform/Utf8Path.h"

using namespace corvanta;

class AgreementTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    // From UTF-8 explicitly: on Windows a plain string would be read in the ANSI code page.
    std::filesystem::path File() const { return PathFromUtf8(dir.filePath("免责声明.ini").toStdString()); }

    // Runs the gate, answering the agreement with `answer` ("agree", "refuse", "close"); returns
    // whether it passed and tells whether the agreement was shown.
    bool Gate(const QString& answer, bool* shown = nullptr) {
        DisclaimerSettings settings(File());
        bool wasShown = false;
        // Called by the gate only when it wants an answer, so wasShown stays false when the stored
        // one is enough. A failing QVERIFY leaves just this lambda, not the test.
        const bool passed = DisclaimerGate(settings, [&](AgreementWindow& window) {
            wasShown = true;
            window.show();
            if (answer == "close") {
                window.close();
                return;
            }
            auto* button = window.findChild<QPushButton*>(answer == "agree" ? "按钮2" : "按钮1");
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        });
        if (shown) *shown = wasShown;
        return passed;
    }

private slots:
    void init() { std::filesystem::remove(File()); }

    void agreementWindowAsDesigned() {
        DisclaimerSettings settings(File());
        AgreementWindow window(settings);
        QCOMPARE(window.windowTitle(), QString());
        QCOMPARE(window.size(), QSize(895, 567));
        QCOMPARE(window.findChild<QPushButton*>("按钮2")->text(), QString("已阅读并同意该协议"));
        QCOMPARE(window.findChild<QPushButton*>("按钮1")->text(), QString("不同意并停止使用软件"));
        const QString text = window.findChild<QPlainTextEdit*>("编辑框1")->toPlainText();
        QVERIFY(text.startsWith("免责声明与软件许可协议"));
        QVERIFY(text.contains("第I部分免责声明"));
        QVERIFY(text.contains("第II部分软件许可协议"));
    }

    void agreeingOpensTheProgramNowAndLater() {
        bool shown = false;
        QVERIFY(Gate("agree", &shown));
        QVERIFY(shown);
        QCOMPARE(DisclaimerSettings(File()).Answer(), std::string("已同意"));
        // Gate would click refuse if the window appeared; passing unseen shows that the stored
        // answer decides.
        QVERIFY(Gate("refuse", &shown));
        QVERIFY(!shown);
    }

    void refusingOrClosingEndsTheProgramAndAsksAgainNextTime() {
        bool shown = false;
        QVERIFY(!Gate("refuse", &shown));
        QCOMPARE(DisclaimerSettings(File()).Answer(), std::string("不同意"));
        // A stored refusal does not settle the matter: the window is shown again, and after
        // closing it the file still holds the refusal.
        QVERIFY(!Gate("close", &shown));
        QVERIFY(shown);
        QCOMPARE(DisclaimerSettings(File()).Answer(), std::string("不同意"));
    }

    // A stray Enter, wherever the keyboard is, neither agrees nor refuses.
    void enterAloneDecidesNothing() {
        for (const char* focused : {"编辑框1", "按钮1", "按钮2"}) {
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                // A new window for each of the six focus and key pairs, so no earlier key press
                // can influence the next.
                DisclaimerSettings settings(File());
                AgreementWindow window(settings);
                window.show();
                QVERIFY(QTest::qWaitForWindowExposed(&window));
                window.activateWindow();
                QCOMPARE(window.focusWidget(), window.findChild<QWidget*>("编辑框1"));
                // Qt lets Enter press a focused push button that is default or autoDefault, so
                // both must be off for the keys below to do nothing.
                for (auto* button : window.findChildren<QPushButton*>()) {
                    QVERIFY(!button->isDefault());
                    QVERIFY(!button->autoDefault());
                }
                auto* target = window.findChild<QWidget*>(focused);
                target->setFocus();
                QTest::keyClick(target, key);
                QCoreApplication::processEvents();  // anything the key set off for later
                QVERIFY2(window.isVisible(), focused);
                QCOMPARE(window.result(), 0);
                QCOMPARE(settings.Answer(), std::string("未阅读"));
            }
        }
    }

    void onlyTheExactAnswerPasses() {
        // Near misses: the agreed text with a character added, the refusal with a leading space,
        // and a word in another language. They are written straight to the file, past the window.
        for (const char* stored : {"已同意了", " 不同意", "yes"}) {
            IniFile ini;
            ini.SetValue("免责声明", "用户是否已阅读并同意", stored);
            QVERIFY(ini.Save(File()));
            bool shown = false;
            QVERIFY(!Gate("close", &shown));
            QVERIFY2(shown, stored);
        }
    }
};

QTEST_MAIN(AgreementTest)
#include "AgreementTest.moc"
