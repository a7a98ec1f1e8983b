// The start-up's browser check: with the kit and the engine's files it goes on; without them it
// names what is missing and the package to install, and the program ends before the gate.
#include <QtTest>

#include "app/CheckBrowserRuntime.h"
#include "app/MessageBox.h"
#include "browser/BrowserKitLoader.h"

using namespace corvanta;

class BrowserRuntimeTest : public QObject {
    Q_OBJECT
private slots:
    void aMissingKitLibraryIsNamedWithItsPackages() {
        MessageBox::SetNextAnswer(true);
        QVERIFY(!CheckBrowserRuntime("/nonexistent/libcorvanta_browserkit.so"));
        const QString text = MessageBox::LastText();
        QVERIFY2(text.contains(QStringLiteral("/nonexistent/libcorvanta_browserkit.so")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("libqt6webenginecore6-bin")));
        QVERIFY(text.contains(QStringLiteral("内置浏览器无法使用")));
    }

    void aLibraryThatIsNoKitIsRefused() {
        // Any shared library without the kit's entry points.
        MessageBox::SetNextAnswer(true);
        QVERIFY(
            !CheckBrowserRuntime(QLibraryInfo::path(QLibraryInfo::LibrariesPath).toStdString() + "/libQt6Core.so.6"));
        QVERIFY(MessageBox::LastText().contains(QStringLiteral("不是本程序的组件")));
    }

    // Runs last: the engine's switches are read from the environment at this point.
    void theHelperProcessMissingIsNamedThenThePresentRuntimePasses() {
        qputenv("QTWEBENGINE_PROCESS_PATH", "/nonexistent/QtWebEngineProcess");
        MessageBox::SetNextAnswer(true);
        QVERIFY(!CheckBrowserRuntime(DefaultBrowserKitPath()));
        QVERIFY(MessageBox::LastText().contains(QStringLiteral("/nonexistent/QtWebEngineProcess")));
        QVERIFY(MessageBox::LastText().contains(QStringLiteral("apt-get install libqt6webenginecore6-bin")));
        qunsetenv("QTWEBENGINE_PROCESS_PATH");

        const QString before = MessageBox::LastText();
        QVERIFY(CheckBrowserRuntime(DefaultBrowserKitPath()));
        QCOMPARE(MessageBox::LastText(), before);  // no message
    }
};

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    BrowserRuntimeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "BrowserRuntimeTest.moc"
