// The collectors in the real window, against the simulator started in this process: paste,
// start, watch the lists fill, see failures in the task rows, stop in the middle.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QtTest>
#include <memory>

#include "app/CollectorFeatures.h"
#include "app/ListModel.h"
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "app/UiDelay.h"
#include "app/WindowBridge.h"
#include "collect/ProductAnalysisControls.h"
#include "collect/SelectionPoolControls.h"
#include "collect/ShareLinkControls.h"
#include "collect/WholeShopControls.h"
#include "secrets/MemorySecretStore.h"
#include "tests/app/MainWindowTestBase.h"

using namespace corvanta;
using ShopTasks = whole_shop::TaskList;
using PoolTasks = selection_pool::TaskList;
using product_analysis::ProductList;
using share_links::LinkList;

// Each test gets a new window, while the simulator and the process set-up are shared by the whole
// class. Runs work in the background, so their results are awaited with the QTRY macros, which
// keep the event loop going until the condition holds or time runs out. A plain QCOMPARE right
// after a click claims that the effect is immediate.
class CollectorWindowTest : public MainWindowTestBase {
    Q_OBJECT

private:
    CollectorConfig config;

    test::TestSimulator& Sim() { return *platform; }
    // An empty list gives false, so waiting on this cannot succeed before there are rows to look
    // at.
    bool AllCells(std::string_view list, int column, const std::string& text) {
        for (int row = 0; row < List(list).RowCount(); ++row) {
            if (List(list).Cell(row, column) != text) return false;
        }
        return List(list).RowCount() > 0;
    }

private slots:
    void initTestCase() {
        QVERIFY(PrepareProcessWithPlatform());
        config = CollectorConfigFrom(platform->Deployment());
        // Without these pauses the runs finish quickly, and the 1 ms retry pause keeps the failure
        // tests short.
        config.shelfPagePauseMs = 0;
        config.analysisPauseMs = 0;
        config.retryPauseMs = 1;
    }

    void init() {
        // Faults live in the shared simulator and would carry over from the previous test.
        // Registering again puts back the fast config after the stop test has registered a slow
        // one.
        Sim().ClearFaults();
        RegisterCollectorFeatures(config);
        QVERIFY(OpenWindow());
        window->SetShortLinkHost(config.shortLinkHost);
    }

    void cleanup() { CloseWindow(); }

    void wholeShopCollectsFailsAndFinishesOnTheNextRun() {
        const auto& shops = platform->Goods().Shops();
        Paste(shops[0].userId + "\r\n" + shops[1].userId + "\r\n");
        QTest::mouseClick(Button(whole_shop::kPasteUserIds), Qt::LeftButton);
        QTRY_COMPARE(List(ShopTasks::kName).RowCount(), 2);

        QAbstractButton* start = Button(whole_shop::kStart);
        QTest::mouseClick(start, Qt::LeftButton);
        // The button turns into the stop button within the click itself, so no waiting is needed.
        QCOMPARE(start->text(), QString("停止"));
        QTRY_VERIFY(AllCells(ShopTasks::kName, ShopTasks::kStatus, "采集完成"));
        QTRY_COMPARE(start->text(), QString("开始采集"));
        QVERIFY(List(whole_shop::ResultList::kName).RowCount() > 0);
        QCOMPARE(window->Bridge().Control<QProgressBar>(whole_shop::kProgress)->value(), 2);

        // A third shop fails; the rows already there stay (answer "no" to clearing them).
        const int rows = List(whole_shop::ResultList::kName).RowCount();
        List(ShopTasks::kName).AppendRows({{"", shops[2].userId}}, true);
        Sim().AddFault({.kind = sim::FaultKind::HtmlInsteadOfJson, .host = config.miniProgramHost});
        MessageBox::SetNextAnswer(false);
        QTest::mouseClick(start, Qt::LeftButton);
        // rfind from position 0 is a starts-with test; the text after the prefix is left open.
        QTRY_VERIFY(List(ShopTasks::kName).Cell(2, ShopTasks::kStatus).rfind("采集失败", 0) == 0);
        QTRY_COMPARE(start->text(), QString("开始采集"));
        // Unchanged means that the two finished shops were not collected a second time and the
        // failed one left no rows behind.
        QCOMPARE(List(whole_shop::ResultList::kName).RowCount(), rows);

        Sim().ClearFaults();
        MessageBox::SetNextAnswer(false);
        QTest::mouseClick(start, Qt::LeftButton);
        // With the fault gone the same start button takes up the failed row, and its products are
        // added to those kept.
        QTRY_COMPARE(List(ShopTasks::kName).Cell(2, ShopTasks::kStatus), std::string("采集完成"));
        QVERIFY(List(whole_shop::ResultList::kName).RowCount() > rows);
    }

    void aRunWithoutTasksLeavesTheBarEmptyRatherThanBusy() {
        QAbstractButton* start = Button(whole_shop::kStart);
        // Set before the click because the message box is raised during it: LastText is read
        // directly afterwards.
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(MessageBox::LastText(), QString("请先添加任务"));
        QTRY_COMPARE(start->text(), QString("开始采集"));
        const auto* bar = window->Bridge().Control<QProgressBar>(whole_shop::kProgress);
        // Qt shows a bar whose minimum and maximum are both 0 as busy, so a real range is what
        // proves it idle.
        QVERIFY(bar->maximum() > bar->minimum());
        QCOMPARE(bar->value(), 0);
    }

