#include <sys/stat.h>
#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <atomic>
#include <memory>

#include "app/FileDialog.h"
#include "app/ListModel.h"
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "app/UiDelay.h"
#include "platform/AtomicFile.h"
#include "platform/Delay.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "secrets/FileSecretStore.h"
#include "secrets/PlainSecrets.h"
#include "tests/app/MainWindowTestBase.h"

using namespace corvanta;

class MainWindowTest : public MainWindowTestBase {
    Q_OBJECT

private:
    QTemporaryDir dir;

    std::filesystem::path Path(const char* name) const { return dir.filePath(name).toStdString(); }
    void Open() { QVERIFY(OpenWindow()); }

private slots:
    void initTestCase() { PrepareProcess(); }

    void init() {
        // The token test checks the file itself: its mode and what a later reader finds.
        std::filesystem::remove(Path("secrets.json"));
        secrets = std::make_unique<FileSecretStore>(Path("secrets.json"));
        Open();
    }

    void cleanup() { CloseWindow(); }

    void controlsAsDesigned() {
        QCOMPARE(window->windowTitle(), QString("Corvanta"));
        QCOMPARE(window->size(), QSize(992, 568));
        const struct {
            const char* name;
            const char* text;
        } texts[] = {
            {"编辑框_采集页数", "1"},
            {"编辑框_价格开始", "0"},
            {"编辑框_价格结束", "0"},
            {"编辑框_佣金开始", "0"},
            {"编辑框_佣金结束", "0"},
            {"编辑框_销量设置", "0"},
            {"按钮20", "粘贴token"},
            {"按钮10", "粘贴关键词"},
            {"按钮8", "开始采集"},
            {"按钮11", "导出数据"},
            {"选择框_分析店铺商品数量", "分析店铺商品数量"},
            {"透明标签9", "销量设置 小于设定值自动结束(仅限于销量排序)"},
            {"按钮2", "粘贴用户ID"},
            {"按钮4", "清空任务列表"},
            {"按钮5", "导出结果"},
            {"按钮3", "开始采集"},
            {"过滤_销量1", "0"},
            {"过滤_销量2", "999999"},
            {"过滤_价格1", "0"},
            {"过滤_价格2", "999999"},
            {"过滤_采集页数", "1"},
            {"透明标签3", "采集页数(0为全部)"},
            {"选择框1", "只保留自营商品"},
            {"按钮1", "粘贴分享链接"},
            {"按钮6", "链接转换ID"},
            {"按钮7", "复制全部ID"},
            {"按钮_读取店铺商品列表", "读取商品"},
            {"按钮12", "商品秒杀"},
            {"编辑框_折扣", "95"},
            {"编辑框_秒杀延迟", "0"},
            {"按钮15", "登录店铺"},
            {"按钮18", "粘贴链接"},
            {"按钮17", "开始分析"},
            {"按钮19", "导出"},
            {"按钮13", "读取秒杀商品"},
            {"按钮14", "取消秒杀"},
            {"编辑框_取消秒杀延迟", "1000"},
            {"按钮16", "登录店铺"},
            {"透明标签14", "程序延时/毫秒:"},
        };
        for (const auto& t : texts) {
            QObject* control = window->findChild<QObject*>(QString::fromUtf8(t.name));
            QVERIFY2(control, t.name);
            const QString shown = control->property("text").toString();
            QVERIFY2(shown == QString::fromUtf8(t.text), t.name);
        }
        for (const char* hidden : {"透明标签4", "组合框1", "选择框1", "分组框1"}) {
            QVERIFY2(Find<QWidget>(hidden)->isHidden(), hidden);
        }
        QVERIFY(!Find<QWidget>("按钮3")->isHidden());
        QCOMPARE(Find<QComboBox>("组合框_快手商品采集排序")->count(), 3);
        QCOMPARE(Find<QComboBox>("组合框_快手商品采集排序")->itemText(2), QString("佣金"));
        QCOMPARE(Find<QComboBox>("组合框1")->itemText(3), QString("价格低"));
        QCOMPARE(Find<QProgressBar>("进度条1")->value(), 0);
        QCOMPARE(Find<QPushButton>("按钮3")->size(), QSize(121, 35));

        auto* tabs = Find<QTabWidget>("高级选择夹1");
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(tabs->tabText(2), QString("分享主页链接转换ID"));
        QCOMPARE(Find<QTabWidget>("高级选择夹2")->tabText(1), QString("取消秒杀"));

        const ListModel& products = List("list_商品采集");
        QCOMPARE(products.ColumnCount(), 12);
        QCOMPARE(products.Titles()[7], std::string("同行上架次数"));
        QVERIFY(products.Columns()[9].rightAligned);
        QCOMPARE(Find<QTreeView>("list_task")->header()->sectionSize(3), 80);
        QCOMPARE(List("超级列表框2").Titles()[1], std::string("链接 (格式 https://v.example/XXXXXX 支持整段复制)"));
        window->SetShortLinkHost("s.example.net");
        QCOMPARE(List("超级列表框2").Titles()[1], std::string("链接 (格式 https://s.example.net/XXXXXX 支持整段复制)"));

        // Lists grow with the window while the button column keeps its size.
        const int listWidth = Find<QWidget>("list_商品采集")->width();
        window->resize(1400, 900);
        QTRY_VERIFY(Find<QWidget>("list_商品采集")->width() > listWidth + 300);
        QCOMPARE(Find<QPushButton>("按钮3")->size(), QSize(121, 35));
    }

