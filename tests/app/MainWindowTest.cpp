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
#include <QMessageBox>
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
#include "app/QtTranslations.h"
#include "app/UiDelay.h"
#include "app/WindowBridge.h"
#include "collect/MainWindowControls.h"
#include "platform/AtomicFile.h"
#include "platform/Delay.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "secrets/FileSecretStore.h"
#include "secrets/PlainSecrets.h"
#include "tests/app/MainWindowTestBase.h"

using namespace corvanta;
using Products = selection_pool::ResultList;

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

    // Qt's own buttons read in Chinese whatever the system's language.
    void qtsOwnDialogTextsAreChinese() {
        QVERIFY(InstallQtTranslations(*QCoreApplication::instance()));
        QMessageBox box(QMessageBox::Question, QStringLiteral("信息："), QStringLiteral("是否清空当前内容?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QVERIFY(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
        QVERIFY(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
    }

    void controlsAsDesigned() {
        QCOMPARE(window->windowTitle(), QString("Corvanta"));
        QCOMPARE(window->size(), QSize(992, 568));
        const struct {
            std::string_view name;
            const char* text;
        } texts[] = {
            {selection_pool::kPages, "1"},
            {selection_pool::kPriceStart, "0"},
            {selection_pool::kPriceEnd, "0"},
            {selection_pool::kRateStart, "0"},
            {selection_pool::kRateEnd, "0"},
            {selection_pool::kSalesStop, "0"},
            {selection_pool::kPasteToken, "粘贴token"},
            {selection_pool::kPasteKeywords, "粘贴关键词"},
            {selection_pool::kStart, "开始采集"},
            {selection_pool::kExport, "导出数据"},
            {selection_pool::kCountShopProducts, "分析店铺商品数量"},
            {"透明标签9", "销量设置 小于设定值自动结束(仅限于销量排序)"},
            {whole_shop::kPasteUserIds, "粘贴用户ID"},
            {whole_shop::kClearTasks, "清空任务列表"},
            {whole_shop::kExport, "导出结果"},
            {whole_shop::kStart, "开始采集"},
            {whole_shop::kSalesLow, "0"},
            {whole_shop::kSalesHigh, "999999"},
            {whole_shop::kPriceLow, "0"},
            {whole_shop::kPriceHigh, "999999"},
            {whole_shop::kPages, "1"},
            {"透明标签3", "采集页数(0为全部)"},
            {whole_shop::kOwnShopsOnly, "只保留自营商品"},
            {share_links::kPasteLinks, "粘贴分享链接"},
            {share_links::kConvert, "链接转换ID"},
            {share_links::kCopyIds, "复制全部ID"},
            {"按钮_读取店铺商品列表", "读取商品"},
            {"按钮12", "商品秒杀"},
            {"编辑框_折扣", "95"},
            {"编辑框_秒杀延迟", "0"},
            {"按钮15", "登录店铺"},
            {product_analysis::kPasteLinks, "粘贴链接"},
            {product_analysis::kStart, "开始分析"},
            {product_analysis::kExport, "导出"},
            {"按钮13", "读取秒杀商品"},
            {"按钮14", "取消秒杀"},
            {"编辑框_取消秒杀延迟", "1000"},
            {"按钮16", "登录店铺"},
            {"透明标签14", "程序延时/毫秒:"},
        };
        for (const auto& t : texts) {
            const std::string name(t.name);
            QObject* control = window->Bridge().Control<QObject>(t.name);
            QVERIFY2(control, name.c_str());
            const QString shown = control->property("text").toString();
            QVERIFY2(shown == QString::fromUtf8(t.text), name.c_str());
        }
        for (const std::string_view hidden : {std::string_view("透明标签4"), whole_shop::kSortOrder,
                                              whole_shop::kOwnShopsOnly, product_analysis::kGroup}) {
            QVERIFY2(Find<QWidget>(hidden)->isHidden(), std::string(hidden).c_str());
        }
        QVERIFY(!Find<QWidget>(whole_shop::kStart)->isHidden());
        QCOMPARE(Find<QComboBox>(selection_pool::kSortOrder)->count(), 3);
        QCOMPARE(Find<QComboBox>(selection_pool::kSortOrder)->itemText(2), QString("佣金"));
        QCOMPARE(Find<QComboBox>(whole_shop::kSortOrder)->itemText(3), QString("价格低"));
        QCOMPARE(Find<QProgressBar>(whole_shop::kProgress)->value(), 0);
        QCOMPARE(Find<QPushButton>(whole_shop::kStart)->size(), QSize(121, 35));

        auto* tabs = Find<QTabWidget>(main_window::kTabs);
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(tabs->tabText(2), QString("分享主页链接转换ID"));
        QCOMPARE(Find<QTabWidget>(main_window::kStoreTabs)->tabText(1), QString("取消秒杀"));

        const ListModel& products = List(selection_pool::ResultList::kName);
        QCOMPARE(products.ColumnCount(), 12);
        QCOMPARE(products.Titles()[Products::kPromoters], std::string("同行上架次数"));
        QVERIFY(products.Columns()[Products::kShopProductCount].rightAligned);
        QCOMPARE(Find<QTreeView>(whole_shop::TaskList::kName)->header()->sectionSize(whole_shop::TaskList::kStatus),
                 80);
        QCOMPARE(List(share_links::LinkList::kName).Titles()[share_links::LinkList::kLink],
                 std::string("链接 (格式 https://v.example/XXXXXX 支持整段复制)"));
        window->SetShortLinkHost("s.example.net");
        QCOMPARE(List(share_links::LinkList::kName).Titles()[share_links::LinkList::kLink],
                 std::string("链接 (格式 https://s.example.net/XXXXXX 支持整段复制)"));

        // Lists grow with the window while the button column keeps its size.
        const int listWidth = Find<QWidget>(selection_pool::ResultList::kName)->width();
        window->resize(1400, 900);
        QTRY_VERIFY(Find<QWidget>(selection_pool::ResultList::kName)->width() > listWidth + 300);
        QCOMPARE(Find<QPushButton>(whole_shop::kStart)->size(), QSize(121, 35));
    }

    void toggleStopsAtOnceAndDropsLaterWrites() {
        std::atomic<int> appended{0};
        std::atomic<bool> sawOwnRow{false};
        Features().SetWorker(Feature::WholeShopCollection, [&](WindowPort& port) {
            port.SetCell(whole_shop::TaskList::kName, 0, whole_shop::TaskList::kStatus, "采集中");
            while (!CurrentStopToken().StopRequested()) {
                const int before = port.RowCount(whole_shop::ResultList::kName);
                port.AppendRow(whole_shop::ResultList::kName, {"", "title"});
                if (port.RowCount(whole_shop::ResultList::kName) == before + 1) sawOwnRow = true;
                ++appended;
                Delay(2);
            }
            port.SetCell(whole_shop::TaskList::kName, 0, whole_shop::TaskList::kStatus, "采集完成");
            port.AppendRow(whole_shop::ResultList::kName, {"", "after stop"});
        });
        List(whole_shop::TaskList::kName).AppendRows({{"", "42"}}, true);
        QAbstractButton* start = Button(whole_shop::kStart);
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(start->text(), QString("停止"));
        QTRY_VERIFY(List(whole_shop::ResultList::kName).RowCount() >= 3);
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(start->text(), QString("开始采集"));
        const int rows = List(whole_shop::ResultList::kName).RowCount();
        QTest::qWait(50);
        QCOMPARE(List(whole_shop::ResultList::kName).RowCount(), rows);
        QCOMPARE(List(whole_shop::TaskList::kName).Cell(0, whole_shop::TaskList::kStatus), std::string("采集中"));
        QVERIFY(sawOwnRow);
        QCOMPARE(start->text(), QString("开始采集"));
    }

    void naturalEndRestoresTheCaptionAndAClickStartsAfresh() {
        std::atomic<int> runs{0};
        Features().SetWorker(Feature::ProductAnalysis, [&](WindowPort&) { ++runs; });
        QAbstractButton* analyse = Button(product_analysis::kStart);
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
        QTest::mouseClick(Button(selection_pool::kStart), Qt::LeftButton);
        QTest::mouseClick(Button(selection_pool::kStart), Qt::LeftButton);
        QTRY_COMPARE(running.load(), 2);
        QCOMPARE(Button(selection_pool::kStart)->text(), QString("开始采集"));
        QElapsedTimer closing;
        closing.start();
        window->close();  // stops and joins both runs
        QVERIFY(closing.elapsed() < 5000);
    }

    void pastingUserIdsAsksBeforeClearing() {
        QGuiApplication::clipboard()->setText("111\r\n\r\n222");
        QTest::mouseClick(Button(whole_shop::kPasteUserIds), Qt::LeftButton);
        QTRY_COMPARE(List(whole_shop::TaskList::kName).RowCount(), 2);
        QGuiApplication::clipboard()->setText("333\n");
        MessageBox::SetNextAnswer(false);
        QTest::mouseClick(Button(whole_shop::kPasteUserIds), Qt::LeftButton);
        QTRY_COMPARE(List(whole_shop::TaskList::kName).RowCount(), 3);
        QCOMPARE(MessageBox::LastText(), QString("是否清空当前内容?"));
        QCOMPARE(Column(List(whole_shop::TaskList::kName), 0), (std::vector<std::string>{"1", "2", "3"}));
        QCOMPARE(List(whole_shop::TaskList::kName).Cell(2, whole_shop::TaskList::kUserId), std::string("333"));

        QTest::mouseClick(Button(whole_shop::kClearTasks), Qt::LeftButton);
        QCOMPARE(List(whole_shop::TaskList::kName).RowCount(), 0);

        List(selection_pool::ResultList::kName).AppendRows({{"", "x"}}, true);
        QAction* clear = window->ProductListMenu()->actions().value(0);
        QCOMPARE(clear->text(), QString("清空"));
        QCOMPARE(window->ProductListMenu()->title(), QString("快手商品采集"));
        clear->trigger();
        QCOMPARE(List(selection_pool::ResultList::kName).RowCount(), 0);
    }

    void exportsWriteGb18030ByteForByte() {
        List(whole_shop::ResultList::kName)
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
        QAbstractButton* exportButton = Button(whole_shop::kExport);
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
        List(selection_pool::ResultList::kName).AppendRows({{"", "标题"}}, true);
        FileDialog::SetNextFileName(QString::fromStdString(Path("data").string()));
        MessageBox::SetNextAnswer(false);
        QTest::mouseClick(Button(selection_pool::kExport), Qt::LeftButton);
        QVERIFY(std::filesystem::exists(Path("data.csv")));
        std::filesystem::remove(Path("data.csv"));
        FileDialog::SetNextFileName(QString());
        QTest::mouseClick(Button(selection_pool::kExport), Qt::LeftButton);
        QVERIFY(!std::filesystem::exists(Path("data.csv")));

        // A place that cannot be written: the error, and no file.
        FileDialog::SetNextFileName(QString::fromStdString(Path("missing/folder/x.csv").string()));
        MessageBox::SetNextAnswer(false);
        QTest::mouseClick(Button(product_analysis::kExport), Qt::LeftButton);
        QCOMPARE(MessageBox::LastText(), QString("文件保存失败!.请检查文件是否占用或有无读取权限!"));
        QVERIFY(!std::filesystem::exists(Path("missing")));
    }

    void headerClicksSortAndMarkTheColumn() {
        ListModel& products = List(selection_pool::ResultList::kName);
        QHeaderView* header = Find<QTreeView>(selection_pool::ResultList::kName)->header();
        auto clickColumn = [&](int column) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
        };
        clickColumn(Products::kPrice);
        QCOMPARE(products.Titles()[Products::kPrice], std::string("价格"));  // nothing to sort yet

        products.AppendRows(
            {{"", "草莓", "", "5"}, {"", "阿胶", "", "3"}, {"", "不锈钢", "", "5"}, {"", "蛋糕", "", "12abc"}}, true);
        clickColumn(Products::kPrice);
        QCOMPARE(products.Titles()[Products::kPrice], std::string("价格 ▽"));
        QCOMPARE(Column(products, Products::kPrice), (std::vector<std::string>{"12abc", "5", "5", "3"}));
        QCOMPARE(Column(products, Products::kNumber), (std::vector<std::string>{"4", "3", "1", "2"}));
        clickColumn(Products::kPrice);
        QCOMPARE(products.Titles()[Products::kPrice], std::string("价格 △"));
        QCOMPARE(Column(products, Products::kNumber), (std::vector<std::string>{"2", "1", "3", "4"}));
        clickColumn(Products::kPrice);
        QCOMPARE(products.Titles()[Products::kPrice], std::string("价格 ▽"));

        clickColumn(Products::kTitle);
        QCOMPARE(products.Titles()[Products::kTitle], std::string("标题 ▽"));
        clickColumn(Products::kTitle);  // ascending, in pinyin order rather than byte order
        QCOMPARE(Column(products, Products::kTitle), (std::vector<std::string>{"阿胶", "不锈钢", "草莓", "蛋糕"}));
        QCOMPARE(products.Titles()[Products::kPrice], std::string("价格 ▽"));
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

        auto* box = Find<QLineEdit>(selection_pool::kToken);
        QCOMPARE(box->text(), QString("plain-token"));
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        window->RevealTokenAction()->trigger();
        QCOMPARE(box->echoMode(), QLineEdit::Normal);

        QGuiApplication::clipboard()->setText("pasted-token");
        QTest::mouseClick(Button(selection_pool::kPasteToken), Qt::LeftButton);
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
