// A stop signal to the desktop program closes its window through the event loop, as a click on
// the window's close button does, instead of ending the process where it stands.
#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <csignal>

#include "app/QuitOnSignal.h"

using namespace corvanta;

namespace {

class CountingWindow : public QWidget {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        event->accept();
    }
};

}  // namespace

class QuitOnSignalTest : public QObject {
    Q_OBJECT

private slots:
    void EachStopSignalClosesTheWindowAndEndsTheLoop_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void EachStopSignalClosesTheWindowAndEndsTheLoop() {
        QFETCH(int, signal);
        CountingWindow window;
        window.show();
        int quits = 0;
        {
            const QuitOnSignal quitOnSignal([&] {
                ++quits;
                window.close();
                QApplication::quit();
            });
            QTimer::singleShot(0, [signal] { std::raise(signal); });
            // The process is still here to count: the signal went through the loop.
            QCOMPARE(QApplication::exec(), 0);
            QVERIFY(QuitOnSignal::Signalled());
        }
        QCOMPARE(quits, 1);
        QCOMPARE(window.closes, 1);
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(QuitOnSignalTest)
#include "QuitOnSignalTest.moc"
