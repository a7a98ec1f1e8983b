// The results journal in the real window, against the simulator started in this process: a
// run leaves a session equal to the lists, a session left unfinished by a crash is put back and
// finished, and the history dialog lists, exports and deletes past runs.
#include <QAbstractButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "app/CollectorFeatures.h"
#include "app/FileDialog.h"
#include "app/HistoryDialog.h"
#include "app/HistoryDialogControls.h"
#include "app/MessageBox.h"
#include "app/RunJournal.h"
#include "collect/MainWindowControls.h"
#include "collect/SelectionPoolControls.h"
#include "collect/SelectionPoolRun.h"
#include "collect/ShareLinkControls.h"
#include "collect/ShopCollector.h"
#include "collect/WholeShopControls.h"
#include "journal/Journal.h"
#include "platform/TextCodec.h"
#include "platform/Utf8Path.h"
#include "tests/app/MainWindowTestBase.h"

using namespace corvanta;
using ShopTasks = whole_shop::TaskList;
using ShopResults = whole_shop::ResultList;
using Rows = std::vector<std::vector<std::string>>;

// Drives the real window with clicks and edits and compares its lists with what the journal on
// disk holds. A test either runs a collection and reads the journal afterwards, or writes a
// session by hand to stand for an earlier run and then restores it. Each test works in a fresh
// data folder that is set before the window opens and removed after it closes. After a run, tests
// wait for IsRecording to turn false and call Settle before they compare the file with the lists.
// Answers to message and file dialogs are queued before the click that raises them.
class JournalWindowTest : public MainWindowTestBase {
    Q_OBJECT

private:
    CollectorConfig config;
    std::unique_ptr<QTemporaryDir> home;

    test::TestSimulator& Sim() { return *platform; }
    // Opens a second handle on the file the window's own journal uses, closed when the returned
    // pointer goes. On failure the reason is logged and the result is null, so callers that keep
    // the pointer check it first.
    std::unique_ptr<Journal> OpenJournal() {
        std::string error;
        auto journal = Journal::Open(Journal::DefaultPath(), &error);
        if (!journal) qWarning("%s", error.c_str());
        return journal;
    }
    // A list's rows as the journal holds them, each as wide as the window's list.
    static Rows JournalRows(Journal& journal, long long session, std::string_view list, std::size_t width) {
        Rows rows;
        journal.ReadRows(session, list, [&](const JournalRow& row) {
            // Puts each row at its own index: with rows 0 and 2 stored, the resize to 2 adds an
            // empty row 1, so a gap shows up as a mismatch instead of shifting later rows. This
            // needs rows in ascending order, because a lower index arriving late would cut off the
            // rows already read.
            rows.resize(static_cast<std::size_t>(row.row));
            rows.push_back(row.cells);
            // A stored row may have fewer cells than the list has columns. Padding it with empty
            // cells lets whole rows be compared with the model.
            rows.back().resize(width);
            return true;
        });
        return rows;
    }
    // The button's caption differs from the idle one during a run, so this tells whether the
    // window, and not just the task, has seen the run end.
    bool Idle(std::string_view button) { return Button(button)->text() == window->Task(button)->IdleCaption(); }
    // Gives a full-width row with the other cells empty. Column 0 stays empty too, so a caller
    // that writes the row to the journal as a numbered task fills it in.
    std::vector<std::string> ShopRow(const std::string& userId, const std::string& status) {
        std::vector<std::string> row(ShopTasks::kCount);
        row[ShopTasks::kUserId] = userId;
        row[ShopTasks::kStatus] = status;
        return row;
    }
    // Cells not given stay empty, so rows built here can be compared whole with restored ones.
    std::vector<std::string> ResultRow(const std::string& number, const std::string& title, const std::string& userId) {
        std::vector<std::string> row(ShopResults::kCount);
        row[0] = number;
        row[ShopResults::kTitle] = title;
        row[ShopResults::kUserId] = userId;
        return row;
    }

private slots:
    void initTestCase() {
        QVERIFY(PrepareProcessWithPlatform());
        config = CollectorConfigFrom(platform->Deployment());
        // Keeps the runs quick. The test that has to stop a run midway works on a slower copy of
        // this config.
        config.shelfPagePauseMs = 0;
        config.retryPauseMs = 1;
    }