    void toggleStopsAtOnceAndDropsLaterWrites() {
        std::atomic<int> appended{0};
        std::atomic<bool> sawOwnRow{false};
        Features().SetWorker(Feature::WholeShopCollection, [&](WindowPort& port) {
            port.SetCell("list_task", 0, 3, "采集中");
            while (!CurrentStopToken().StopRequested()) {
                const int before = port.RowCount("超级列表框1");
                port.AppendRow("超级列表框1", {"", "title"});
                if (port.RowCount("超级列表框1") == before + 1) sawOwnRow = true;
                ++appended;
                Delay(2);
            }
            port.SetCell("list_task", 0, 3, "采集完成");
            port.AppendRow("超级列表框1", {"", "after stop"});
        });
        List("list_task").AppendRows({{"", "42"}}, true);
        QAbstractButton* start = Button("按钮3");
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(start->text(), QString("停止"));
        QTRY_VERIFY(List("超级列表框1").RowCount() >= 3);
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(start->text(), QString("开始采集"));
        const int rows = List("超级列表框1").RowCount();
        QTest::qWait(50);
        QCOMPARE(List("超级列表框1").RowCount(), rows);
        QCOMPARE(List("list_task").Cell(0, 3), std::string("采集中"));
        QVERIFY(sawOwnRow);
        QCOMPARE(start->text(), QString("开始采集"));
    }

    void naturalEndRestoresTheCaptionAndAClickStartsAfresh() {
        std::atomic<int> runs{0};
        Features().SetWorker(Feature::ProductAnalysis, [&](WindowPort&) { ++runs; });
        QAbstractButton* analyse = Button("按钮17");
        QTest::mouseClick(analyse, Qt::LeftButton);
        QCOMPARE(analyse->text(), QString("停止"));
        QTRY_COMPARE(analyse->text(), QString("开始分析"));
        QTest::mouseClick(analyse, Qt::LeftButton);
        QTRY_COMPARE(runs.load(), 2);
        QTRY_COMPARE(analyse->text(), QString("开始分析"));

        // A feature nobody registered only flips the caption and back.
        QAbstractButton* listing = Button("按钮_读取店铺商品列表");
        QTest::mouseClick(listing, Qt::LeftButton);
        QTRY_COMPARE(listing->text(), QString("读取商品"));
    }

    void everyClickStartsOneMoreRun() {
        std::atomic<int> running{0};
        Features().SetWorker(Feature::SelectionPoolCollection, [&](WindowPort&) {
            ++running;
            CurrentStopToken().SleepFor(std::chrono::seconds(30));
        });
        QTest::mouseClick(Button("按钮8"), Qt::LeftButton);
        QTest::mouseClick(Button("按钮8"), Qt::LeftButton);
        QTRY_COMPARE(running.load(), 2);
        QCOMPARE(Button("按钮8")->text(), QString("开始采集"));
        QElapsedTimer closing;
        closing.start();
        window->close();  // stops and joins both runs
        QVERIFY(closing.elapsed() < 5000);
    }

