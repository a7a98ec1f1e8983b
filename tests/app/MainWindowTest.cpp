/*
 * Drives the application's main window through simulated clicks, keys, clipboard texts and
 * scripted dialog answers, and checks what its controls, lists, message boxes, exported files and
 * secret store hold afterwards. init() gives every test function an empty secret store and a newly
 * opened window, and cleanup() closes that window again. Tests that need another starting state
 * destroy the window first, change the files or the store, and call Open() themselves. Work that
 * runs on worker threads reaches the window through its event loop, so such results are awaited
 * with the QTRY macros, while effects that must be there at once are compared directly after the
 * click. Files go to one temporary folder that all test functions share.
 */
#include <sys/stat.h>
#include <QAbstractButton>
#include <QApplication>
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
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "app/ControlSizing.h"
#include "app/CsvExport.h"
#include "app/FileDialog.h"
#include "app/GuiWindowPort.h"
#include "app/ListModel.h"
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "app/QtTranslations.h"
#include "app/RunJournal.h"
#include "app/UiDelay.h"
#include "app/WindowBridge.h"
#include "collect/ListColumns.h"
#include "collect/MainWindowControls.h"
#include "platform/AtomicFile.h"
#include "platform/Delay.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#ifdef _WIN32
#include "secrets/CredentialSecretStore.h"
#else
#include "secrets/FileSecretStore.h"
#endif
#include "secrets/PlainSecrets.h"
#include "store/StoreControls.h"
#include "tests/UnderWine.h"
#include "tests/app/MainWindowTestBase.h"

using namespace corvanta;
using Products = selection_pool::ResultList;

namespace {
// A keyring that takes its time, noting which thread asked and what it was given.
class SlowKeyring : public SecretStore {
public:
    // Finds nothing, so a window opened on this keyring starts with an empty token box and the
    // first text typed is the whole value saved.
    std::optional<std::string> Read(std::string_view) override { return std::nullopt; }
    // The pause comes before the lock is taken, so Values() and AskedOnUiThread() are not held up
    // by a write in progress. A value appears in the list only after its 100 ms have passed, which
    // makes a caller that does not wait for the write notice the difference.
    bool Write(std::string_view, std::string_view value) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::lock_guard lock(mutex_);
        values_.emplace_back(value);
        // Set once and never cleared: a single write from the UI thread is enough to fail the
        // check at the end of the test.
        if (std::this_thread::get_id() == ui_) onUiThread_ = true;
        return true;
    }
    bool Remove(std::string_view) override { return true; }

    // Returns a copy made under the lock, so the test can compare it while another thread goes on
    // appending.
    std::vector<std::string> Values() {
        const std::lock_guard lock(mutex_);
        return values_;
    }
    bool AskedOnUiThread() {
        const std::lock_guard lock(mutex_);
        return onUiThread_;
    }

private:
    // Guards values_ and onUiThread_, which are written by whichever thread calls Write() and read
    // by the test.
    std::mutex mutex_;
    std::vector<std::string> values_;
    bool onUiThread_ = false;
    // Taken when the object is built, so a SlowKeyring must be constructed on the UI thread; built
    // elsewhere it would watch for the wrong thread.
    const std::thread::id ui_ = std::this_thread::get_id();
};
}  // namespace

// Qt Test calls the private slots by itself: initTestCase() once, then init(), one test function
// and cleanup() in turn. A failed check returns from its test function at once, so whatever must
// be undone for the next test belongs in cleanup().
class MainWindowTest : public MainWindowTestBase {
    Q_OBJECT

private:
    // Lives as long as the test object and deletes its contents with it. Files written by one test
    // function are still there for the next, so tests use file names of their own, or remove a
    // file before checking that none is written.
    QTemporaryDir dir;

    // Only builds the path; nothing is created on disk.
    std::filesystem::path Path(const char* name) const { return dir.filePath(name).toStdString(); }
    // QVERIFY needs a function returning void, hence the wrapper. A failure is recorded for the
    // running test but returns only from Open(), not from its caller.
    void Open() { QVERIFY(OpenWindow()); }

    // The store the window keeps secrets in on this system, fresh for each test function: the
    // token test checks what a later reader of the same place finds.
    std::unique_ptr<SecretStore> PersistentSecrets() const {
#ifdef _WIN32
        // The process id keeps test programs running side by side apart, and the counter does the
        // same for test functions within one process. Process 4711 in its third test function uses
        // the prefix "CorvantaTest4711.3/".
        return std::make_unique<CredentialSecretStore>("CorvantaTest" + std::to_string(QCoreApplication::applicationPid()) +
                                                       "." + std::to_string(storeNumber) + "/");
#else
        // Every call makes a new store object over the same file, so a value read through it must
        // have reached the disk rather than the memory of the window's own store.
        return std::make_unique<FileSecretStore>(Path("secrets.json"));
#endif
    }
    // Raised by init() before the store is made, so the first test function works with 1. Only the
    // credential store's prefix uses it; the file store is emptied by deleting its file.
    int storeNumber = 0;

private slots:
    void initTestCase() { PrepareProcess(); }

    // The order matters: the old secrets file goes and the number moves on before
    // PersistentSecrets() is called, and `secrets` is set before Open(), because the window reads
    // and writes its secrets there.
    void init() {
        std::filesystem::remove(Path("secrets.json"));
        ++storeNumber;
        secrets = PersistentSecrets();
        Open();
    }

    // Runs after failed tests too. The opener is dropped because
    // noProgramForTheFileOffersItsFolder() installs one that refers to its local variables, which
    // are gone once that function returns.
    void cleanup() {
        CloseWindow();
        SetUrlOpener({});
    }