    void init() {
        // Every test has a journal of its own, where the program keeps it.
        home = std::make_unique<QTemporaryDir>();
        // Must come before OpenWindow, so that the window finds its journal in this test's folder.
        UseDataFolder(home->path());
        // The simulator lives for the whole test class, so faults set by one test would otherwise
        // reach the next.
        Sim().ClearFaults();
        // Registered again for each test because one of them registers a slower config, which
        // would otherwise stay in force.
        RegisterCollectorFeatures(config);
        QVERIFY(OpenWindow());
    }

    void cleanup() {
        // The window goes first, so the folder isn't removed under a journal that is still in use.
        CloseWindow();
        home.reset();
    }

    void aRunLeavesASessionEqualToTheLists_data() {
        QTest::addColumn<QString>("feature");
        QTest::newRow("whole shop") << "shop";
        QTest::newRow("selection pool") << "pool";
    }
    void aRunLeavesASessionEqualToTheLists() {
        QFETCH(QString, feature);
        // The list names and the start button come from this record, so both data rows share the
        // steps from the click onwards.
        const Collector& run = *FindCollector(feature.toStdString());
        const std::string token = platform->Creds().poolToken;
        if (feature == "shop") {
            const auto& shops = platform->Goods().Shops();
            // The third entry is not one of the simulator's shops. The comparison thus covers a
            // task that can't be collected, and the session is still expected to end clean.
            List(run.taskList).AppendRows({{"", shops[0].userId}, {"", shops[1].userId}, {"", "坏 ID"}}, true);
            Edit(whole_shop::kPages)->setText("3");
        } else {
            Edit(selection_pool::kToken)->setText(QString::fromStdString(token));
            List(run.taskList).AppendRows({{"", "口红"}, {"", "袜子"}}, true);
            Edit(selection_pool::kPages)->setText("2");
        }
        QTest::mouseClick(Button(run.startButton), Qt::LeftButton);
        QTRY_VERIFY(window->Task(run.startButton)->Running() == false && Idle(run.startButton));
        // Recording may end later than the task itself, so the end of the run alone isn't enough:
        // wait for the recording, then settle it, and only then read the file through another
        // handle.
        QTRY_VERIFY(!window->ResultsJournal().IsRecording(run.name));
        window->ResultsJournal().Settle();
        QVERIFY(List(run.resultList).RowCount() > 0);

        auto journal = OpenJournal();
        QVERIFY(journal);
        const std::vector<JournalSession> sessions = journal->Sessions();
        QCOMPARE(sessions.size(), std::size_t(1));
        const JournalSession& session = sessions[0];
        QCOMPARE(session.feature, std::string(run.name));
        QVERIFY(session.clean);
        QVERIFY(!session.ended.empty());
        QVERIFY(session.settings.find("pages=") != std::string::npos);
        // The settings text is stored on disk, so the pool token typed into the window must not
        // turn up in it.
        QVERIFY(session.settings.find(token) == std::string::npos);
        for (const std::string_view list : {run.taskList, run.resultList}) {
            const ListModel& model = List(list);
            // Compares cell by cell, for the task list as well as the results, with the width
            // taken from the model so that short stored rows are padded to match.
            QCOMPARE(JournalRows(*journal, session.id, list, model.Columns().size()), model.Rows());
        }
        // The session's row count covers result rows only; task rows don't add to it.
        QCOMPARE(session.rows, static_cast<long long>(List(run.resultList).RowCount()));
    }