    void pastingUserIdsAsksBeforeClearing() {
        QGuiApplication::clipboard()->setText("111\r\n\r\n222");
        QTest::mouseClick(Button("按钮2"), Qt::LeftButton);
        QTRY_COMPARE(List("list_task").RowCount(), 2);
        QGuiApplication::clipboard()->setText("333\n");
        MessageBox::SetNextAnswer(false);
        QTest::mouseClick(Button("按钮2"), Qt::LeftButton);
        QTRY_COMPARE(List("list_task").RowCount(), 3);
        QCOMPARE(MessageBox::LastText(), QString("是否清空当前内容?"));
        QCOMPARE(Column(List("list_task"), 0), (std::vector<std::string>{"1", "2", "3"}));
        QCOMPARE(List("list_task").Cell(2, 1), std::string("333"));

        QTest::mouseClick(Button("按钮4"), Qt::LeftButton);
        QCOMPARE(List("list_task").RowCount(), 0);

        List("list_商品采集").AppendRows({{"", "x"}}, true);
        QAction* clear = window->ProductListMenu()->actions().value(0);
        QCOMPARE(clear->text(), QString("清空"));
        QCOMPARE(window->ProductListMenu()->title(), QString("快手商品采集"));
        clear->trigger();
        QCOMPARE(List("list_商品采集").RowCount(), 0);
    }

    void exportsWriteGb18030ByteForByte() {
        List("超级列表框1")
            .AppendRows({{"", "连衣裙,夏季", "https://x/1", "10", "=1+2", "7", "😀"},
                         {"", "say \"hi\"", "", "-5", "-abc", "", ""}},
                        true);
        const std::string expected = Utf8ToGb18030(
            "序号,标题,链接,销量,价格,用户ID,图片\r\n"
            "1,\"连衣裙,夏季\",https://x/1,10,'=1+2,7,😀\r\n"
            "2,\"say \"\"hi\"\"\",,-5,'-abc,,");

        // The whole-shop export runs on a worker; the button waits meanwhile.
        FileDialog::SetNextFileName(QString::fromStdString(Path("report.csv").string()));
        MessageBox::SetNextAnswer(false);
        QAbstractButton* exportButton = Button("按钮5");
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QCOMPARE(exportButton->text(), QString("请稍后.."));
        QVERIFY(!exportButton->isEnabled());
        QTRY_VERIFY(exportButton->isEnabled());
        QCOMPARE(exportButton->text(), QString("导出结果"));
        QCOMPARE(MessageBox::LastText(), QString("文件写出成功,是否打开查看?"));
        QVERIFY(FileDialog::LastProposedPath().contains("表格文件_"));
        std::string bytes;
        QVERIFY(ReadWholeFile(Path("report.csv"), bytes));
        QCOMPARE(bytes, expected);
        QVERIFY(!std::filesystem::exists(Path("report.csv.csv")));

        // UI-thread export: ".csv" is added when missing; a cancelled dialog writes nothing.
        List("list_商品采集").AppendRows({{"", "标题"}}, true);
        FileDialog::SetNextFileName(QString::fromStdString(Path("data").string()));
        MessageBox::SetNextAnswer(false);
        QTest::mouseClick(Button("按钮11"), Qt::LeftButton);
        QVERIFY(std::filesystem::exists(Path("data.csv")));
        std::filesystem::remove(Path("data.csv"));
        FileDialog::SetNextFileName(QString());
        QTest::mouseClick(Button("按钮11"), Qt::LeftButton);
        QVERIFY(!std::filesystem::exists(Path("data.csv")));

        // A place that cannot be written: the error, and no file.
        FileDialog::SetNextFileName(QString::fromStdString(Path("missing/folder/x.csv").string()));
        MessageBox::SetNextAnswer(false);
        QTest::mouseClick(Button("按钮19"), Qt::LeftButton);
        QCOMPARE(MessageBox::LastText(), QString("文件保存失败!.请检查文件是否占用或有无读取权限!"));
        QVERIFY(!std::filesystem::exists(Path("missing")));
    }