    void wholeShopStopLeavesTheListsAsTheyWere() {
        const auto& shops = platform->Goods().Shops();
        List(ShopTasks::kName).AppendRows({{"", shops[5].userId}, {"", shops[6].userId}}, true);
        Edit(whole_shop::kPages)->setText("0");
        // 100 ms between pages leaves time to press stop while the run is under way; with the
        // shared config it could be over first.
        RegisterCollectorFeatures([&] {
            CollectorConfig slow = config;
            slow.shelfPagePauseMs = 100;
            return slow;
        }());
        QAbstractButton* start = Button(whole_shop::kStart);
        QTest::mouseClick(start, Qt::LeftButton);
        // Waiting for the first rows makes sure that the stop meets a run which has already
        // delivered something.
        QTRY_VERIFY(List(whole_shop::ResultList::kName).RowCount() > 0);
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(start->text(), QString("开始采集"));
        // Taken right after the stop, while the worker may still be finishing; rows or a status
        // arriving late would make the comparisons at the end fail.
        const int rows = List(whole_shop::ResultList::kName).RowCount();
        const std::string status = List(ShopTasks::kName).Cell(0, ShopTasks::kStatus);
        // Once the run's thread has ended and what it posted is delivered, nothing more comes.
        window->Task(whole_shop::kStart)->StopAll(true);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(List(whole_shop::ResultList::kName).RowCount(), rows);
        QCOMPARE(List(ShopTasks::kName).Cell(0, ShopTasks::kStatus), status);
    }

    void selectionPoolFillsTheProductList() {
        QVERIFY(Edit(selection_pool::kToken));
        Edit(selection_pool::kToken)->setText(QString::fromStdString(platform->Creds().poolToken));
        Paste("口红\r\n袜子");
        QTest::mouseClick(Button(selection_pool::kPasteKeywords), Qt::LeftButton);
        QTRY_COMPARE(List(PoolTasks::kName).RowCount(), PoolTasks::kStatus);
        QTest::mouseClick(Button(selection_pool::kStart), Qt::LeftButton);
        QTRY_VERIFY(AllCells(PoolTasks::kName, PoolTasks::kStatus, "采集完成"));
        QCOMPARE(List(selection_pool::ResultList::kName).RowCount(), 40);

        Sim().AddFault({.kind = sim::FaultKind::ServerError, .host = config.appHost});
        QTest::mouseClick(Button(selection_pool::kStart), Qt::LeftButton);
        // The 40 rows of the first run are neither cleared nor added to when the second keyword
        // fails.
        QTRY_VERIFY(List(PoolTasks::kName).Cell(1, PoolTasks::kStatus).rfind("采集失败", 0) == 0);
        QCOMPARE(List(selection_pool::ResultList::kName).RowCount(), 40);
    }

    void shareLinksBecomeIdsAndAreCopied() {
        const auto& links = platform->ShortLinks();
        // One link sits inside other text and one stands alone; both have to come out as a row of
        // their own.
        Paste("主页 https://" + config.shortLinkHost + "/" + links[0].code + " 复制\r\nhttps://" +
              config.shortLinkHost + "/" + links[1].code);
        QTest::mouseClick(Button(share_links::kPasteLinks), Qt::LeftButton);
        QCOMPARE(List(LinkList::kName).RowCount(), 2);
        QTest::mouseClick(Button(share_links::kConvert), Qt::LeftButton);
        QTRY_COMPARE(List(LinkList::kName).Cell(1, LinkList::kId), links[1].userId);
        // Checked without waiting, which counts on row 0 being filled before row 1.
        QCOMPARE(List(LinkList::kName).Cell(0, LinkList::kId), links[0].userId);
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(Button(share_links::kCopyIds), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text().toStdString(), links[0].userId + "\r\n" + links[1].userId);
        QCOMPARE(MessageBox::LastText(), QString("复制完成"));
    }

    void productAnalysisBehindItsHiddenButtons() {
        const auto product = platform->Goods().ProductOf(platform->Goods().Shops()[0], 0);
        // The link cell ends up holding the bare item id, not this address, as the last check
        // shows.
        Paste("https://x/detail?id=" + std::to_string(product->itemId));
        // click() triggers the button directly, while a simulated mouse press is meant for a
        // widget that is on screen.
        Button(product_analysis::kPasteLinks)->click();
        QCOMPARE(List(ProductList::kName).RowCount(), 1);
        QAbstractButton* analyse = Button(product_analysis::kStart);
        analyse->click();
        QTRY_COMPARE(List(ProductList::kName).Cell(0, ProductList::kTitle), product->title);
        QTRY_COMPARE(analyse->text(), QString("开始分析"));
        QCOMPARE(List(ProductList::kName).Cell(0, ProductList::kLink), std::to_string(product->itemId));
    }
};

QTEST_MAIN(CollectorWindowTest)
#include "CollectorWindowTest.moc"