    void aStoppedRunEndsUnfinishedWithTheRowsThatLanded() {
        const auto& shops = platform->Goods().Shops();
        List(ShopTasks::kName).AppendRows({{"", shops[5].userId}, {"", shops[6].userId}}, true);
        Edit(whole_shop::kPages)->setText("0");
        CollectorConfig slow = config;
        // The pause between shelf pages keeps the run going long enough for the second click to
        // land in the middle of it.
        slow.shelfPagePauseMs = 100;
        RegisterCollectorFeatures(slow);
        QTest::mouseClick(Button(whole_shop::kStart), Qt::LeftButton);
        QTRY_VERIFY(List(ShopResults::kName).RowCount() > 0);
        // The same button stops the run. The wait above makes sure that some rows have landed by
        // then, so the comparison below isn't between empty lists.
        QTest::mouseClick(Button(whole_shop::kStart), Qt::LeftButton);
        RunJournal& runs = window->ResultsJournal();
        QTRY_VERIFY(!runs.IsRecording("shop"));
        runs.Settle();
        auto journal = OpenJournal();
        QVERIFY(journal);
        const JournalSession session = journal->Sessions().back();
        QVERIFY(!session.clean);
        for (const std::string_view list : {ShopTasks::kName, ShopResults::kName}) {
            QCOMPARE(JournalRows(*journal, session.id, list, List(list).Columns().size()), List(list).Rows());
        }
        // A stopped run counts as unfinished just as a crashed one does, so it is the session that
        // would be offered for restoring.
        QCOMPARE(runs.UnfinishedSession()->id, session.id);
    }