    void headerClicksSortAndMarkTheColumn() {
        ListModel& products = List("list_商品采集");
        QHeaderView* header = Find<QTreeView>("list_商品采集")->header();
        auto clickColumn = [&](int column) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
        };
        clickColumn(3);
        QCOMPARE(products.Titles()[3], std::string("价格"));  // nothing to sort yet

        products.AppendRows(
            {{"", "草莓", "", "5"}, {"", "阿胶", "", "3"}, {"", "不锈钢", "", "5"}, {"", "蛋糕", "", "12abc"}}, true);
        clickColumn(3);
        QCOMPARE(products.Titles()[3], std::string("价格 ▽"));
        QCOMPARE(Column(products, 3), (std::vector<std::string>{"12abc", "5", "5", "3"}));
        QCOMPARE(Column(products, 0), (std::vector<std::string>{"4", "3", "1", "2"}));
        clickColumn(3);
        QCOMPARE(products.Titles()[3], std::string("价格 △"));
        QCOMPARE(Column(products, 0), (std::vector<std::string>{"2", "1", "3", "4"}));
        clickColumn(3);
        QCOMPARE(products.Titles()[3], std::string("价格 ▽"));

        clickColumn(1);
        QCOMPARE(products.Titles()[1], std::string("标题 ▽"));
        clickColumn(1);  // ascending, in pinyin order rather than byte order
        QCOMPARE(Column(products, 1), (std::vector<std::string>{"阿胶", "不锈钢", "草莓", "蛋糕"}));
        QCOMPARE(products.Titles()[3], std::string("价格 ▽"));
    }

    void tokenIsMaskedAndKeptInTheSecretStore() {
        window.reset();
        IniFile ini;
        ini.SetValue("token", "token", "plain-token");
        ini.SetValue("cookie", "cookie", "a=1; b=2");
        ini.SetValue("other", "key", "kept");
        QVERIFY(ini.Save(Path("cofig.ini")));
        std::string loaded;
        Features().SetStoreSessionLoader([&](const std::string& cookie) { loaded = cookie; });
        MovePlainSecrets(Path("cofig.ini"), *secrets);
        Open();

        IniFile after;
        QVERIFY(after.Load(Path("cofig.ini")));
        QVERIFY(!after.Find("token", "token"));
        QVERIFY(!after.Find("cookie", "cookie"));
        QCOMPARE(after.Value("other", "key"), std::string("kept"));
        QCOMPARE(loaded, std::string("a=1; b=2"));
        QCOMPARE(window->StoreCookie(), std::string("a=1; b=2"));

        auto* box = Find<QLineEdit>("编辑框_token");
        QCOMPARE(box->text(), QString("plain-token"));
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        window->RevealTokenAction()->trigger();
        QCOMPARE(box->echoMode(), QLineEdit::Normal);

        QGuiApplication::clipboard()->setText("pasted-token");
        QTest::mouseClick(Button("按钮20"), Qt::LeftButton);
        QCOMPARE(box->text(), QString("pasted-token"));
        QCOMPARE(FileSecretStore(Path("secrets.json")).Read("token").value_or(""), std::string("pasted-token"));
        QTest::keyClick(box, Qt::Key_X);
        QCOMPARE(FileSecretStore(Path("secrets.json")).Read("token").value_or(""), std::string("pasted-tokenx"));
        struct stat info {};
        QCOMPARE(::stat(Path("secrets.json").c_str(), &info), 0);
        QCOMPARE(info.st_mode & 0777u, 0600u);
    }

    void delayOnTheUiThreadKeepsTheWindowAnswering() {
        QElapsedTimer timer;
        timer.start();
        QVERIFY(Delay(0));
        QVERIFY(Delay(-5));
        QVERIFY(timer.elapsed() < 20);
        bool answered = false;
        QTimer::singleShot(10, this, [&] { answered = true; });
        timer.restart();
        QVERIFY(Delay(120));
        QVERIFY(answered);
        QVERIFY(timer.elapsed() >= 115);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
