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
#include "secrets/MemorySecretStore.h"
#include "sim/demo/DemoPlatform.h"
#include "tests/app/MainWindowTestBase.h"

using namespace corvanta;

class CollectorWindowTest : public MainWindowTestBase {
    Q_OBJECT

private:
    std::unique_ptr<DemoPlatform> platform;
    CollectorConfig config;

    sim::SimServer& Server() { return platform->Simulator().Server(); }
    bool AllCells(const char* list, int column, const std::string& text) {
        for (int row = 0; row < List(list).RowCount(); ++row) {
            if (List(list).Cell(row, column) != text) return false;
        }
        return List(list).RowCount() > 0;
    }

private slots:
    void initTestCase() {
        PrepareProcess();
        platform = std::make_unique<DemoPlatform>();
        std::string error;
        QVERIFY2(platform->Start(&error), error.c_str());
        config = platform->Config();
        config.shelfPagePauseMs = 0;
        config.analysisPauseMs = 0;
        config.retryPauseMs = 1;
    }

    void init() {
        Server().ClearFaults();
        RegisterCollectorFeatures(config);
        QVERIFY(OpenWindow());
        window->SetShortLinkHost(config.shortLinkHost);
    }

    void cleanup() { CloseWindow(); }

    void wholeShopCollectsFailsAndFinishesOnTheNextRun() {
        const auto& shops = platform->Simulator().Goods().Shops();
        Paste(shops[0].userId + "\r\n" + shops[1].userId + "\r\n");
        QTest::mouseClick(Button("按钮2"), Qt::LeftButton);
        QTRY_COMPARE(List("list_task").RowCount(), 2);

        QAbstractButton* start = Button("按钮3");
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(start->text(), QString("停止"));
        QTRY_VERIFY(AllCells("list_task", 3, "采集完成"));
        QTRY_COMPARE(start->text(), QString("开始采集"));
        QVERIFY(List("超级列表框1").RowCount() > 0);
        QCOMPARE(window->findChild<QProgressBar*>(QStringLiteral("进度条1"))->value(), 2);

        // A third shop fails; the rows already there stay (answer "no" to clearing them).
        const int rows = List("超级列表框1").RowCount();
        List("list_task").AppendRows({{"", shops[2].userId}}, true);
        Server().AddFault({.kind = sim::FaultKind::HtmlInsteadOfJson, .host = config.miniProgramHost});
        MessageBox::SetNextAnswer(false);
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_VERIFY(List("list_task").Cell(2, 3).rfind("采集失败", 0) == 0);
        QTRY_COMPARE(start->text(), QString("开始采集"));
        QCOMPARE(List("超级列表框1").RowCount(), rows);

        Server().ClearFaults();
        MessageBox::SetNextAnswer(false);
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_COMPARE(List("list_task").Cell(2, 3), std::string("采集完成"));
        QVERIFY(List("超级列表框1").RowCount() > rows);
    }

    void wholeShopStopLeavesTheListsAsTheyWere() {
        const auto& shops = platform->Simulator().Goods().Shops();
        List("list_task").AppendRows({{"", shops[5].userId}, {"", shops[6].userId}}, true);
        Edit("过滤_采集页数")->setText("0");
        RegisterCollectorFeatures([&] {
            CollectorConfig slow = config;
            slow.shelfPagePauseMs = 100;
            return slow;
        }());
        QAbstractButton* start = Button("按钮3");
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_VERIFY(List("超级列表框1").RowCount() > 0);
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(start->text(), QString("开始采集"));
        const int rows = List("超级列表框1").RowCount();
        const std::string status = List("list_task").Cell(0, 3);
        QTest::qWait(400);
        QCOMPARE(List("超级列表框1").RowCount(), rows);
        QCOMPARE(List("list_task").Cell(0, 3), status);
    }

    void selectionPoolFillsTheProductList() {
        QVERIFY(Edit("编辑框_token"));
        Edit("编辑框_token")->setText(QString::fromStdString(platform->PoolToken()));
        Paste("口红\r\n袜子");
        QTest::mouseClick(Button("按钮10"), Qt::LeftButton);
        QTRY_COMPARE(List("list_task_快手商品采集").RowCount(), 2);
        QTest::mouseClick(Button("按钮8"), Qt::LeftButton);
        QTRY_VERIFY(AllCells("list_task_快手商品采集", 2, "采集完成"));
        QCOMPARE(List("list_商品采集").RowCount(), 40);

        Server().AddFault({.kind = sim::FaultKind::ServerError, .host = config.appHost});
        QTest::mouseClick(Button("按钮8"), Qt::LeftButton);
        QTRY_VERIFY(List("list_task_快手商品采集").Cell(1, 2).rfind("采集失败", 0) == 0);
        QCOMPARE(List("list_商品采集").RowCount(), 40);
    }

    void shareLinksBecomeIdsAndAreCopied() {
        const auto& links = platform->Simulator().ShortLinks();
        Paste("主页 https://" + config.shortLinkHost + "/" + links[0].code + " 复制\r\nhttps://" +
              config.shortLinkHost + "/" + links[1].code);
        QTest::mouseClick(Button("按钮1"), Qt::LeftButton);
        QCOMPARE(List("超级列表框2").RowCount(), 2);
        QTest::mouseClick(Button("按钮6"), Qt::LeftButton);
        QTRY_COMPARE(List("超级列表框2").Cell(1, 2), links[1].userId);
        QCOMPARE(List("超级列表框2").Cell(0, 2), links[0].userId);
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(Button("按钮7"), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text().toStdString(), links[0].userId + "\r\n" + links[1].userId);
        QCOMPARE(MessageBox::LastText(), QString("复制完成"));
    }

    void productAnalysisBehindItsHiddenButtons() {
        const auto product = platform->Simulator().Goods().ProductOf(platform->Simulator().Goods().Shops()[0], 0);
        Paste("https://x/detail?id=" + std::to_string(product->itemId));
        Button("按钮18")->click();
        QCOMPARE(List("list_商品信息").RowCount(), 1);
        QAbstractButton* analyse = Button("按钮17");
        analyse->click();
        QTRY_COMPARE(List("list_商品信息").Cell(0, 2), product->title);
        QTRY_COMPARE(analyse->text(), QString("开始分析"));
        QCOMPARE(List("list_商品信息").Cell(0, 1), std::to_string(product->itemId));
    }
};

QTEST_MAIN(CollectorWindowTest)
#include "CollectorWindowTest.moc"