    // Works in three stages: a session is written by hand, the offer to restore it is refused, and
    // then Restore is called directly. The session is fetched by its id for that last step,
    // because UnfinishedSession no longer returns it after the refusal.
    void aCrashedRunIsPutBackAndOnlyItsUnfinishedTasksAreCollected() {
        // What a run killed in the middle of its second shop left: the first shop done with its
        // rows, the second half collected, the third not begun.
        const auto& shops = platform->Goods().Shops();
        long long id = 0;
        {
            auto journal = OpenJournal();
            QVERIFY(journal);
            std::string error;
            // EndSession is never called on this session, which is what leaves it unfinished. The
            // settings text is also the source for the edits on restore: price=0:500 has to come
            // back as 500 in the high price field.
            id = journal->BeginSession("shop", "pages=2 price=0:500 sales=1:99999", ShopTasks::kName,
                                       ShopResults::kName, &error);
            QVERIFY2(id != 0, error.c_str());
            JournalBatch batch;
            auto done = ShopRow(shops[0].userId, "采集完成");
            done[0] = "1";
            done[ShopTasks::kKept] = "2";
            batch.Put(ShopTasks::kName, 0, -1, done);
            auto half = ShopRow(shops[1].userId, "采集中");
            half[0] = "2";
            batch.Put(ShopTasks::kName, 1, -1, half);
            auto fresh = ShopRow(shops[2].userId, "");
            fresh[0] = "3";
            batch.Put(ShopTasks::kName, 2, -1, fresh);
            // The third argument ties a result to the index of its task row, while task rows
            // themselves pass -1. Results 0 and 1 belong to task 0 and result 2 to task 1, which
            // lets a restore drop the rows of a single task.
            batch.Put(ShopResults::kName, 0, 0, ResultRow("1", "甲", shops[0].userId));
            batch.Put(ShopResults::kName, 1, 0, ResultRow("2", "乙", shops[0].userId));
            batch.Put(ShopResults::kName, 2, 1, ResultRow("3", "丙", shops[1].userId));
            QVERIFY2(journal->Commit(id, batch, &error), error.c_str());
        }
        RunJournal& runs = window->ResultsJournal();

        // "No" keeps the session for later (in the history), leaves the window as it is and
        // is not asked again at the next start.
        MessageBox::SetNextAnswer(false);
        window->OfferRestore();
        QCOMPARE(MessageBox::LastText(), QString("上次采集未完成，是否恢复？"));
        QCOMPARE(List(ShopTasks::kName).RowCount(), 0);
        QVERIFY(!runs.UnfinishedSession().has_value());
        // The temporary journal closes at the end of this statement. The session is held by value,
        // so it can still be used for the restore below.
        const std::optional<JournalSession> kept = OpenJournal()->Session(id);
        QVERIFY(kept.has_value());

        window->Bridge().Control<QTabWidget>(main_window::kTabs)->setCurrentIndex(0);
        // A value other than the session's pages=2, so the check after the restore proves that the
        // field was overwritten.
        Edit(whole_shop::kPages)->setText("7");
        bool restored = false;
        // Restore reports its end through the callback, which writes to a local captured by
        // reference. The wait below therefore has to finish before the test goes on.
        QVERIFY(runs.Restore(*kept, [&] { restored = true; }));
        QTRY_VERIFY(restored);
        QCOMPARE(window->Bridge().Control<QTabWidget>(main_window::kTabs)->currentWidget()->objectName(),
                 QString("页_全店采集"));
        // The run goes on with the settings it was started with.
        QCOMPARE(Edit(whole_shop::kPages)->text(), QString("2"));
        QCOMPARE(Edit(whole_shop::kPriceHigh)->text(), QString("500"));
        QCOMPARE(Edit(whole_shop::kSalesLow)->text(), QString("1"));
        QCOMPARE(List(ShopTasks::kName).RowCount(), 3);
        QCOMPARE(List(ShopTasks::kName).Cell(0, ShopTasks::kStatus), std::string("采集完成"));
        QCOMPARE(List(ShopTasks::kName).Cell(0, ShopTasks::kKept), std::string("2"));
        QCOMPARE(List(ShopTasks::kName).Cell(1, ShopTasks::kStatus), std::string("采集中"));
        // The half-collected shop is collected again from its first page: its rows would repeat.
        QCOMPARE(List(ShopResults::kName).Rows(),
                 (Rows{ResultRow("1", "甲", shops[0].userId), ResultRow("2", "乙", shops[0].userId)}));

        // Forgets earlier requests, so the set built below holds only what the resumed run asks
        // for.
        Sim().ClearRequests();
        // The restored run goes on with its rows, without asking to clear them.
        QTest::mouseClick(Button(whole_shop::kStart), Qt::LeftButton);
        QTRY_COMPARE(List(ShopTasks::kName).Cell(2, ShopTasks::kStatus), std::string("采集完成"));
        // The last message is still the restore offer from before, which shows that the click
        // raised no question of its own.
        QCOMPARE(MessageBox::LastText(), QString("上次采集未完成，是否恢复？"));
        QTRY_VERIFY(!runs.IsRecording("shop"));
        runs.Settle();
        std::set<std::string> asked;
        // A set, because one shop can take several page requests. What matters is which shops were
        // asked for: the finished shops[0] must be missing.
        for (const sim::SimRequest& request : Sim().Requests()) {
            if (request.path.find("shelf") != std::string::npos) asked.insert(request.QueryParam("userId"));
        }
        QCOMPARE(asked, (std::set<std::string>{shops[1].userId, shops[2].userId}));
        QCOMPARE(List(ShopTasks::kName).Cell(1, ShopTasks::kStatus), std::string("采集完成"));
        // Row 1 still holds the restored title, so the new rows went in after the old ones instead
        // of replacing them.
        QCOMPARE(List(ShopResults::kName).Cell(1, ShopResults::kTitle), std::string("乙"));

        // The run went on in the same session, which now ends clean and holds the lists.
        auto journal = OpenJournal();
        QVERIFY(journal);
        QCOMPARE(journal->Sessions().size(), std::size_t(1));
        const JournalSession session = *journal->Session(id);
        QVERIFY(session.clean);
        for (const std::string_view list : {ShopTasks::kName, ShopResults::kName}) {
            QCOMPARE(JournalRows(*journal, id, list, List(list).Columns().size()), List(list).Rows());
        }
        QVERIFY(!runs.UnfinishedSession().has_value());
    }

