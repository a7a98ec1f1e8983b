// The window's platform-dependent start-up pieces, on the system the test runs on: the browser
// check with no kit, Qt's Chinese translations, the UI font drawing Chinese, and on Windows (a
// build without the simulator) the platform connection with no deployment.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include "app/CheckBrowserRuntime.h"
#include "app/MessageBox.h"
#include "app/QtTranslations.h"
#include "app/UiFont.h"
#ifdef _WIN32
#include "app/PlatformConnection.h"
#endif

using namespace corvanta;

namespace {
// `text` drawn black on white in the application's font.
QImage Drawn(const QString& text) {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = QApplication::font();
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

int Ink(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}
}  // namespace

class PlatformFormsTest : public QObject {
    Q_OBJECT

private slots:
    void withoutAKitTheBrowserIsMissing() {
        MessageBox::SetNextAnswer(true);
        const bool goesOn = CheckBrowserRuntime("no-such-folder/corvanta_browserkit.dll");
#ifdef _WIN32
        // Windows runs without the browser and says why where the browser is needed.
        QVERIFY(goesOn);
        QVERIFY2(MissingBrowserReason().contains(QStringLiteral("不含内置浏览器")), qPrintable(MissingBrowserReason()));
        QVERIFY(MissingBrowserReason().contains(QStringLiteral("corvanta_browserkit.dll")));
        QCOMPARE(MessageBox::LastText(), QString());
#else
        // Linux ends before the gate with the packages to install.
        QVERIFY(!goesOn);
        QVERIFY(MessageBox::LastText().contains(QStringLiteral("内置浏览器无法使用")));
#endif
    }

    void qtSpeaksChinese() {
        QVERIFY(InstallQtTranslations(*qApp));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    }

    // A font without Chinese draws the same empty box for every character: two different
    // characters must both leave ink, and differ.
    void chineseCaptionsDraw() {
        UseChineseUiFont(*qApp);
#ifdef _WIN32
        QCOMPARE(QApplication::font().families().value(0), QStringLiteral("Microsoft YaHei UI"));
#endif
        const QImage first = Drawn(QStringLiteral("采")), second = Drawn(QStringLiteral("集"));
        QVERIFY(Ink(first) > 100);
        QVERIFY(Ink(second) > 100);
        QVERIFY(first != second);
    }

#ifdef _WIN32
    // No simulator in this build: without a configured deployment the program cannot start, and
    // says where the file is; demo mode is refused.
    void withoutADeploymentThereIsNoPlatform() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("deployment.ini"));
        qputenv("CORVANTA_DEPLOYMENT", file.toUtf8());
        for (const bool demo : {false, true}) {
            PlatformConnection platform;
            std::string error;
            QVERIFY(!platform.Open(demo, &error));
            QVERIFY(!platform.IsDemo());
            const QString text = QString::fromStdString(error);
            QVERIFY2(text.contains(QStringLiteral("此版本不含演示模式")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("deployment.ini")), qPrintable(text));
        }
        qunsetenv("CORVANTA_DEPLOYMENT");
    }
#endif
};

QTEST_MAIN(PlatformFormsTest)
#include "PlatformFormsTest.moc"
