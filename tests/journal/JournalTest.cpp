#include "journal/Journal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "journal/JournalFeed.h"
#include "journal/JournalWriter.h"
#include "journal/SessionReadBack.h"
#include "platform/Utf8Path.h"
#include "tests/platform/TempFolder.h"

namespace corvanta {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

class JournalTest : public TempFolderTest {
protected:
    fs::path Path() const { return folder_ / "journal.sqlite"; }
    std::unique_ptr<Journal> OpenJournal(std::string* note = nullptr) {
        std::string error;
        auto journal = Journal::Open(Path(), &error, note);
        EXPECT_TRUE(journal) << error;
        return journal;
    }
    static Rows ReadList(Journal& journal, long long session, std::string_view list) {
        Rows rows;
        journal.ReadRows(session, list, [&](const JournalRow& row) {
            rows.push_back(row.cells);
            return true;
        });
        return rows;
    }
    // A raw SQL statement on the file, as another program (or an older one) would leave it.
    void RawSql(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Utf8FromPath(Path()).c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
};

TEST(JournalCells, EncodeAndDecodeKeepEveryByte) {
    const Rows cases = {{}, {""}, {"", ""}, {"12:3", "a:b", "标题,\"引号\"\r\n"}, {std::string("\0x\0", 3), "9"}};
    for (const auto& cells : cases) {
        std::vector<std::string> back;
        ASSERT_TRUE(DecodeCells(EncodeCells(cells), back));
        EXPECT_EQ(back, cells);
    }
    std::vector<std::string> back;
    for (const char* broken : {"5:abc", "x:1", "3", "-1:"}) EXPECT_FALSE(DecodeCells(broken, back)) << broken;
}

TEST_F(JournalTest, SessionsHoldTheirRowsAndAreListedAndDeleted) {
    auto journal = OpenJournal();
    ASSERT_TRUE(journal);
    EXPECT_TRUE(test::IsOwnerOnly(Path()));

    std::string error;
    const long long first = journal->BeginSession("shop", "pages=1", "list_task", "超级列表框1", &error);
    const long long second = journal->BeginSession("share", "", "超级列表框2", "超级列表框2", &error);
    ASSERT_GT(first, 0) << error;
    ASSERT_GT(second, first);
    JournalBatch page;
    page.Put("list_task", 0, -1, {"1", "42", "", "采集完成"});
    page.Put("超级列表框1", 0, 0, {"1", "标题", "https://x/?id=1"});
    page.Put("超级列表框1", 1, 0, {"2", "title", ""});
    ASSERT_TRUE(journal->Commit(first, page, &error)) << error;
    JournalBatch task;
    task.Put("list_task", 0, -1, {"1", "42", "10", "采集完成"});
    ASSERT_TRUE(journal->Commit(first, task, &error)) << error;  // the row is replaced, not doubled
    ASSERT_TRUE(journal->EndSession(first, true, &error)) << error;

    EXPECT_EQ(ReadList(*journal, first, "list_task"), (Rows{{"1", "42", "10", "采集完成"}}));
    EXPECT_EQ(ReadList(*journal, first, "超级列表框1"), (Rows{{"1", "标题", "https://x/?id=1"}, {"2", "title", ""}}));
    const auto sessions = journal->Sessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].feature, "shop");
    EXPECT_EQ(sessions[0].tasks, 1);
    EXPECT_EQ(sessions[0].rows, 2);
    EXPECT_TRUE(sessions[0].clean);
    EXPECT_FALSE(sessions[0].ended.empty());
    EXPECT_FALSE(sessions[1].clean);
    EXPECT_TRUE(sessions[1].ended.empty());

    // Declining to restore a session holds until the session goes on again.
    ASSERT_TRUE(journal->DeclineRestore(second, &error)) << error;
    EXPECT_TRUE(journal->Session(second)->restoreDeclined);
    EXPECT_FALSE(journal->Session(first)->restoreDeclined);
    ASSERT_TRUE(journal->ReopenSession(second, &error)) << error;
    EXPECT_FALSE(journal->Session(second)->restoreDeclined);

    ASSERT_TRUE(journal->DeleteSession(first, &error)) << error;
    EXPECT_FALSE(journal->Session(first));
    EXPECT_TRUE(ReadList(*journal, first, "超级列表框1").empty());
    EXPECT_TRUE(journal->Session(second));
}