    // A run killed after the first page of a shop: the restore shows that page's rows with the
    // counters the journal holds, and the start goes on from page 2 without asking to clear.
    void aShopCutShortIsRestoredWithItsRowsAndGoesOnFromItsNextPage() {
        const auto& shops = platform->Goods().Shops();
        // At 50 products a page, 101 to 150 products fill exactly three pages, so two are left
        // after the one the session already holds.
        const auto shop = std::find_if(shops.begin(), shops.end(), [](const sim::Shop& s) {
            return s.productCount > 100 && s.productCount <= 150;
        });
        QVERIFY(shop != shops.end());
        long long id = 0;
        {
            auto journal = OpenJournal();
            QVERIFY(journal);
            std::string error;
            id = journal->BeginSession("shop", "pages=0 price=0:999999 sales=0:999999", ShopTasks::kName,
                                       ShopResults::kName, &error);
            QVERIFY2(id != 0, error.c_str());
            JournalBatch batch;
            // Unlike a bare 采集中, this status records that page 1 is complete. That lets the
            // restore keep the shop's rows and the run start at page 2.
            auto half = ShopRow(shop->userId, PagesDoneStatus(1));
            half[0] = "1";
            // The counters have to agree with each other and with the results: 50 seen are 47
            // rejected and 3 kept, and three result rows are written below.
            half[ShopTasks::kSeen] = "50";
            half[ShopTasks::kRejected] = "47";
            half[ShopTasks::kKept] = "3";
            batch.Put(ShopTasks::kName, 0, -1, half);
            for (int row = 0; row < 3; ++row)
                batch.Put(ShopResults::kName, row, 0, ResultRow(std::to_string(row + 1), "甲", shop->userId));
            QVERIFY2(journal->Commit(id, batch, &error), error.c_str());
        }
        bool restored = false;
        QVERIFY(
            window->ResultsJournal().Restore(*window->ResultsJournal().UnfinishedSession(), [&] { restored = true; }));
        QTRY_VERIFY(restored);
        QCOMPARE(List(ShopResults::kName).RowCount(), 3);
        QCOMPARE(List(ShopTasks::kName).Cell(0, ShopTasks::kSeen), std::string("50"));
        QCOMPARE(List(ShopTasks::kName).Cell(0, ShopTasks::kKept), std::string("3"));

        Sim().ClearRequests();
        // No answer is queued, since resuming is expected to ask nothing. The check on LastText
        // below confirms that the question about clearing didn't appear.
        MessageBox::SetNextAnswers({});
        QTest::mouseClick(Button(whole_shop::kStart), Qt::LeftButton);
        QTRY_COMPARE(List(ShopTasks::kName).Cell(0, ShopTasks::kStatus), std::string("采集完成"));
        QTRY_VERIFY(Idle(whole_shop::kStart));
        QVERIFY(MessageBox::LastText() != QString("是否清空当前内容?"));
        std::vector<std::string> pages;
        for (const sim::SimRequest& request : Sim().Requests()) {
            if (request.path.find("shelf") != std::string::npos) pages.push_back(request.QueryParam("page"));
        }
        // A vector keeps order and repeats, so a page fetched twice would fail. Page 1 is not
        // asked for again, and page 4, which lies past the last product, is still requested before
        // the shop counts as done.
        QCOMPARE(pages, (std::vector<std::string>{"2", "3", "4"}));
        // Every product once: the restored page and the two after it, all inside the ranges.
        QCOMPARE(List(ShopResults::kName).RowCount(), 3 + shop->productCount - 50);
        QCOMPARE(List(ShopTasks::kName).Cell(0, ShopTasks::kSeen), std::to_string(shop->productCount));
        QCOMPARE(List(ShopTasks::kName).Cell(0, ShopTasks::kKept), std::to_string(List(ShopResults::kName).RowCount()));
    }

