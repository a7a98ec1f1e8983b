// Pictures of every tab for a person to look at (written next to this program).
#include <QFontDatabase>
#include <QTabWidget>
#include <QTreeView>
#include <QtTest>
#include <algorithm>

#include "app/ListModel.h"
#include "app/MainWindow.h"
#include "app/WindowBridge.h"
#include "collect/MainWindowControls.h"
#include "secrets/MemorySecretStore.h"

using namespace corvanta;

namespace {
// Pixels whose colour channels differ clearly: a monochrome glyph has none.
int ColouredPixels(const QImage& image) {
    // Counts the pixels whose largest and smallest channel lie more than 60 apart: (255, 200, 0)
    // has a spread of 255 and counts, while (200, 180, 150) has 50 and does not. Black, white and
    // the greys of smoothed text edges have a spread of 0.
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::max({pixel.red(), pixel.green(), pixel.blue()}) -
                    std::min({pixel.red(), pixel.green(), pixel.blue()}) >
                60) {
                ++coloured;
            }
        }
    }
    return coloured;
}
}  // namespace

// Each test builds its own window and puts rows straight into its lists, so the pictures need no
// feature to run first.
class ScreenshotTest : public QObject {
    Q_OBJECT
private slots:
    // Titles with emoji: the colour emoji font is installed and the lists reach it by fallback.
    void emojiInTitlesDrawInColour() {
        // Checked first, so a missing font fails with the install hint and not with a puzzling
        // pixel count below.
        QVERIFY2(QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")),
                 "fonts-noto-color-emoji is not installed (scripts/install-deps.sh)");
        MemorySecretStore secrets;
        MainWindow window(secrets);
        ListModel* list = window.List(selection_pool::ResultList::kName);
        list->AppendRows({{"", "😀🎉🍓"}}, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* view = window.Bridge().Control<QTreeView>(selection_pool::ResultList::kName);
        // visualRect answers in viewport coordinates, so the grab is taken from the viewport; from
        // the view itself the header would shift it.
        const QRect cell = view->visualRect(list->index(0, selection_pool::ResultList::kTitle));
        const QImage picture = view->viewport()->grab(cell).toImage();
        // Saved before the check, so a failing count leaves its picture to look at.
        picture.save(QStringLiteral(CORVANTA_TEST_OUTPUT_DIR "/emoji.png"));
        QVERIFY(ColouredPixels(picture) > 20);
    }

    void everyTab() {
        MemorySecretStore secrets;
        MainWindow window(secrets);
        // The title holds an emoji and a line break to show how a row draws both.
        window.List(selection_pool::ResultList::kName)
            ->AppendRows({{"", "夏季新款连衣裙女装 🎉\n包邮", "https://example/1", "59.9", "1200", "20%", "11.98", "3",
                           "10086", "35", "https://example/1.jpg", "连衣裙"}},
                         true);
        window.List(whole_shop::TaskList::kName)
            ->AppendRows({{"", "123456789", "35", "采集完成", "35", "5", "30"}}, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* outer = window.Bridge().Control<QTabWidget>(main_window::kTabs);
        auto* inner = window.Bridge().Control<QTabWidget>(main_window::kStoreTabs);
        int picture = 0;
        for (int page = 0; page < outer->count(); ++page) {
            outer->setCurrentIndex(page);
            // The outer page that holds the inner tabs gives one picture for each of them, any
            // other page just one.
            const int innerPages = outer->widget(page)->isAncestorOf(inner) ? inner->count() : 1;
            for (int sub = 0; sub < innerPages; ++sub) {
                if (innerPages > 1) inner->setCurrentIndex(sub);
                QCoreApplication::processEvents();  // the shown page's layout
                const QString file = QStringLiteral(CORVANTA_TEST_OUTPUT_DIR "/tab%1.png").arg(++picture);
                QVERIFY(window.grab().save(file));
            }
        }
        // Outer pages less one, plus inner pages: adding or removing a tab changes this number.
        QCOMPARE(picture, 5);
    }
};

// Written out because the platform must be chosen before QApplication is constructed, which reads
// QT_QPA_PLATFORM. Both branches replace a value set by the caller.
int main(int argc, char** argv) {
    // Xvfb when a display is there; otherwise the offscreen platform still draws the pictures.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    ScreenshotTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "ScreenshotTest.moc"