// A run that goes on with a session gets every task row in its place and only the result rows
// of the tasks its collector keeps: a row of a task collected anew, or of no known task, would
// stand twice.
TEST_F(JournalTest, ReadingASessionBackKeepsTheResultRowsOfKeptTasks) {
    auto journal = OpenJournal();
    ASSERT_TRUE(journal);
    std::string error;
    const long long id = journal->BeginSession("shop", "", "tasks", "results", &error);
    ASSERT_GT(id, 0) << error;
    JournalBatch batch;
    batch.Put("tasks", 0, -1, {"1", "a", "done"});
    batch.Put("tasks", 2, -1, {"3", "c", "half"});  // row 1 never reached the journal
    const int resultTasks[] = {0, 2, 1, -1, 7, 0, 2};
    for (int row = 0; row < 7; ++row) batch.Put("results", row, resultTasks[row], {"r" + std::to_string(row)});
    ASSERT_TRUE(journal->Commit(id, batch, &error)) << error;
    const JournalSession session = *journal->Session(id);
    const Rows tasks = {{"1", "a", "done"}, {}, {"3", "c", "half"}};
    const auto keptTask = [](const std::vector<std::string>& task) { return task.size() > 2 && !task[2].empty(); };

    const struct {
        const char* name;
        std::function<bool(const std::vector<std::string>&)> keeps;
        std::size_t batchRows;
        std::vector<Rows> batches;
        std::vector<int> tasks;
    } cases[] = {
        {"kept tasks", keptTask, 100, {{{"r0"}, {"r1"}, {"r5"}, {"r6"}}}, {0, 2, 0, 2}},
        {"in batches", keptTask, 2, {{{"r0"}, {"r1"}}, {{"r5"}, {"r6"}}}, {0, 2, 0, 2}},
        {"every row", {}, 100, {{{"r0"}, {"r1"}, {"r2"}, {"r3"}, {"r4"}, {"r5"}, {"r6"}}}, {0, 2, 1, -1, 7, 0, 2}},
        {"none kept", [](const std::vector<std::string>&) { return false; }, 100, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rows> batches;
        std::vector<int> rowTasks;
        SessionReadBack how;
        how.keeps = c.keeps;
        how.batchRows = c.batchRows;
        how.results = [&](Rows rows, std::vector<int> of) {
            batches.push_back(std::move(rows));
            rowTasks.insert(rowTasks.end(), of.begin(), of.end());
            return true;
        };
        Rows read;
        EXPECT_TRUE(ReadSessionBack(*journal, session, how, read));
        EXPECT_EQ(read, tasks);
        EXPECT_EQ(batches, c.batches);
        EXPECT_EQ(rowTasks, c.tasks);
    }

    // A taker that refuses a batch, or a stop, ends the reading short.
    SessionReadBack refusing;
    refusing.batchRows = 2;
    int handed = 0;
    refusing.results = [&](Rows, std::vector<int>) { return ++handed < 2; };
    Rows read;
    EXPECT_FALSE(ReadSessionBack(*journal, session, refusing, read));
    EXPECT_EQ(handed, 2);
    const std::atomic<bool> stopped{true};
    SessionReadBack stopping;
    stopping.stop = &stopped;
    stopping.results = [&](Rows, std::vector<int>) {
        ADD_FAILURE() << "result rows read after the stop";
        return true;
    };
    read.clear();
    EXPECT_FALSE(ReadSessionBack(*journal, session, stopping, read));
    EXPECT_LE(read.size(), 1u);

    // A collector whose results fill its task list has no result rows apart to read.
    const long long same = journal->BeginSession("share", "", "links", "links", &error);
    JournalBatch links;
    links.Put("links", 0, -1, {"1", "https://v.example/x", "42"});
    ASSERT_TRUE(journal->Commit(same, links, &error)) << error;
    SessionReadBack none;
    none.results = [&](Rows, std::vector<int>) {
        ADD_FAILURE() << "the task list read as results";
        return true;
    };
    read.clear();
    EXPECT_TRUE(ReadSessionBack(*journal, *journal->Session(same), none, read));
    EXPECT_EQ(read, (Rows{{"1", "https://v.example/x", "42"}}));
}

TEST_F(JournalTest, VersionsNewerAreRefusedOlderAreBroughtUpToDate) {
    // A file of a newer program: refused, and left exactly as it was.
    RawSql("CREATE TABLE future(x); PRAGMA user_version = " + std::to_string(Journal::kVersion + 1));
    const std::string before = [&] {
        std::ifstream in(Path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    std::string error;
    EXPECT_FALSE(Journal::Open(Path(), &error));
    EXPECT_NE(error.find("newer version"), std::string::npos) << error;
    {
        std::ifstream in(Path(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    }

    // A file of version 0 (an SQLite file without the journal's tables) is migrated in place.
    fs::remove(Path());
    RawSql("CREATE TABLE kept(x); INSERT INTO kept VALUES(7)");
    auto journal = OpenJournal();
    ASSERT_TRUE(journal);
    EXPECT_GT(journal->BeginSession("pool", "", "a", "b", &error), 0) << error;
    journal.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Utf8FromPath(Path()).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT (SELECT x FROM kept), (SELECT count(*) FROM sessions)", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 7);
    EXPECT_EQ(sqlite3_column_int(stmt, 1), 1);
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    // A journal of the first version keeps its sessions and rows.
    fs::remove(Path());
    RawSql(
        "CREATE TABLE sessions(id INTEGER PRIMARY KEY AUTOINCREMENT, started TEXT NOT NULL, ended TEXT,"
        " clean INTEGER NOT NULL DEFAULT 0, feature TEXT NOT NULL, settings TEXT NOT NULL,"
        " task_list TEXT NOT NULL, result_list TEXT NOT NULL);"
        "CREATE TABLE rows(session INTEGER NOT NULL, list TEXT NOT NULL, row INTEGER NOT NULL,"
        " task INTEGER NOT NULL, cells BLOB NOT NULL, PRIMARY KEY(session, list, row)) WITHOUT ROWID;"
        "INSERT INTO sessions VALUES(4, '2026-12-01 08:00:00', NULL, 0, 'shop', 'pages=1', 'a', 'b');"
        "INSERT INTO rows VALUES(4, 'b', 0, -1, '1:x');"
        "PRAGMA user_version = 1");
    journal = OpenJournal();
    ASSERT_TRUE(journal);
    const std::optional<JournalSession> kept = journal->Session(4);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->started, "2026-12-01 08:00:00");
    EXPECT_EQ(kept->rows, 1);
    EXPECT_FALSE(kept->restoreDeclined);
    EXPECT_EQ(ReadList(*journal, 4, "b"), (Rows{{"x"}}));
}

TEST_F(JournalTest, ProgramsOpeningANewJournalTogetherAllGetIt) {
    // Two windows (or a window and the command line) started at once create the same file.
    for (int round = 0; round < 20; ++round) {
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(Path()).concat(suffix));
        std::vector<std::string> errors(4);
        std::vector<std::thread> openers;
        for (std::string& error : errors) {
            openers.emplace_back([&] {
                if (!Journal::Open(Path(), &error) && error.empty()) error = "failed";
            });
        }
        for (std::thread& opener : openers) opener.join();
        for (const std::string& error : errors) ASSERT_EQ(error, "") << "round " << round;
    }
}

#ifndef _WIN32
// Whether a process other than this one sees a lock on the file (record locks of the same
// process never conflict with each other, so the question goes to a child).
bool OthersSeeALock(const fs::path& path) {
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;  // from 0 to the end of every offset: SQLite locks bytes past 1 GiB
        const bool locked = fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        _exit(locked ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A second open in a process that has the journal open must keep the first connection's locks.
// Closing any descriptor of the file drops them all (record locks belong to the process), and
// another program may then check the journal's write-ahead log into the file and remove it
// under the open connection: the file ends up damaged.
TEST_F(JournalTest, OpeningAgainKeepsTheLocksOfTheOpenConnection) {
    auto first = OpenJournal();
    ASSERT_TRUE(first);
    ASSERT_FALSE(first->Sessions().size());  // a read: the connection now holds its shared lock
    ASSERT_TRUE(OthersSeeALock(Path()));
    auto second = OpenJournal();
    ASSERT_TRUE(second);
    second.reset();
    EXPECT_TRUE(OthersSeeALock(Path()));
}
#endif

TEST_F(JournalTest, ADamagedFileIsSetAsideNeverEmptied) {
    const std::string garbage = "this is no database, but somebody's data\n";
    std::ofstream(Path(), std::ios::binary) << garbage;
    std::string note;
    auto journal = OpenJournal(&note);
    ASSERT_TRUE(journal);
    EXPECT_NE(note.find("renamed"), std::string::npos) << note;
    EXPECT_TRUE(journal->Sessions().empty());
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        if (entry.path().filename().string().starts_with("journal.sqlite.corrupt-")) {
            ++aside;
            std::ifstream in(entry.path(), std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
        }
    }
    EXPECT_EQ(aside, 1);
}

// The feed commits a page with the task row written after it, and a task when its status is
// final; a page whose counters were not yet written is not in the journal.
TEST_F(JournalTest, FeedCommitsWholePagesWithTheirTaskRow) {
    auto journal = OpenJournal();
    ASSERT_TRUE(journal);
    std::string error;
    const long long session = journal->BeginSession("shop", "", "tasks", "results", &error);
    {
        JournalWriter writer(*journal, session);
        JournalFeed feed(writer, {"tasks", "results", 3, [](std::string_view text) { return text == "采集完成"; }});
        feed.RowAppended("tasks", 0, {"1", "A"});
        feed.RowAppended("tasks", 1, {"2", "B"});
        feed.CellSet("tasks", 0, 3, "采集中");
        feed.RowAppended("results", 0, {"1", "a1"});
        feed.RowAppended("results", 1, {"2", "a2"});
        feed.CellSet("tasks", 0, 4, "2");  // page 1 ends
        feed.CellSet("tasks", 0, 3, "采集完成");
        feed.CellSet("tasks", 1, 3, "采集中");
        feed.RowAppended("results", 2, {"3", "b1"});  // no counters yet: still pending
        writer.Close();
    }
    EXPECT_EQ(ReadList(*journal, session, "tasks"), (Rows{{"1", "A", "", "采集完成", "2"}, {"2", "B"}}));
    EXPECT_EQ(ReadList(*journal, session, "results"), (Rows{{"1", "a1"}, {"2", "a2"}}));
}

}  // namespace
}  // namespace corvanta