    // A run killed after the first page of a keyword: the restore shows that page's rows and the
    // finished keyword's with the counts the journal holds, and the start goes on from the page's
    // cursor, leaving the finished keyword alone.
    void aKeywordCutShortIsRestoredWithItsRowsAndGoesOnFromItsCursor() {
        using PoolTasks = selection_pool::TaskList;
        using PoolResults = selection_pool::ResultList;
        // Only the title and the keyword are filled in.
        const auto poolRow = [](const std::string& title, const std::string& keyword) {
            std::vector<std::string> row(PoolResults::kCount);
            row[PoolResults::kTitle] = title;
            row[PoolResults::kKeyword] = keyword;
            return row;
        };
        long long id = 0;
        {
            auto journal = OpenJournal();
            QVERIFY(journal);
            std::string error;
            id = journal->BeginSession("pool", "pages=3 sort=综合 price=0:0 rate=0:0 sales-stop=0", PoolTasks::kName,
                                       PoolResults::kName, &error);
            QVERIFY2(id != 0, error.c_str());
            JournalBatch batch;
            batch.Put(PoolTasks::kName, 0, -1, {"1", "袜子", "采集完成", "2"});
            // The second argument is the cursor the next page starts from. It comes back as
            // pcursor 20 in the first request of the resumed run.
            batch.Put(PoolTasks::kName, 1, -1, {"2", "口红", PagesDoneStatus(1, 20), "20"});
            batch.Put(PoolResults::kName, 0, 0, poolRow("甲", "袜子"));
            batch.Put(PoolResults::kName, 1, 0, poolRow("乙", "袜子"));
            // Twenty rows at indexes 2 to 21, tied to task 1, to match the total of 20 in its task
            // row. With the two rows of 袜子 the restored list holds 22.
            for (int row = 0; row < 20; ++row) batch.Put(PoolResults::kName, 2 + row, 1, poolRow("丙", "口红"));
            QVERIFY2(journal->Commit(id, batch, &error), error.c_str());
        }
        bool restored = false;
        QVERIFY(
            window->ResultsJournal().Restore(*window->ResultsJournal().UnfinishedSession(), [&] { restored = true; }));
        QTRY_VERIFY(restored);
        QCOMPARE(List(PoolResults::kName).RowCount(), 22);
        QCOMPARE(List(PoolTasks::kName).Cell(0, PoolTasks::kTotal), std::string("2"));
        QCOMPARE(List(PoolTasks::kName).Cell(1, PoolTasks::kTotal), std::string("20"));

        // The stored settings carry no token, so it has to be entered again before the run can go
        // on.
        Edit(selection_pool::kToken)->setText(QString::fromStdString(platform->Creds().poolToken));
        Sim().ClearRequests();
        QTest::mouseClick(Button(selection_pool::kStart), Qt::LeftButton);
        // Compares only the beginning of the status, so text that follows kDone doesn't matter.
        QTRY_VERIFY(List(PoolTasks::kName).Cell(1, PoolTasks::kStatus).starts_with(selection_pool::kDone));
        QTRY_VERIFY(!window->ResultsJournal().IsRecording("pool"));
        std::vector<std::pair<std::string, std::string>> asked;
        for (const sim::SimRequest& request : Sim().Requests()) {
            if (request.path.find("queryItemList") != std::string::npos)
                asked.emplace_back(request.FormParam("keyWord"), request.FormParam("pcursor"));
        }
        // With pages=3 and one page done, two requests remain, at cursors 20 and 40. The finished
        // keyword 袜子 causes none.
        QCOMPARE(asked, (std::vector<std::pair<std::string, std::string>>{{"口红", "20"}, {"口红", "40"}}));
        // Pages 2 and 3 of 口红 once each, after the rows the run had; the count goes on from 20.
        const int total = std::stoi(List(PoolTasks::kName).Cell(1, PoolTasks::kTotal));
        // More than 40 means that page 2 was full and page 3 gave at least one row. With a total
        // of 60, the list holds 22 + 60 - 20 = 62 rows: 2 for 袜子 and 60 for 口红.
        QVERIFY(total > 40);
        QCOMPARE(List(PoolResults::kName).RowCount(), 22 + total - 20);
        QCOMPARE(List(PoolTasks::kName).Cell(0, PoolTasks::kTotal), std::string("2"));
        window->ResultsJournal().Settle();
        auto journal = OpenJournal();
        QVERIFY(journal);
        QCOMPARE(JournalRows(*journal, id, PoolResults::kName, PoolResults::kCount).size(),
                 static_cast<std::size_t>(List(PoolResults::kName).RowCount()));
    }