    // Qt's own buttons read in Chinese whatever the system's language.
    void qtsOwnDialogTextsAreChinese() {
        QVERIFY(InstallQtTranslations(*QCoreApplication::instance()));
        QMessageBox box(QMessageBox::Question, QStringLiteral("信息："), QStringLiteral("是否清空当前内容?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        // Yes and No are compared by their beginning only, since Qt's Chinese texts may carry a
        // shortcut letter after the word, as in "是(&Y)".
        QVERIFY(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
        QVERIFY(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
#ifndef _WIN32  // the Windows build has no web engine yet
        // The web page's own context menu, which the engine builds from these texts.
        const struct {
            const char* english;
            const char* chinese;
        } menu[] = {{"Back", "后退"}, {"View page source", "查看页面源代码"}};
        for (const auto& entry : menu) {
            // translate() hands back the English source text when it finds no translation, so a
            // catalogue that was not loaded shows up here as "Back" instead of "后退".
            QCOMPARE(QCoreApplication::translate("RenderViewContextMenuQt", entry.english),
                     QString::fromUtf8(entry.chinese));
        }
#endif
    }

    void controlsAsDesigned() {
        QCOMPARE(window->windowTitle(), QString("Corvanta"));
        QCOMPARE(window->size(), QSize(992, 568));
        // Controls are looked up by name, either through the constants that the window's code
        // shares or through the literal name of a label. The texts are UTF-8 and are decoded
        // before the comparison.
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
            {store::kListProductsButton, "读取商品"},
            {store::kCreateButton, "商品秒杀"},
            {store::kDiscountBox, "95"},
            {store::kCreationPauseBox, "0"},
            {store::kLoginButtonCreatePage, "登录店铺"},
            {product_analysis::kPasteLinks, "粘贴链接"},
            {product_analysis::kStart, "开始分析"},
            {product_analysis::kExport, "导出"},
            {store::kListSalesButton, "读取秒杀商品"},
            {store::kCancelButton, "取消秒杀"},
            {store::kCancellationPauseBox, "1000"},
            {store::kLoginButtonCancelPage, "登录店铺"},
            {"透明标签14", "程序延时/毫秒:"},
        };
        for (const auto& t : texts) {
            const std::string name(t.name);
            // Asking for a plain QObject and reading its "text" property lets one loop cover
            // labels, line edits, buttons and check boxes without knowing their classes. The null
            // check has to come before the property is read.
            QObject* control = window->Bridge().Control<QObject>(t.name);
            QVERIFY2(control, name.c_str());
            const QString shown = control->property("text").toString();
            QVERIFY2(shown == QString::fromUtf8(t.text), name.c_str());
        }
        for (const std::string_view hidden : {std::string_view("透明标签4"), whole_shop::kSortOrder,
                                              whole_shop::kOwnShopsOnly, product_analysis::kGroup}) {
            // isHidden() tells whether the control itself was hidden. isVisible() would not do, as
            // it is also false for controls on tab pages that are not in front.
            // whole_shop::kOwnShopsOnly is in the table above as well: it keeps its text while
            // hidden.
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
        // The host stands inside a column title, so setting it must rewrite a title that is
        // already shown; the scheme and the rest of the text stay as they were.
        window->SetShortLinkHost("s.example.net");
        QCOMPARE(List(share_links::LinkList::kName).Titles()[share_links::LinkList::kLink],
                 std::string("链接 (格式 https://s.example.net/XXXXXX 支持整段复制)"));

        // Lists grow with the window while the button column keeps its size.
        const int listWidth = Find<QWidget>(selection_pool::ResultList::kName)->width();
        // The window grows from 992 to 1400 pixels, 408 more. The list must take over 300 of them,
        // which leaves some room for the other parts of the layout, and the button must take none.
        // The layout follows in the event loop, hence the QTRY check.
        window->resize(1400, 900);
        QTRY_VERIFY(Find<QWidget>(selection_pool::ResultList::kName)->width() > listWidth + 300);
        QCOMPARE(Find<QPushButton>(whole_shop::kStart)->size(), QSize(121, 35));
    }

    void toggleStopsAtOnceAndDropsLaterWrites() {
        // The flag and the counter are written by the worker's thread while the test runs on the
        // UI thread, so they are atomic.
        std::atomic<int> appended{0};
        std::atomic<bool> sawOwnRow{false};
        Features().SetWorker(Feature::WholeShopCollection, [&](WindowPort& port) {
            // Written before the stop, so this status must arrive, and it must still be there at
            // the end.
            port.SetCell(whole_shop::TaskList::kName, 0, whole_shop::TaskList::kStatus, "采集中");
            while (!CurrentStopToken().StopRequested()) {
                // A row the worker appends must be counted in its own next RowCount(), even though
                // rows are put into the list on the UI thread. One such observation is enough.
                const int before = port.RowCount(whole_shop::ResultList::kName);
                port.AppendRow(whole_shop::ResultList::kName, {"", "title"});
                if (port.RowCount(whole_shop::ResultList::kName) == before + 1) sawOwnRow = true;
                ++appended;
                Delay(2);
            }
            // Reached only after the stop was requested. Neither this status nor the row after it
            // may show up, which is what the final row count and the "采集中" comparison check.
            port.SetCell(whole_shop::TaskList::kName, 0, whole_shop::TaskList::kStatus, "采集完成");
            port.AppendRow(whole_shop::ResultList::kName, {"", "after stop"});
        });
        // The run needs a task: with an empty list the button would only ask for one, as
        // startWithoutTasksAsksForThem() shows.
        List(whole_shop::TaskList::kName).AppendRows({{"", "42"}}, true);
        QAbstractButton* start = Button(whole_shop::kStart);
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(start->text(), QString("停止"));
        QTRY_VERIFY(List(whole_shop::ResultList::kName).RowCount() >= 3);
        // The second click stops the run, and the caption must change back at once, without
        // waiting for the worker to finish.
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(start->text(), QString("开始采集"));
        const int rows = List(whole_shop::ResultList::kName).RowCount();
        // Once the run's thread has ended and what it posted is delivered, nothing more comes.
        window->Task(whole_shop::kStart)->StopAll(true);
        // Delivers what the worker had already posted. Without it, late rows could still be
        // waiting in the queue and the comparison below would pass without having tested anything.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(List(whole_shop::ResultList::kName).RowCount(), rows);
        QCOMPARE(List(whole_shop::TaskList::kName).Cell(0, whole_shop::TaskList::kStatus), std::string("采集中"));
        QVERIFY(sawOwnRow);
        QCOMPARE(start->text(), QString("开始采集"));
    }

    // A flood of rows from a worker lands over several turns of the event loop, so the window
    // answers in between; every row arrives, in order, and a worker's read waits for its writes.
    void workerFloodArrivesInOrderWhileTheWindowAnswers() {
        // Large enough that emptying the queue takes more than one turn of the event loop, which
        // is what the midway check depends on.
        constexpr int kRows = 100000;
        using PoolTasks = selection_pool::TaskList;
        ListModel& products = List(Products::kName);
        List(PoolTasks::kName).AppendRows({{"", "口红"}}, true);
        std::atomic<bool> queued{false};
        std::atomic<int> read{-1};
        std::string statusRead;
        std::thread worker([&] {
            // The port is built directly on the bridge instead of through a feature's run, so no
            // button and no caption take part.
            GuiWindowPort port(window->Bridge(), StopToken());
            for (int i = 0; i < kRows; ++i) {
                port.AppendRow(Products::kName, {"", "标题" + std::to_string(i)});
                // One write to another list in the middle of the flood, after the row with index
                // 50000. It shows that writes to different lists go through the same queue and
                // that the read below sees it.
                if (i == kRows / 2) port.SetCell(PoolTasks::kName, 0, PoolTasks::kStatus, "一半");
            }
            // Has to be set before the first read. The UI thread spins on this flag without
            // running its event loop, and Cell() waits for that event loop; set after the read,
            // the two threads would wait for each other forever. It also shows that AppendRow()
            // returns without waiting for the UI thread.
            queued = true;
            statusRead = port.Cell(PoolTasks::kName, 0, PoolTasks::kStatus);
            read = port.RowCount(Products::kName);
        });
        // The whole flood waits in the queue before the event loop runs again.
        while (!queued) std::this_thread::yield();
        bool answeredMidway = false;
        // A timer of 0 ms fires whenever the event loop comes round, so it samples the row count
        // between portions of the flood. A count strictly between 0 and 100000 proves that the
        // window had a turn before all rows were in.
        QTimer tick;
        connect(&tick, &QTimer::timeout, this,
                [&] { answeredMidway = answeredMidway || (products.RowCount() > 0 && products.RowCount() < kRows); });
        tick.start(0);
        // -1 means that the worker has not read yet. The macro keeps the event loop running, which
        // is what brings the rows in and lets the worker's reads return.
        QTRY_VERIFY_WITH_TIMEOUT(read >= 0, 60000);
        // statusRead is a plain string written by the worker; joining first makes sure the thread
        // is done with it before it is compared.
        worker.join();
        tick.stop();
        QVERIFY(answeredMidway);
        QCOMPARE(read.load(), kRows);
        QCOMPARE(statusRead, std::string("一半"));
        QCOMPARE(products.RowCount(), kRows);
        for (int i = 0; i < kRows; ++i) {
            // The list numbers the rows itself, starting at 1: the row with index 0 holds "1" and
            // "标题0", the last one "100000" and "标题99999". A swapped, lost or doubled row breaks
            // the match.
            if (products.Cell(i, 1) != "标题" + std::to_string(i) || products.Cell(i, 0) != std::to_string(i + 1)) {
                QFAIL(qPrintable(QStringLiteral("row %1 out of place").arg(i)));
            }
        }
    }

    void naturalEndRestoresTheCaptionAndAClickStartsAfresh() {
        std::atomic<int> runs{0};
        // The worker returns immediately, so nothing but the natural end of the run can bring the
        // caption back.
        Features().SetWorker(Feature::ProductAnalysis, [&](WindowPort&) { ++runs; });
        QAbstractButton* analyse = Button(product_analysis::kStart);
        QTest::mouseClick(analyse, Qt::LeftButton);
        // Compared directly after the click, before the event loop is given time to report the end
        // of the run; the QTRY check after it then waits for the caption to return.
        QCOMPARE(analyse->text(), QString("停止"));
        QTRY_COMPARE(analyse->text(), QString("开始分析"));
        QTest::mouseClick(analyse, Qt::LeftButton);
        // A count of 2 shows that the second click began a new run instead of being taken as a
        // stop for the finished one.
        QTRY_COMPARE(runs.load(), 2);
        QTRY_COMPARE(analyse->text(), QString("开始分析"));

        // A feature nobody registered only flips the caption and back.
        QAbstractButton* listing = Button(store::kListProductsButton);
        QTest::mouseClick(listing, Qt::LeftButton);
        QTRY_COMPARE(listing->text(), QString("读取商品"));
    }

    // 开始采集 over an empty task list asks for tasks and starts no run.
    void startWithoutTasksAsksForThem() {
        const struct {
            Feature feature;
            std::string_view button;
            std::string_view journaled;
        } cases[] = {
            {Feature::WholeShopCollection, whole_shop::kStart, "shop"},
            {Feature::SelectionPoolCollection, selection_pool::kStart, "pool"},
        };
        for (const auto& c : cases) {
            std::atomic<int> runs{0};
            Features().SetWorker(c.feature, [&](WindowPort&) { ++runs; });
            QAbstractButton* start = Button(c.button);
            // Answers the coming message box in advance, so the click does not wait for a person.
            MessageBox::SetNextAnswer(true);
            QTest::mouseClick(start, Qt::LeftButton);
            QCOMPARE(MessageBox::LastText(), QString("请先添加任务"));
            QCOMPARE(start->text(), QString("开始采集"));
            // No journal may be opened for a run that never began, so the check for tasks has to
            // come before the recording starts.
            QVERIFY(!window->ResultsJournal().IsRecording(c.journaled));
            QCOMPARE(runs.load(), 0);
        }
    }

    void everyClickStartsOneMoreRun() {
        std::atomic<int> running{0};
        // This button differs from the whole-shop one: it does not turn into a stop button, so its
        // caption stays "开始采集" and a second click adds a second run beside the first.
        Features().SetWorker(Feature::SelectionPoolCollection, [&](WindowPort&) {
            ++running;
            // This sleep ends early when a stop is requested. A plain sleep would keep close()
            // waiting for up to 30 seconds, and the limit of 5 seconds below would be missed.
            CurrentStopToken().SleepFor(std::chrono::seconds(30));
        });
        List(selection_pool::TaskList::kName).AppendRows({{"", "口红"}}, true);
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
        // The blank line between the two IDs is skipped, so three lines give two tasks. The list
        // is empty at this point, and no answer is prepared for a question.
        QGuiApplication::clipboard()->setText("111\r\n\r\n222");
        QTest::mouseClick(Button(whole_shop::kPasteUserIds), Qt::LeftButton);
        QTRY_COMPARE(List(whole_shop::TaskList::kName).RowCount(), 2);
        QGuiApplication::clipboard()->setText("333\n");
        // "No" to clearing keeps the two old tasks, and 333 is added behind them with number 3.
        MessageBox::SetNextAnswer(false);
        QTest::mouseClick(Button(whole_shop::kPasteUserIds), Qt::LeftButton);
        QTRY_COMPARE(List(whole_shop::TaskList::kName).RowCount(), 3);
        QCOMPARE(MessageBox::LastText(), QString("是否清空当前内容?"));
        QCOMPARE(Column(List(whole_shop::TaskList::kName), 0), (std::vector<std::string>{"1", "2", "3"}));
        QCOMPARE(List(whole_shop::TaskList::kName).Cell(2, whole_shop::TaskList::kUserId), std::string("333"));

        QTest::mouseClick(Button(whole_shop::kClearTasks), Qt::LeftButton);
        QCOMPARE(List(whole_shop::TaskList::kName).RowCount(), 0);

        List(selection_pool::ResultList::kName).AppendRows({{"", "x"}}, true);
        // The first menu entry is triggered directly, without opening the menu on screen.
        QAction* clear = window->ProductListMenu()->actions().value(0);
        QCOMPARE(clear->text(), QString("清空"));
        QCOMPARE(window->ProductListMenu()->title(), QString("快手商品采集"));
        clear->trigger();
        QCOMPARE(List(selection_pool::ResultList::kName).RowCount(), 0);
    }

    void exportsWriteGb18030ByteForByte() {
        // The cells cover one export rule each: a comma puts the field in quotes, inner quotes are
        // doubled, and a text starting with "=" or "-" gets an apostrophe so that a spreadsheet
        // does not run it as a formula. "-5" is a number and stays as it is, while "-abc" becomes
        // "'-abc". The emoji checks a character beyond the basic plane. Column 0 is left empty and
        // comes out as 1 and 2.
        List(whole_shop::ResultList::kName)
            .AppendRows({{"", "连衣裙,夏季", "https://x/1", "10", "=1+2", "7", "😀"},
                         {"", "say \"hi\"", "", "-5", "-abc", "", ""}},
                        true);
        // Lines are separated by CR LF, and the last row has no line break after it. Empty cells
        // still keep their commas, so every line has seven fields.
        const std::string expected = Utf8ToGb18030(
            "序号,标题,链接,销量,价格,用户ID,图片\r\n"
            "1,\"连衣裙,夏季\",https://x/1,10,'=1+2,7,😀\r\n"
            "2,\"say \"\"hi\"\"\",,-5,'-abc,,");

        // The whole-shop export runs on a worker; the button waits meanwhile.
        FileDialog::SetNextFileName(QString::fromStdString(Path("report.csv").string()));
        // Declines the offer to open the finished file; a "yes" would hand it to the URL opener.
        MessageBox::SetNextAnswer(false);
        QAbstractButton* exportButton = Button(whole_shop::kExport);
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QCOMPARE(exportButton->text(), QString("请稍后.."));
        // While the export runs the button is disabled, so a second click cannot start another
        // one. Its being enabled again is the sign used here that the file is complete.
        QVERIFY(!exportButton->isEnabled());
        QTRY_VERIFY(exportButton->isEnabled());
        QCOMPARE(exportButton->text(), QString("导出结果"));
        QCOMPARE(MessageBox::LastText(), QString("文件写出成功,是否打开查看?"));
        QVERIFY(FileDialog::LastProposedPath().contains("表格文件_"));
        std::string bytes;
        QVERIFY(ReadWholeFile(Path("report.csv"), bytes));
        QCOMPARE(bytes, expected);
        // The chosen name already ends in ".csv", so the ending must not be added twice.
        QVERIFY(!std::filesystem::exists(Path("report.csv.csv")));

        // UI-thread export: ".csv" is added when missing; a cancelled dialog writes nothing.
        List(selection_pool::ResultList::kName).AppendRows({{"", "标题"}}, true);
        FileDialog::SetNextFileName(QString::fromStdString(Path("data").string()));
        MessageBox::SetNextAnswer(false);
        QTest::mouseClick(Button(selection_pool::kExport), Qt::LeftButton);
        // Checked without waiting, because this export is finished by the time the click returns.
        QVERIFY(std::filesystem::exists(Path("data.csv")));
        // The earlier file has to go first, otherwise the check after the cancelled dialog would
        // find the old one.
        std::filesystem::remove(Path("data.csv"));
        FileDialog::SetNextFileName(QString());
        QTest::mouseClick(Button(selection_pool::kExport), Qt::LeftButton);
        QVERIFY(!std::filesystem::exists(Path("data.csv")));

        // A place that cannot be written: the error, and no file.
        FileDialog::SetNextFileName(QString::fromStdString(Path("missing/folder/x.csv").string()));
        MessageBox::SetNextAnswer(false);
        // The folder does not exist, and the export must report the failure instead of creating
        // it, which the check on "missing" confirms.
        QTest::mouseClick(Button(product_analysis::kExport), Qt::LeftButton);
        QCOMPARE(MessageBox::LastText(), QString("文件保存失败!.请检查文件是否占用或有无读取权限!"));
        QVERIFY(!std::filesystem::exists(Path("missing")));
    }

    void exportsOfferAWorkbookBesideCsv() {
        List(product_analysis::ProductList::kName).AppendRows({{"", "1", "=1+2", "12"}}, true);
        // Exports the same list under a given name and dialog filter and expects success. The
        // QCOMPARE inside returns only from the lambda, though the failure still counts against
        // the test.
        const auto exportAs = [&](const char* name, const QString& filter) {
            FileDialog::SetNextFileName(QString::fromStdString(Path(name).string()), filter);
            MessageBox::SetNextAnswer(false);
            QTest::mouseClick(Button(product_analysis::kExport), Qt::LeftButton);
            QCOMPARE(MessageBox::LastText(), QString("文件写出成功,是否打开查看?"));
        };
        // Comes first because the filter list read below is the one this dialog was opened with.
        exportAs("plain", QString());
        // CSV stays the type the dialog starts with; the workbook is the second.
        const QStringList offered = FileDialog::LastFilter().split(";;");
        QCOMPARE(offered.size(), 2);
        QVERIFY(offered[0].contains("*.csv"));
        QVERIFY(offered[1].contains("*.xlsx"));
        exportAs("chosen", offered[1]);
        exportAs("named.xlsx", QString());
        // Three ways to a file type: "chosen" has no ending and takes it from the selected
        // workbook filter, "named.xlsx" is a workbook by its own ending even with no filter
        // chosen, and "plain" with neither falls back to CSV.
        const struct {
            const char* file;
            bool workbook;
        } written[] = {{"chosen.xlsx", true}, {"named.xlsx", true}, {"plain.csv", false}};
        for (const auto& w : written) {
            std::string bytes;
            QVERIFY2(ReadWholeFile(Path(w.file), bytes), w.file);
            // An .xlsx file is a ZIP archive and begins with these four bytes. rfind with position
            // 0 looks only at the start, so it works as a prefix test.
            QCOMPARE(bytes.rfind("PK\x03\x04", 0) == 0, w.workbook);
        }
        QVERIFY(!std::filesystem::exists(Path("named.xlsx.csv")));
        QVERIFY(!std::filesystem::exists(Path("plain.xlsx")));
    }

    // The store's lists go out through the same dialog as the collectors' results.
    void storeListsExportLikeTheOthers() {
        const struct {
            std::string_view list;
            std::string_view button;
            std::vector<std::string> row;
            const char* titles;  // the first line of the file
        } cases[] = {
            {store::kProductList,
             main_window::kExportStoreProducts,
             {"", "21000295123456", "口红,正品", "5", "1", "19.9", "2024-03-07 14:05:09", ""},
             "序号,ID,标题,"},
            {store::kFlashSaleList,
             main_window::kExportFlashSales,
             {"0", "9001", "21000295123456", "口红"},
             "序号,活动ID,"},
        };
        for (const auto& c : cases) {
            List(c.list).AppendRows({c.row}, false);
            // The button's name doubles as the file name, so the two cases do not overwrite each
            // other's files.
            const std::string base = std::string(c.button);
            FileDialog::SetNextFileName(QString::fromStdString(Path(base.c_str()).string()));
            MessageBox::SetNextAnswer(false);
            QTest::mouseClick(Button(c.button), Qt::LeftButton);
            QCOMPARE(MessageBox::LastText(), QString("文件写出成功,是否打开查看?"));
            std::string bytes;
            QVERIFY(ReadWholeFile(Path((base + ".csv").c_str()), bytes));
            // Only the beginning of the title line is compared, in GB18030 like the file itself,
            // so columns further to the right can change without touching this test.
            QVERIFY2(bytes.rfind(Utf8ToGb18030(c.titles), 0) == 0, base.c_str());
            // The 14-digit ID must come out with all its digits.
            QVERIFY(bytes.find(Utf8ToGb18030("21000295123456")) != std::string::npos);

            const QStringList offered = FileDialog::LastFilter().split(";;");
            QCOMPARE(offered.size(), 2);
            // The same list once more, now with the second filter, so the name without an ending
            // becomes an .xlsx file.
            FileDialog::SetNextFileName(QString::fromStdString(Path(base.c_str()).string()), offered[1]);
            MessageBox::SetNextAnswer(false);
            QTest::mouseClick(Button(c.button), Qt::LeftButton);
            QVERIFY(ReadWholeFile(Path((base + ".xlsx").c_str()), bytes));
            QVERIFY(bytes.rfind("PK\x03\x04", 0) == 0);
        }
    }

    void headerClicksSortAndMarkTheColumn() {
        ListModel& products = List(selection_pool::ResultList::kName);
        QHeaderView* header = Find<QTreeView>(selection_pool::ResultList::kName)->header();
        // Clicks the header as a user would, 10 pixels inside the column's left edge; nearer to
        // the border the press would be taken for resizing. The position is asked for anew each
        // time, because column widths can change in between.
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
        // Prices are compared by their leading number: "12abc" counts as 12 and comes first, where
        // a comparison as text would put it last.
        QCOMPARE(Column(products, Products::kPrice), (std::vector<std::string>{"12abc", "5", "5", "3"}));
        // The numbers travel with their rows and show how ties fall. Rows 1 and 3 both cost 5:
        // descending gives 4, 3, 1, 2, and the ascending click below gives the exact reverse, 2,
        // 1, 3, 4.
        QCOMPARE(Column(products, Products::kNumber), (std::vector<std::string>{"4", "3", "1", "2"}));
        clickColumn(Products::kPrice);
        QCOMPARE(products.Titles()[Products::kPrice], std::string("价格 △"));
        QCOMPARE(Column(products, Products::kNumber), (std::vector<std::string>{"2", "1", "3", "4"}));
        clickColumn(Products::kPrice);
        QCOMPARE(products.Titles()[Products::kPrice], std::string("价格 ▽"));

        clickColumn(Products::kTitle);
        QCOMPARE(products.Titles()[Products::kTitle], std::string("标题 ▽"));
        clickColumn(Products::kTitle);  // ascending, in pinyin order rather than byte order
        // (the system's collation: Wine's has no pinyin order, Windows' Chinese one has)
        if (!test::UnderWine()) {
            // By code point 阿胶 would come last, after 不锈钢, 草莓 and 蛋糕; by pinyin (a, bu, cao, dan)
            // it comes first, so this order tells the two kinds of sorting apart.
            QCOMPARE(Column(products, Products::kTitle), (std::vector<std::string>{"阿胶", "不锈钢", "草莓", "蛋糕"}));
        }
        // Sorting by title leaves the mark of the price column as its last click set it; each
        // column keeps its own direction.
        QCOMPARE(products.Titles()[Products::kPrice], std::string("价格 ▽"));
    }

    void tokenIsMaskedAndKeptInTheSecretStore() {
        // Closes the window that init() opened, so that the next one starts from the file and the
        // store prepared here.
        window.reset();
        IniFile ini;
        ini.SetValue("token", "token", "plain-token");
        ini.SetValue("cookie", "cookie", "a=1; b=2");
        ini.SetValue("other", "key", "kept");
        QVERIFY(ini.Save(Path("cofig.ini")));
        std::string loaded;
        // Registered before Open(), because the window passes on the stored cookie while it is
        // being opened. The secrets must have been moved by then too, as the window takes them
        // from the store and not from the ini file.
        Features().SetStoreSessionLoader([&](const std::string& cookie) { loaded = cookie; });
        MovePlainSecrets(Path("cofig.ini"), *secrets);
        Open();

        // Loaded from disk into a new object, since `ini` still holds the old values in memory.
        // Token and cookie must be gone from the file, while the unrelated key stays.
        IniFile after;
        QVERIFY(after.Load(Path("cofig.ini")));
        QVERIFY(!after.Find("token", "token"));
        QVERIFY(!after.Find("cookie", "cookie"));
        QCOMPARE(after.Value("other", "key"), std::string("kept"));
        QCOMPARE(loaded, std::string("a=1; b=2"));
        QCOMPARE(window->StoreCookie(), std::string("a=1; b=2"));

        auto* box = Find<QLineEdit>(selection_pool::kToken);
        QCOMPARE(box->text(), QString("plain-token"));
        // The reveal button shows which state the box is in.
        QAction* reveal = window->RevealTokenAction();
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        QCOMPARE(reveal->text(), QString("显示token"));
        // QIcon's cache key changes with the icon's content, so comparing keys shows that the
        // picture was exchanged without comparing pixels.
        const qint64 maskedIcon = reveal->icon().cacheKey();
        reveal->trigger();
        QCOMPARE(box->echoMode(), QLineEdit::Normal);
        QVERIFY(reveal->isChecked());
        QCOMPARE(reveal->text(), QString("隐藏token"));
        QVERIFY(reveal->icon().cacheKey() != maskedIcon);

        QGuiApplication::clipboard()->setText("pasted-token");
        QTest::mouseClick(Button(selection_pool::kPasteToken), Qt::LeftButton);
        QCOMPARE(box->text(), QString("pasted-token"));
        // Each attempt opens a new store over the same place, so it sees only what was really
        // saved. The save happens off the UI thread, so it has to be awaited, and value_or()
        // covers the time before the entry exists.
        QTRY_COMPARE(PersistentSecrets()->Read("token").value_or(""), std::string("pasted-token"));
        // end() puts the cursor behind the last character, so the "x" is appended; typed at the
        // start it would give "xpasted-token".
        box->end(false);  // the pasted token shows from its start
        QTest::keyClick(box, Qt::Key_X);
        QTRY_COMPARE(PersistentSecrets()->Read("token").value_or(""), std::string("pasted-tokenx"));
#ifndef _WIN32  // Windows keeps a user's files to that user by the profile folder's access list
        struct stat info {};
        QCOMPARE(::stat(Path("secrets.json").c_str(), &info), 0);
        // The mask removes the file type bits from the mode. What remains must be read and write
        // for the owner and nothing for anybody else.
        QCOMPARE(info.st_mode & 0777u, 0600u);
#endif
    }

    // Typing asks nothing of the keyring; it is asked off the UI thread when editing ends, after
    // a pause, and at closing, and the last value always arrives.
    void tokenIsSavedOffTheUiThreadAfterEditing() {
        // The window goes before its store is replaced, since it was opened on the store that
        // `secrets` owns.
        window.reset();
        auto keyring = std::make_unique<SlowKeyring>();
        // Kept because the pointer is moved into `secrets`. The reference stays valid after the
        // window is gone, as the test object and not the window owns the keyring.
        SlowKeyring& written = *keyring;
        secrets = std::move(keyring);
        Open();
        auto* box = Find<QLineEdit>(selection_pool::kToken);
        box->setFocus();
        QTest::keyClicks(box, "abc");
        QVERIFY(written.Values().empty());
        QTest::keyClick(box, Qt::Key_Return);  // editing ends
        // Comparing the whole list, not just its last entry, shows that "a" and "ab" were never
        // written.
        QTRY_COMPARE(written.Values(), std::vector<std::string>{"abc"});

        // No Return this time: the pause alone must trigger the save, once for both letters, so
        // "abcd" does not appear.
        QTest::keyClicks(box, "de");  // then a pause
        QTRY_COMPARE(written.Values(), (std::vector<std::string>{"abc", "abcde"}));

        // A long token shows from its start once nobody types in the box, not cut at the left.
        Paste(std::string(300, 'k'));
        QTest::mouseClick(Button(selection_pool::kPasteToken), Qt::LeftButton);
        QCOMPARE(box->cursorPosition(), 0);
        box->setFocus();
        box->end(false);
        QTest::keyClicks(box, "abcdef");
        // Moving the focus away has to bring the cursor back from the end of the 306 characters to
        // the start.
        Button(selection_pool::kPasteToken)->setFocus();
        QCOMPARE(box->cursorPosition(), 0);
        // A cursor position of 0 does not prove that the start is on screen, so the drawn cursor
        // is checked too: it must lie within 4 pixels of the box's left edge.
        QVERIFY(box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() <= box->contentsRect().left() + 4);
        // A text set by the program is saved like a typed one. Only the last entry is compared,
        // because saves of the long tokens may come before it.
        box->setText("abcde");
        QTRY_COMPARE(written.Values().back(), std::string("abcde"));

        box->setFocus();
        QTest::keyClick(box, Qt::Key_F);
        window.reset();  // closing at once
        // Read without waiting: the write takes 100 ms, so the value is there only if closing the
        // window waited for it. setText() left the cursor at the end, which is why the key gives
        // "abcdef".
        QCOMPARE(written.Values().back(), std::string("abcdef"));
        QVERIFY(!written.AskedOnUiThread());
    }

    // A line break in a cell shows as a mark on one line; the data, the copy and the export
    // keep it.
    void lineBreaksShowAsAMarkOnOneRowHeight() {
        using whole_shop::ResultList;
        ListModel& results = List(ResultList::kName);
        // CR LF counts as one break and gives one mark, a lone CR or LF gives one each, and breaks
        // at the end are kept: "裤\r短款\n\n" shows three marks. The last row has no break and serves
        // as the reference for the row height.
        const struct {
            const char* title;
            const char* shown;
        } cases[] = {
            {"上衣\n夏季", "上衣⏎夏季"}, {"裙\r\n长款", "裙⏎长款"}, {"裤\r短款\n\n", "裤⏎短款⏎⏎"}, {"鞋", "鞋"}};
        for (const auto& c : cases) results.AppendRows({{"", c.title, "https://x/1"}}, true);
        auto* view = Find<QTreeView>(ResultList::kName);
        const int oneLine = view->fontMetrics().lineSpacing();
        for (int row = 0; row < results.RowCount(); ++row) {
            const QModelIndex cell = results.index(row, ResultList::kTitle);
            QCOMPARE(cell.data(Qt::DisplayRole).toString(), QString::fromUtf8(cases[row].shown));
            // The mark belongs to the display only; the model still returns the text with its
            // original breaks.
            QCOMPARE(results.Cell(row, ResultList::kTitle), std::string(cases[row].title));
            QCOMPARE(view->visualRect(cell).height(), view->visualRect(results.index(3, 0)).height());
            // Equal heights alone would also pass if every row had grown, so each must stay below
            // two lines of text as well.
            QVERIFY(view->visualRect(cell).height() < 2 * oneLine);
        }
        FileDialog::SetNextFileName(QString::fromStdString(Path("breaks.csv").string()));
        MessageBox::SetNextAnswer(false);
        QTest::mouseClick(Button(whole_shop::kExport), Qt::LeftButton);
        // The whole-shop export runs on a worker, so the file is read only once the button is
        // enabled again.
        QTRY_VERIFY(Button(whole_shop::kExport)->isEnabled());
        std::string bytes;
        QVERIFY(ReadWholeFile(Path("breaks.csv"), bytes));
        // A break inside a field puts the field in quotes, and LF or CR LF is written just as it
        // was stored, without converting one into the other.
        QVERIFY(bytes.find(Utf8ToGb18030("\"上衣\n夏季\"")) != std::string::npos);
        QVERIFY(bytes.find(Utf8ToGb18030("\"裙\r\n长款\"")) != std::string::npos);
    }

    // Every caption stands like its column, and stays whole with its sort marker.
    void captionsAlignAndFitTheirColumns() {
        for (const std::string& name : ListNames()) {
            const ListModel& list = List(name);
            for (int c = 0; c < list.ColumnCount(); ++c) {
                const Qt::Alignment cells =
                    list.Columns()[static_cast<size_t>(c)].rightAligned ? Qt::AlignRight : Qt::AlignLeft;
                const auto caption = Qt::Alignment(list.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
                // The mask leaves only the horizontal part, since a caption's alignment may carry
                // a vertical flag as well.
                QVERIFY2((caption & Qt::AlignHorizontal_Mask) == cells, (name + " " + list.Titles()[c]).c_str());
            }
        }
        ListModel& products = List(Products::kName);
        // The rows are needed for the clicks below: in an empty list a click sets no sort mark, so
        // there would be no longer caption to measure.
        products.AppendRows({{"", "a", "", "5", "", "", "", "", "10086"}, {"", "b", "", "3", "", "", "", "", "7"}},
                            true);
        QHeaderView* header = Find<QTreeView>(Products::kName)->header();
        // The style's header margin is needed on both sides of the caption, hence twice in the
        // width check.
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int c = 0; c < products.ColumnCount(); ++c) {
            for (int click = 0; click < 2; ++click) {  // "▽", then "△"
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
                const QString title = QString::fromStdString(products.Titles()[static_cast<size_t>(c)]);
                QVERIFY(title.endsWith(click == 0 ? "▽" : "△"));
                QVERIFY2(header->sectionSize(c) >= header->fontMetrics().horizontalAdvance(title) + 2 * margin,
                         title.toUtf8().constData());
            }
        }
        QVERIFY(header->sectionSize(Products::kShopId) > 50);
    }

    // After rows arrive a column shows its widest cell whole, up to a limit; none narrows.
    void columnsWidenToTheirWidestCell() {
        using PoolTasks = selection_pool::TaskList;
        // 200 wide letters, meant to exceed the width limit, so that the limit is tested along
        // with the widening.
        const std::string longTitle(200, 'W');
        ListModel& products = List(Products::kName);
        // 5000 short rows and one long row give 5001 in all, which makes "5001" the widest entry
        // of the number column.
        std::vector<std::vector<std::string>> rows(5000, {"", "短", "", "5", "", "", "", "", "7"});
        // The widest cells come last, after more rows than one look takes.
        rows.push_back({"", longTitle, "https://x/1", "5", "", "", "", "", "2100029512345678"});
        products.AppendRows(std::move(rows), true);
        List(PoolTasks::kName).AppendRows({{"", "口红"}}, true);
        // Arrives as a change to an existing cell instead of with a new row, and the column must
        // widen for that as well.
        List(PoolTasks::kName).SetCell(0, PoolTasks::kStatus, "当前正在采集页数>12345");
        List(whole_shop::ResultList::kName).AppendRows({{"", longTitle}}, true);

        const struct {
            std::string_view list;
            int column;
            std::string text;  // the widest cell of the column
        } cases[] = {
            {Products::kName, Products::kShopId, "2100029512345678"},
            {Products::kName, Products::kLink, "https://x/1"},
            {Products::kName, Products::kNumber, "5001"},
            {Products::kName, Products::kTitle, longTitle},  // cut at the limit
            {Products::kName, Products::kPrice, "5"},        // fits its designed width already
            {PoolTasks::kName, PoolTasks::kStatus, "当前正在采集页数>12345"},
            {whole_shop::ResultList::kName, whole_shop::ResultList::kTitle, longTitle},  // wider as designed
        };
        for (const auto& c : cases) {
            QTreeView* view = Find<QTreeView>(c.list);
            const int designed = List(c.list).Columns()[static_cast<size_t>(c.column)].width;
            const int text = view->fontMetrics().horizontalAdvance(QString::fromStdString(c.text));
            // The text's width is capped at the limit, and the designed width is the minimum. With
            // a limit of 300, say, a column designed at 50 must reach 120 for a text of 120 and
            // 300 for one of 900, while one designed at 400 stays at 400.
            const int want = std::max(designed, std::min(text, kWidestCellColumn));
            const std::string what = std::string(c.list) + " " + c.text.substr(0, 20);
            // Widening may take several turns of the event loop, so this is awaited. The upper
            // bound after it needs no waiting.
            QTRY_VERIFY2(view->header()->sectionSize(c.column) >= want, what.c_str());
            QVERIFY2(view->header()->sectionSize(c.column) <= std::max(designed, kWidestCellColumn), what.c_str());
            // Where the text is clearly narrower than the design, the width must not have changed
            // at all. Within 20 pixels of it, the padding of a cell may matter, so no exact width
            // is asked for.
            if (text + 20 < designed) QCOMPARE(view->header()->sectionSize(c.column), designed);
        }
    }

    // Each button is at least as wide as its caption in the font of this machine.
    void buttonsAreWideEnoughForTheirCaptions() {
        auto* outer = Find<QTabWidget>(main_window::kTabs);
        auto* inner = Find<QTabWidget>(main_window::kStoreTabs);
        int checked = 0;
        for (int page = 0; page < outer->count(); ++page) {
            // A page gets its layout only when it is shown, so every combination of outer and
            // inner tab is brought to the front before measuring.
            outer->setCurrentIndex(page);
            for (int sub = 0; sub < inner->count(); ++sub) {
                inner->setCurrentIndex(sub);
                QCoreApplication::processEvents();  // the shown page's layout
                for (QPushButton* button : window->findChildren<QPushButton*>()) {
                    // Buttons on pages that are not in front have no settled size yet; they get
                    // their turn when their page is shown.
                    if (!button->isVisible()) continue;
                    const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
                    const int need = button->fontMetrics().horizontalAdvance(button->text()) + 2 * margin;
                    QVERIFY2(button->width() >= need, button->text().toUtf8().constData());
                    ++checked;
                }
            }
        }
        // Guards against a loop that finds no visible buttons and so passes without checking. It
        // counts checks, not buttons: one that is visible under both inner tabs counts twice.
        QVERIFY(checked >= 15);
    }

    // After an export the keyboard is on the button that started it, not in a range box.
    void focusReturnsToTheExportButton() {
        // Keyboard focus can be observed only in the active window, so the test waits for the
        // activation first.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        const struct {
            std::string_view button;
            std::string_view rangeBox;
            int tab;
        } cases[] = {{whole_shop::kExport, whole_shop::kSalesLow, 1},
                     {selection_pool::kExport, selection_pool::kPriceStart, 0}};
        for (const auto& c : cases) {
            Find<QTabWidget>(main_window::kTabs)->setCurrentIndex(c.tab);
            QLineEdit* range = Edit(c.rangeBox);
            // The focus starts in the range box on purpose; if it were already on the button, the
            // check at the end would prove nothing.
            range->setFocus();
            range->selectAll();
            QTRY_COMPARE(QApplication::focusWidget(), range);
            FileDialog::SetNextFileName(QString::fromStdString(Path("focus.csv").string()));
            MessageBox::SetNextAnswer(false);
            QAbstractButton* button = Button(c.button);
            // Unlike a mouse press, click() does not move the focus, so the button can only have
            // it afterwards if the window's own code puts it there.
            button->click();
            // The whole-shop button is disabled during its export, and a disabled widget cannot
            // hold the focus, so the focus is compared after it is enabled again.
            QTRY_VERIFY(button->isEnabled());
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
        }
    }

    // "是否打开查看?" with no program for CSV files: the user is told and may open the folder.
    void noProgramForTheFileOffersItsFolder() {
        const QString file = QString::fromStdString(Path("open.csv").string());
        const struct {
            bool openFolder;  // the answer to the second question
            bool folderOpens;
            int opened;  // how many addresses were tried
            const char* lastText;
        } cases[] = {
            {true, true, 2, "系统中没有设置打开此类文件的程序,无法打开文件。是否打开文件所在的文件夹?"},
            {false, true, 1, "系统中没有设置打开此类文件的程序,无法打开文件。是否打开文件所在的文件夹?"},
            {true, false, 2, "无法打开文件夹。文件保存在:"},
        };
        for (const auto& c : cases) {
            std::vector<QUrl> tried;
            // Stands in for the system: the file itself never opens, and the folder opens or fails
            // as the case says. Each address is noted before the result is returned, so failed
            // attempts count too.
            SetUrlOpener([&](const QUrl& url) {
                tried.push_back(url);
                return url.toLocalFile() != file && c.folderOpens;
            });
            FileDialog::SetNextFileName(file);
            // The answers are used in order: open the file, open its folder instead, and close the
            // message that the folder failed as well. With "no" to the second question only the
            // file is tried, so one address is expected instead of two.
            MessageBox::SetNextAnswers({true, c.openFolder, true});
            QTest::mouseClick(Button(selection_pool::kExport), Qt::LeftButton);
            QCOMPARE(static_cast<int>(tried.size()), c.opened);
            QCOMPARE(tried[0], QUrl::fromLocalFile(file));
            if (c.opened == 2) QCOMPARE(tried[1], QUrl::fromLocalFile(dir.path()));
            // Only the beginning is compared, which leaves open what follows the fixed text.
            QVERIFY(MessageBox::LastText().startsWith(QString::fromUtf8(c.lastText)));
        }
        // Drops answers that a case did not use up, so they cannot answer a question in a later
        // test.
        MessageBox::SetNextAnswers({});
    }

    void delayOnTheUiThreadKeepsTheWindowAnswering() {
        QElapsedTimer timer;
        timer.start();
        // Zero and negative times count as a delay that is already over: both return true at once,
        // together in less than 20 ms.
        QVERIFY(Delay(0));
        QVERIFY(Delay(-5));
        QVERIFY(timer.elapsed() < 20);
        bool answered = false;
        // This timer can fire during the 120 ms only if Delay() keeps the event loop of this
        // thread running; a plain sleep would leave `answered` false.
        QTimer::singleShot(10, this, [&] { answered = true; });
        timer.restart();
        QVERIFY(Delay(120));
        QVERIFY(answered);
        // 5 ms less than asked for, to allow for the rounding of timers.
        QVERIFY(timer.elapsed() >= 115);
    }
};

// Provides main() with an application object and runs the test class. The moc include after it is
// needed because the Q_OBJECT class is declared in a .cpp file, where its generated code has no
// header to include.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