    void aJournalThatCannotBeOpenedStopsTheRunWithAMessage() {
        // A folder where the file should be: no journal can be opened there.
        std::filesystem::create_directories(Journal::DefaultPath());
        const auto& shops = platform->Goods().Shops();
        List(ShopTasks::kName).AppendRows({{"", shops[0].userId}}, true);
        Sim().ClearRequests();
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(Button(whole_shop::kStart), Qt::LeftButton);
        // Checked without waiting, because the message has to come up during the click itself,
        // before any work starts.
        QVERIFY(MessageBox::LastText().startsWith("无法打开采集记录"));
        QVERIFY(Idle(whole_shop::kStart));
        window->Task(whole_shop::kStart)->StopAll(true);  // had a run started, it has ended now
        // Delivers events still queued by such a run, so a late change to the list would be
        // visible to the checks below.
        QCoreApplication::sendPostedEvents();
        QVERIFY(Sim().Requests().empty());
        // The task's status is still empty, so the refused start left the list as it was and the
        // task can be started later.
        QCOMPARE(List(ShopTasks::kName).Cell(0, ShopTasks::kStatus), std::string());
        // The rest of the window goes on without it.
        Paste("https://" + config.shortLinkHost + "/abc");
        QTest::mouseClick(Button(share_links::kPasteLinks), Qt::LeftButton);
        QCOMPARE(List(share_links::LinkList::kName).RowCount(), 1);
    }

    void theHistoryListsExportsRestoresAndDeletes() {
        long long older = 0, newer = 0;
        {
            auto journal = OpenJournal();
            QVERIFY(journal);
            std::string error;
            older = journal->BeginSession("shop", "", ShopTasks::kName, ShopResults::kName, &error);
            JournalBatch batch;
            batch.Put(ShopTasks::kName, 0, -1, ShopRow("111", "采集完成"));
            // The title begins with an equals sign and contains a comma, two things a CSV export
            // has to carry through without losing text or splitting the cell.
            batch.Put(ShopResults::kName, 0, 0, ResultRow("1", "=标题,带逗号", "111"));
            QVERIFY(journal->Commit(older, batch, &error));
            // Only the older session is ended. The newer one stays open, so the table has both a
            // finished and an unfinished state to show.
            QVERIFY(journal->EndSession(older, true, &error));
            newer =
                journal->BeginSession("share", "", share_links::LinkList::kName, share_links::LinkList::kName, &error);
            JournalBatch links;
            links.Put(share_links::LinkList::kName, 0, -1, {"1", "https://v.example/x", ""});
            QVERIFY(journal->Commit(newer, links, &error));
        }
        HistoryDialog* dialog = window->ShowHistory();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto* table = dialog->findChild<QTableWidget*>(QString::fromUtf8(history_dialog::kSessions.data()));
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 2);
        // The newest session comes first: row 0 is the share session and row 1 the shop session.
        // The selections below rely on this order.
        QCOMPARE(table->item(0, history_dialog::kFeature)->text(), QString("分享主页链接转换ID"));
        QCOMPARE(table->item(0, history_dialog::kState)->text(), QString("未完成"));
        QCOMPARE(table->item(1, history_dialog::kFeature)->text(), QString("全店采集"));
        QCOMPARE(table->item(1, history_dialog::kState)->text(), QString("完成"));
        QCOMPARE(table->item(1, history_dialog::kRows)->text(), QString("1"));
        const auto button = [&](std::string_view name) {
            return dialog->findChild<QAbstractButton*>(
                QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        };

        // Export: the session's result list, through the window's own save dialog and CSV.
        table->selectRow(1);
        const QString file = home->filePath("历史.csv");
        FileDialog::SetNextFileName(file);
        MessageBox::SetNextAnswer(false);  // not opened
        QTest::mouseClick(button(history_dialog::kExport), Qt::LeftButton);
        // The export is written by the time the click returns. The file is in GB18030, so it is
        // read as raw bytes and converted to UTF-8 before the search.
        std::ifstream in(PathFromUtf8(file.toStdString()), std::ios::binary);
        const std::string text = Gb18030ToUtf8(std::string(std::istreambuf_iterator<char>(in), {}));
        QVERIFY2(text.find("\"=标题,带逗号\"") != std::string::npos || text.find("=标题,带逗号") != std::string::npos,
                 text.c_str());
        QVERIFY(text.find("111") != std::string::npos);

        // Delete asks first.
        MessageBox::SetNextAnswer(false);
        QTest::mouseClick(button(history_dialog::kDelete), Qt::LeftButton);
        QCOMPARE(table->rowCount(), 2);
        // Selects the shop session again, so the confirmed delete falls on it and leaves the share
        // session for the restore below.
        table->selectRow(1);
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(button(history_dialog::kDelete), Qt::LeftButton);
        QCOMPARE(table->rowCount(), 1);
        // Reads the file through a fresh handle, so the session is known to be gone from the
        // journal and not merely from the table.
        QCOMPARE(OpenJournal()->Sessions().size(), std::size_t(1));
        // The last column still reaches the table's right edge.
        QHeaderView* header = table->horizontalHeader();
        QVERIFY(header->stretchLastSection());
        // Left edge plus width of the last column must equal the visible width: a column that
        // starts at 300 and is 120 wide fits a viewport of 420.
        QCOMPARE(header->sectionViewportPosition(history_dialog::kState) + header->sectionSize(history_dialog::kState),
                 header->viewport()->width());

        // Restore over a list that holds rows asks first; "no" keeps the rows and the dialog.
        QPointer<HistoryDialog> open(dialog);
        List(share_links::LinkList::kName).AppendRows({{"", "https://v.example/kept", ""}}, true);
        table->selectRow(0);
        MessageBox::SetNextAnswer(false);
        QTest::mouseClick(button(history_dialog::kRestore), Qt::LeftButton);
        QCOMPARE(MessageBox::LastText(), QString("当前列表中已有内容，恢复将替换它们，是否继续？"));
        QVERIFY(!open.isNull());
        QCOMPARE(List(share_links::LinkList::kName).Cell(0, share_links::LinkList::kLink),
                 std::string("https://v.example/kept"));

        // Restore puts the chosen session back and closes the dialog.
        table->selectRow(0);
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(button(history_dialog::kRestore), Qt::LeftButton);
        // The dialog may be destroyed only once events have run, hence a wait instead of a direct
        // check.
        QTRY_VERIFY(open.isNull());
        QTRY_COMPARE(List(share_links::LinkList::kName).RowCount(), 1);
        // The list had one row before the restore and has one after it, so it is the link that
        // tells replaced rows from kept ones.
        QCOMPARE(List(share_links::LinkList::kName).Cell(0, share_links::LinkList::kLink),
                 std::string("https://v.example/x"));
    }
};

QTEST_MAIN(JournalWindowTest)
#include "JournalWindowTest.moc"
