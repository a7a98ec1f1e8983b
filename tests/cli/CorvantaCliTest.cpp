// The command-line program end to end: a simulator runs in this test process, a deployment
// file points the program at it, and the program runs as a child process.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>

#include "collect/WholeShopControls.h"
#include "journal/Journal.h"
#include "net/DeploymentSettings.h"
#include "platform/TextCodec.h"
#include "secrets/FileSecretStore.h"
#include "sim/demo/DemoPlatform.h"
#include "sim/platform/Catalog.h"
#include "sim/platform/Simulator.h"
#include "store/StoreSession.h"
#include "tests/tools/WorkbookReader.h"

namespace corvanta::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CorvantaCliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sim_ = new sim::Simulator();
        std::string error;
        ASSERT_TRUE(sim_->Start(&error)) << error;
        dir_ = new fs::path(fs::temp_directory_path() / ("corvanta-cli-test-" + std::to_string(::getpid())));
        fs::create_directories(*dir_);
        DeploymentSettings deployment = SimulatedDeployment(*sim_);
        deployment.shelfPagePauseMs = 0;
        deployment.analysisPauseMs = 0;
        ASSERT_TRUE(SaveDeploymentSettings(deployment, *dir_ / "deployment.ini", &error)) << error;
        std::ofstream(*dir_ / "token.txt") << sim_->Creds().poolToken << "\n";
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
        delete sim_;
    }
    void SetUp() override {
        sim_->Server().ClearFaults();
        sim_->Server().ClearRequests();
    }

    // Runs corvanta with `arguments` (already shell-quoted where needed) and `input` on stdin.
    static Outcome Run(const std::string& arguments, const std::string& input = {}) {
        const int status = std::system(CommandFor(arguments, input).c_str());
        return {WEXITSTATUS(status), ReadFile(*dir_ / "stdout.txt"), ReadFile(*dir_ / "stderr.txt")};
    }
    // The same in the background, for a test that signals it or changes its files meanwhile.
    static pid_t Start(const std::string& arguments, const std::string& input = {}) {
        const std::string command = "exec env " + CommandFor(arguments, input);
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }
    static Outcome Wait(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFile(*dir_ / "stdout.txt"),
                ReadFile(*dir_ / "stderr.txt")};
    }
    static std::string CommandFor(const std::string& arguments, const std::string& input) {
        const fs::path in = *dir_ / "stdin.txt", out = *dir_ / "stdout.txt", err = *dir_ / "stderr.txt";
        std::ofstream(in, std::ios::binary) << input;
        return "CORVANTA_SECRETS_FILE='" + (*dir_ / "secrets.txt").string() + "' XDG_DATA_HOME='" +
               (*dir_ / "data").string() + "' '" + CORVANTA_CLI + "' --settings '" +
               (*dir_ / "deployment.ini").string() + "' " + arguments + " <'" + in.string() + "' >'" + out.string() +
               "' 2>'" + err.string() + "'";
    }
    static fs::path Dir() { return *dir_; }
    static sim::Simulator& Sim() { return *sim_; }

private:
    static inline sim::Simulator* sim_ = nullptr;
    static inline fs::path* dir_ = nullptr;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(CorvantaCliTest, ShopWritesTheExportCsvToAFile) {
    const auto& shops = Sim().Goods().Shops();
    const fs::path csv = Dir() / "shops.csv";
    const Outcome outcome =
        Run("shop --pages 1 --quiet --output '" + csv.string() + "'", shops[0].userId + "\n" + shops[1].userId + "\n");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::string text = Gb18030ToUtf8(ReadFile(csv));
    EXPECT_EQ(text.rfind("序号,标题,链接,销量,价格,用户ID,图片\r\n", 0), 0u);
    EXPECT_GT(Lines(text).size(), 2u);
    EXPECT_FALSE(text.ends_with("\n"));  // the export's form: no line break after the last row
}

TEST_F(CorvantaCliTest, WorkbooksByFormatOrByName) {
    const std::string shop = Sim().Goods().Shops()[0].userId + "\n";
    const fs::path named = Dir() / "shops.xlsx";
    const fs::path chosen = Dir() / "shops.data";
    ASSERT_EQ(Run("shop --pages 1 --quiet --output '" + named.string() + "'", shop).exitCode, 0);
    ASSERT_EQ(Run("shop --pages 1 --quiet --format xlsx --output '" + chosen.string() + "'", shop).exitCode, 0);
    // Standard output cannot take a workbook, whichever way it is named.
    for (const char* arguments : {"shop --quiet --format xlsx", "shop --quiet --format xlsx --output -"}) {
        const Outcome outcome = Run(arguments, shop);
        EXPECT_EQ(outcome.exitCode, 2) << arguments;
        EXPECT_NE(outcome.err.find("standard output"), std::string::npos) << outcome.err;
    }
    EXPECT_EQ(ReadFile(chosen).substr(0, 2), "PK");  // the reader goes by the name, so only the .xlsx is read
    READ_WORKBOOK_OR_RETURN(book, named);
    const auto& rows = book["sheets"][0]["rows"];
    ASSERT_GT(rows.size(), 1u);
    EXPECT_EQ(rows[0][1]["value"], "标题");
    EXPECT_EQ(rows[1][0]["type"], "number");  // 序号
    EXPECT_EQ(rows[1][1]["type"], "text");
    EXPECT_EQ(rows[1][2]["link"], rows[1][2]["value"]);  // the product link
    EXPECT_EQ(book["sheets"][0]["freeze"], "A2");
}

TEST_F(CorvantaCliTest, PoolTakesTheTokenFromAFileAndWritesJsonLines) {
    const Outcome outcome =
        Run("pool --pages 1 --format jsonl --quiet --token-file '" + (Dir() / "token.txt").string() + "'", "口红\n");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const auto lines = Lines(outcome.out);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0].rfind(R"({"no":"1","title":)", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(R"("keyword":"口红"})"), std::string::npos);
    // The token file is kept like the settings' secrets file: its owner's alone.
    EXPECT_EQ(fs::status(Dir() / "token.txt").permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    EXPECT_EQ(outcome.err.find(Sim().Creds().poolToken), std::string::npos);
}

TEST_F(CorvantaCliTest, ShareAndAnalyseReadStandardInput) {
    const auto& link = Sim().ShortLinks().front();
    Outcome outcome =
        Run("share --quiet --utf8", "看看 https://" + Sim().Hosts().shortLink + "/" + link.code + " 吧\n");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("," + link.userId), std::string::npos) << outcome.out;

    const auto product = Sim().Goods().ProductOf(Sim().Goods().Shops()[0], 0);
    outcome = Run("analyse --quiet --utf8", "https://x/detail?id=" + std::to_string(product->itemId) + "\n");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(Lines(outcome.out).size(), 2u);
}

TEST_F(CorvantaCliTest, FailuresGiveAnErrorStatusAndAreListed) {
    const std::string shop = Sim().Goods().Shops()[0].userId;
    const auto product = Sim().Goods().ProductOf(Sim().Goods().Shops()[0], 0);
    const sim::HostNames& hosts = Sim().Hosts();
    const std::string token = "--token-file '" + (Dir() / "token.txt").string() + "'";
    struct Case {
        std::string arguments, input, host, failure;
    };
    const std::vector<Case> cases = {
        {"shop", shop + "\n", hosts.miniProgram, "failed: " + shop + ": 采集失败"},
        {"pool " + token, "口红\n", hosts.app, "failed: 口红: 采集失败"},
        {"share", "https://" + hosts.shortLink + "/" + Sim().ShortLinks().front().code + "\n", hosts.shortLink,
         ": 未取得ID"},
        {"analyse", "https://x/detail?id=" + std::to_string(product->itemId) + "\n", hosts.miniProgram, ": 分析失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Sim().Server().AddFault({.kind = sim::FaultKind::ServerError, .host = c.host});
        const Outcome outcome = Run(c.arguments + " --quiet --retry-pause-ms 1 --utf8", c.input);
        Sim().Server().ClearFaults();
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_NE(outcome.err.find(c.failure), std::string::npos) << outcome.err;
        EXPECT_FALSE(outcome.out.empty());  // the results so far are written all the same
    }
}

TEST_F(CorvantaCliTest, HelpAndUsageErrors) {
    for (const char* command : {"shop", "pool", "share", "analyse", "sim"}) {
        const Outcome outcome = Run(std::string(command) + " --help");
        EXPECT_EQ(outcome.exitCode, 0) << command;
        EXPECT_NE(outcome.out.find("usage: corvanta"), std::string::npos) << command;
    }
    EXPECT_EQ(Run("shop --bogus").exitCode, 2);
    EXPECT_EQ(Run("pool --token secret").exitCode, 2);  // a token never comes from the command line
    EXPECT_EQ(Run("nosuch").exitCode, 2);
}

// The temporary files of `target` (AtomicFile names them after it).
std::vector<fs::path> TemporariesOf(const fs::path& target) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
        if (entry.path().filename().string().starts_with("." + target.filename().string() + ".tmp-"))
            found.push_back(entry.path());
    }
    return found;
}

// Waits until rows of a running export reach its temporary file.
bool RowsOnDisk(const fs::path& target) {
    for (int i = 0; i < 200; ++i) {
        for (const fs::path& temporary : TemporariesOf(target)) {
            if (Lines(ReadFile(temporary)).size() >= 2) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A shop with several shelf pages, for runs that last while a test acts on them.
std::string LargeShop(sim::Simulator& sim) {
    for (const auto& shop : sim.Goods().Shops()) {
        if (shop.productCount >= 4 * sim::kShelfPageSize) return shop.userId;
    }
    return {};
}

TEST_F(CorvantaCliTest, OutputPathKinds) {
    const std::string shop = Sim().Goods().Shops()[0].userId + "\n";
    const fs::path out = Dir() / "kinds";
    fs::create_directories(out / "locked");
    std::ofstream(out / "real.csv") << "old";
    fs::create_symlink("real.csv", out / "link.csv");
    ASSERT_EQ(mkfifo((out / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(chmod((out / "locked").c_str(), 0500), 0);
    const std::string title = "序号,标题,链接,销量,价格,用户ID,图片";
    struct Case {
        std::string path;
        std::string error;  // empty: written
    };
    const std::vector<Case> cases = {
        {(out / "new.csv").string(), ""},
        {(out / "link.csv").string(), ""},
        {"/dev/null", ""},
        {"-", ""},
        {(out / "fifo").string(), ""},
        {(out / "missing" / "x.csv").string(), "No such file or directory"},
        {(out / "locked" / "x.csv").string(), "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.error == "Permission denied" && geteuid() == 0) {
            std::cout << "skipped the read-only folder: root may write into any folder\n";
            continue;
        }
        Sim().Server().ClearRequests();
        std::string fromFifo;
        std::thread reader;
        if (c.path.ends_with("fifo")) {
            reader = std::thread([&] { fromFifo = ReadFile(c.path); });
        }
        const Outcome outcome = Run("shop --pages 1 --quiet --utf8 --output '" + c.path + "'", shop);
        if (reader.joinable()) reader.join();
        if (!c.error.empty()) {
            EXPECT_EQ(outcome.exitCode, 1);
            EXPECT_NE(outcome.err.find(c.error), std::string::npos) << outcome.err;
            EXPECT_TRUE(Sim().Server().Requests().empty());  // failed before the first request
            continue;
        }
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        std::string written = c.path == "-" ? outcome.out : c.path.ends_with("fifo") ? fromFifo : ReadFile(c.path);
        if (c.path != "/dev/null") {
            EXPECT_EQ(written.rfind(title, 0), 0u) << written.substr(0, 100);
        }
    }
    struct stat device {};
    ASSERT_EQ(stat("/dev/null", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
    EXPECT_TRUE(fs::is_symlink(out / "link.csv"));
    EXPECT_EQ(ReadFile(out / "real.csv").rfind(title, 0), 0u);
    EXPECT_EQ(fs::status(out / "fifo").type(), fs::file_type::fifo);
    EXPECT_TRUE(TemporariesOf(out / "new.csv").empty());
}

// Rows reach the disk while the run goes on. A stop signal ends the run with the rows so far in
// the file; a second one ends the program at once and leaves the file as it was.
TEST_F(CorvantaCliTest, StopSignalsKeepTheRowsOrLeaveTheOldFile) {
    const std::string shop = LargeShop(Sim());
    ASSERT_FALSE(shop.empty());
    const fs::path target = Dir() / "signalled.csv";
    const std::string arguments = "shop --pages 0 --pause-ms 300 --quiet --utf8 --output '" + target.string() + "'";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        std::ofstream(target) << "old";
        const pid_t run = Start(arguments, shop + "\n");
        ASSERT_TRUE(RowsOnDisk(target)) << Wait(run).err;
        kill(run, signal);
        const Outcome outcome = Wait(run);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_NE(outcome.err.find("stopped"), std::string::npos) << outcome.err;
        EXPECT_GT(Lines(ReadFile(target)).size(), 1u);
        EXPECT_TRUE(TemporariesOf(target).empty());
    }

    std::ofstream(target) << "old";
    const pid_t run = Start(arguments, shop + "\n");
    ASSERT_TRUE(RowsOnDisk(target));
    // Held still while both signals arrive, so that the run cannot finish between them.
    kill(run, SIGSTOP);
    kill(run, SIGINT);
    kill(run, SIGTERM);
    kill(run, SIGCONT);
    const Outcome outcome = Wait(run);
    EXPECT_EQ(outcome.exitCode, 128 + SIGTERM);
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_TRUE(TemporariesOf(target).empty());
}

TEST_F(CorvantaCliTest, RowsGoToTheDataFolderWhenTheFinalRenameFails) {
    const std::string shop = LargeShop(Sim());
    const fs::path target = Dir() / "taken.csv";
    const pid_t run =
        Start("shop --pages 3 --pause-ms 300 --quiet --utf8 --output '" + target.string() + "'", shop + "\n");
    ASSERT_TRUE(RowsOnDisk(target));
    fs::create_directory(target);  // the rename at the end cannot replace a folder
    const Outcome outcome = Wait(run);
    EXPECT_EQ(outcome.exitCode, 1);
    const std::string marker = "the rows were saved in ";
    const auto at = outcome.err.find(marker);
    ASSERT_NE(at, std::string::npos) << outcome.err;
    const fs::path rescued = outcome.err.substr(at + marker.size(), outcome.err.find('\n', at) - at - marker.size());
    EXPECT_EQ(rescued.parent_path(), Dir() / "data" / "corvanta" / "rescued");
    EXPECT_NE(outcome.err.find(shop + ": 采集完成"), std::string::npos) << outcome.err;
    EXPECT_TRUE(TemporariesOf(target).empty());
    // Every row is there, as a run that could write its file writes it.
    fs::remove(target);
    ASSERT_EQ(Run("shop --pages 3 --quiet --utf8 --output '" + target.string() + "'", shop + "\n").exitCode, 0);
    EXPECT_EQ(ReadFile(rescued), ReadFile(target));
}

TEST_F(CorvantaCliTest, BadNumbersStrayWordsAndInputFilesAreUsageErrors) {
    const std::string token = " --token-file '" + (Dir() / "token.txt").string() + "'";
    struct Case {
        std::string arguments, named;
    };
    const std::vector<Case> cases = {
        {"shop ids.txt --output x.csv", "'ids.txt'"},
        {"shop --pages abc", "--pages"},
        {"shop --pages -1", "--pages"},
        {"pool --pages 0" + token, "--pages"},
        {"shop --retry-pause-ms 4294967296", "--retry-pause-ms"},
        {"analyse --pause-ms 1e3", "--pause-ms"},
        {"shop --price 9:1", "--price"},
        {"pool --rate 1.5:2" + token, "--rate"},
        {"store flash-cancel --yes --pause-ms x", "--pause-ms"},
        {"shop --input /dev/zero", "not a regular file"},
        {"pool --token-file /dev/zero", "not a regular file"},
        {"shop --output " + (Dir() / "out.csv").string() + " --tasks " + (Dir() / "." / "out.csv").string(),
         "--output and --tasks name the same file"},
        {"shop --output " + (Dir() / "j.csv").string() + " --journal " + (Dir() / "j.csv").string(),
         "--output and --journal name the same file"},
        {"shop --input " + (Dir() / "token.txt").string() + " --tasks " + (Dir() / "token.txt").string(),
         "--tasks and --input name the same file"},
        {"shop --tasks -", "--output and --tasks name the same file"},
        {"store flash-cancel --yes --input " + (Dir() / "token.txt").string() + " --output " +
             (Dir() / "token.txt").string(),
         "--output and --input name the same file"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.arguments + " --quiet", "111\n");
        EXPECT_EQ(outcome.exitCode, 2) << c.arguments;
        EXPECT_NE(outcome.err.find(c.named), std::string::npos) << c.arguments << ": " << outcome.err;
    }
    EXPECT_TRUE(Sim().Server().Requests().empty());
}

// On a terminal the program says it waits for the inputs instead of waiting silently.
TEST_F(CorvantaCliTest, StandardInputOnATerminalIsAnnounced) {
    if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "needs script(1) for a terminal";
    std::ofstream(Dir() / "ctrl-d.txt") << '\x04';
    for (const auto& [command, what] : std::vector<std::pair<std::string, std::string>>{
             {"shop", "user IDs"}, {"share", "share links"}, {"analyse", "product links"}}) {
        const std::string line = std::string("script -qec \"'") + CORVANTA_CLI + "' --settings '" +
                                 (Dir() / "deployment.ini").string() + "' " + command + " --quiet\" /dev/null <'" +
                                 (Dir() / "ctrl-d.txt").string() + "' >'" + (Dir() / "tty.txt").string() + "'";
        EXPECT_EQ(std::system(line.c_str()), 0) << command;
        EXPECT_NE(ReadFile(Dir() / "tty.txt").find("reading " + what + " from standard input; end with Ctrl-D"),
                  std::string::npos)
            << ReadFile(Dir() / "tty.txt");
    }
}

TEST_F(CorvantaCliTest, TaskFilesInGb18030ReadLikeUtf8) {
    const std::string token = " --token-file '" + (Dir() / "token.txt").string() + "'";
    std::ofstream(Dir() / "utf8.txt", std::ios::binary) << "口红\n";
    std::ofstream(Dir() / "gb.txt", std::ios::binary) << Utf8ToGb18030("口红\n");
    const Outcome utf8 = Run("pool --quiet --format jsonl --input '" + (Dir() / "utf8.txt").string() + "'" + token);
    const Outcome gb = Run("pool --quiet --format jsonl --input '" + (Dir() / "gb.txt").string() + "'" + token);
    ASSERT_EQ(gb.exitCode, 0) << gb.err;
    EXPECT_NE(gb.out.find(R"("keyword":"口红")"), std::string::npos);
    EXPECT_EQ(gb.out, utf8.out);
}

// Each task ends with a summary line; --tasks writes the task list as the window shows it; CSV
// on standard output ends with a line break.
TEST_F(CorvantaCliTest, SummaryLinesAndTheTaskList) {
    const auto& shops = Sim().Goods().Shops();
    const std::string input = shops[0].userId + "\n" + shops[1].userId + "\n";
    const fs::path csv = Dir() / "tasks.csv", jsonl = Dir() / "tasks.jsonl";
    Outcome outcome = Run("shop --pages 1 --quiet --utf8 --tasks '" + csv.string() + "'", input);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_TRUE(outcome.out.ends_with("\r\n"));
    for (const auto& shop : {shops[0], shops[1]}) {
        const std::string count = std::to_string(std::min(shop.productCount, sim::kShelfPageSize));
        EXPECT_NE(outcome.err.find(shop.userId + ": 采集完成; 商品数 " + std::to_string(shop.productCount) +
                                   ", 采集数量 " + count + ", 符合数量 " + count + ", 过滤数量 0\n"),
                  std::string::npos)
            << outcome.err;
    }
    const auto rows = Lines(ReadFile(csv));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "序号,用户ID,商品数,执行状态,采集数量,过滤数量,符合数量\r");
    EXPECT_EQ(rows[2].rfind("2," + shops[1].userId + ",", 0), 0u);

    outcome = Run("shop --pages 1 --quiet --format jsonl --tasks '" + jsonl.string() + "'", input);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(
        Lines(ReadFile(jsonl))[0].rfind(R"({"no":"1","user_id":")" + shops[0].userId + R"(","shop_products":")" +
                                            std::to_string(shops[0].productCount) + R"(","status":"采集完成","seen":)",
                                        0),
        0u)
        << ReadFile(jsonl);
}

// Shops of several shelf pages each, as user-ID lines.
std::string SeveralLargeShops(sim::Simulator& sim, std::size_t count) {
    std::string input;
    for (const auto& shop : sim.Goods().Shops()) {
        if (count == 0) break;
        if (shop.productCount < 3 * sim::kShelfPageSize) continue;
        input += shop.userId + "\n";
        --count;
    }
    return input;
}

std::vector<std::vector<std::string>> JournalRows(Journal& journal, long long session, const std::string& list) {
    std::vector<std::vector<std::string>> rows;
    journal.ReadRows(session, list, [&](const JournalRow& row) {
        rows.push_back(row.cells);
        return true;
    });
    return rows;
}

// A run killed at any moment leaves a journal that opens and holds a prefix of the rows of an
// uninterrupted run, whole rows only; resuming it then gives exactly that run's output.
TEST_F(CorvantaCliTest, AKilledRunResumesToTheSameRows) {
    const std::string input = SeveralLargeShops(Sim(), 3);
    const fs::path reference = Dir() / "uninterrupted.csv", resumed = Dir() / "resumed.csv",
                   journalPath = Dir() / "killed.sqlite";
    const Outcome whole = Run("shop --pages 0 --quiet --utf8 --output '" + reference.string() + "'", input);
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const auto expected = Lines(ReadFile(reference));
    ASSERT_GT(expected.size(), 3 * sim::kShelfPageSize);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(journalPath.string() + suffix);
        const pid_t run = Start(
            "shop --pages 0 --pause-ms 25 --quiet --utf8 --output /dev/null --journal '" + journalPath.string() + "'",
            input);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 700)(random)));
        kill(run, SIGKILL);
        Wait(run);

        std::string error, note;
        auto journal = Journal::Open(journalPath, &error, &note);
        ASSERT_TRUE(journal) << error;
        EXPECT_TRUE(note.empty()) << note;
        const auto sessions = journal->Sessions();
        ASSERT_LE(sessions.size(), 1u);
        if (sessions.empty() || sessions[0].tasks == 0) continue;  // killed before the run began
        const auto rows = JournalRows(*journal, sessions[0].id, std::string(whole_shop::ResultList::kName));
        EXPECT_EQ(static_cast<long long>(rows.size()), sessions[0].rows);  // every stored row reads back whole
        ASSERT_LT(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].size(), 7u);
            ASSERT_EQ(rows[i][0], std::to_string(i + 1));
        }
        for (const auto& task : JournalRows(*journal, sessions[0].id, std::string(whole_shop::TaskList::kName))) {
            if (task.size() <= whole_shop::TaskList::kKept || task[whole_shop::TaskList::kStatus] != whole_shop::kDone)
                continue;
            const auto kept = std::count_if(rows.begin(), rows.end(), [&](const auto& row) {
                return row[5] == task[whole_shop::TaskList::kUserId];
            });
            EXPECT_EQ(std::to_string(kept), task[whole_shop::TaskList::kKept]);  // a finished shop is all there
        }
        journal.reset();

        const Outcome outcome = Run("shop --pages 0 --quiet --utf8 --resume --journal '" + journalPath.string() +
                                    "' --output '" + resumed.string() + "'");
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(Lines(ReadFile(resumed)), expected);
        // The journal now holds the whole run, as the window would export it.
        const Outcome exported = Run("history export --utf8 --journal '" + journalPath.string() + "'");
        EXPECT_EQ(exported.out, ReadFile(reference) + "\r\n");
        EXPECT_NE(Run("history list --journal '" + journalPath.string() + "'").out.find("\tclean\n"),
                  std::string::npos);
    }
}

TEST_F(CorvantaCliTest, HistoryListsExportsAndDeletesRuns) {
    const fs::path journal = Dir() / "history.sqlite", csv = Dir() / "history.csv";
    const std::string option = " --journal '" + journal.string() + "'";
    fs::remove(journal);
    const auto& shops = Sim().Goods().Shops();
    Outcome outcome = Run("shop --pages 1 --quiet --output '" + csv.string() + "'" + option,
                          shops[0].userId + "\n" + shops[1].userId + "\n");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    outcome = Run("share --quiet --output /dev/null" + option,
                  "https://" + Sim().Hosts().shortLink + "/" + Sim().ShortLinks().front().code + "\n");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(fs::status(journal).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    const fs::path stopped = Dir() / "stopped.csv";
    const pid_t run = Start("shop --pages 0 --pause-ms 300 --quiet --output '" + stopped.string() + "'" + option,
                            LargeShop(Sim()) + "\n");
    ASSERT_TRUE(RowsOnDisk(stopped));
    kill(run, SIGINT);
    Wait(run);

    outcome = Run("history list" + option);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const auto lines = Lines(outcome.out);
    ASSERT_EQ(lines.size(), 4u) << outcome.out;
    EXPECT_TRUE(lines[3].ends_with("\tstopped")) << lines[3];
    const std::string rows = std::to_string(std::min(shops[0].productCount, sim::kShelfPageSize) +
                                            std::min(shops[1].productCount, sim::kShelfPageSize));
    EXPECT_TRUE(lines[1].starts_with("1\t")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("\tshop\t2\t" + rows + "\tclean")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with("\tshare\t1\t1\tclean")) << lines[2];

    outcome = Run("history export --session 1" + option);  // GB18030 CSV, as the run wrote it
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, ReadFile(csv) + "\r\n");  // on standard output the CSV ends with a line break

    EXPECT_EQ(Run("history delete --session 1" + option).exitCode, 0);
    EXPECT_EQ(Lines(Run("history list" + option).out).size(), 3u);
    struct Case {
        std::string arguments;
        int exitCode;
    };
    for (const Case& c : std::vector<Case>{{"history export --session 1", 1},
                                           {"history delete", 2},
                                           {"history delete --session x", 2},
                                           {"history rename", 2}}) {
        EXPECT_EQ(Run(c.arguments + option).exitCode, c.exitCode) << c.arguments;
    }
    // Without --journal: the program's own, made in the data folder.
    EXPECT_EQ(Run("history list").exitCode, 0);
    EXPECT_EQ(fs::status(Dir() / "data" / "corvanta" / "journal.sqlite").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    // With --demo: demo mode's, where the window in demo mode records its runs.
    const fs::path demo = Dir() / "data" / "corvanta" / "demo" / "journal.sqlite";
    fs::remove_all(demo.parent_path());
    EXPECT_EQ(Lines(Run("--demo history list").out).size(), 1u);  // made, empty
    fs::copy_file(journal, demo, fs::copy_options::overwrite_existing);
    EXPECT_EQ(Lines(Run("--demo history list").out).size(), 3u);
    EXPECT_EQ(Run("history list --journal '" + (Dir() / "missing" / "j.sqlite").string() + "'").exitCode, 1);
}

// A journal that cannot serve: a newer program's file is refused before any request, a damaged
// one renamed aside, and a journal that fills the disk stops the run with one message and keeps
// what it committed.
TEST_F(CorvantaCliTest, JournalTroubleIsOneClearMessage) {
    const fs::path journal = Dir() / "trouble.sqlite";
    const std::string shop = SeveralLargeShops(Sim(), 2);
    // Pages apart, so each is committed on its own before the disk fills.
    const std::string run =
        "shop --pages 0 --pause-ms 150 --quiet --output /dev/null --journal '" + journal.string() + "'";

    fs::remove(journal);
    {
        std::string error;
        ASSERT_TRUE(Journal::Open(journal, &error)) << error;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(journal.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    Outcome outcome = Run(run, shop);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("newer version"), std::string::npos) << outcome.err;
    EXPECT_TRUE(Sim().Server().Requests().empty());

    fs::remove(journal);
    std::ofstream(journal) << "not a journal";
    outcome = Run(run, shop);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("renamed " + journal.string() + ".corrupt-"), std::string::npos) << outcome.err;

    // A file-size limit stands in for a full disk: the journal's writes fail, nothing else's
    // (the output is a device).
    for (const auto& entry : fs::directory_iterator(Dir())) {
        if (entry.path().filename().string().starts_with("trouble.sqlite")) fs::remove(entry.path());
    }
    const int status = std::system(("trap '' XFSZ; ulimit -f 256; exec env " + CommandFor(run, shop)).c_str());
    outcome = {WEXITSTATUS(status), ReadFile(Dir() / "stdout.txt"), ReadFile(Dir() / "stderr.txt")};
    EXPECT_EQ(outcome.exitCode, 1);
    const std::string message = "the journal could not be written";
    ASSERT_NE(outcome.err.find(message), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find(message), outcome.err.rfind(message));
    std::string error;
    auto kept = Journal::Open(journal, &error);
    ASSERT_TRUE(kept) << error;
    ASSERT_EQ(kept->Sessions().size(), 1u);
    const auto rows = JournalRows(*kept, kept->Sessions()[0].id, std::string(whole_shop::ResultList::kName));
    EXPECT_GT(rows.size(), 0u);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], std::to_string(i + 1));
}

// The store subcommands, with the session in a cookie file (never an argument).
class CorvantaStoreCliTest : public CorvantaCliTest {
protected:
    void SetUp() override {
        CorvantaCliTest::SetUp();
        Sim().ClearFlashSales();
        std::ofstream(Dir() / "cookie.txt") << Sim().MerchantLogin() << "\n";
    }
    static std::string Session() {
        return " --quiet --utf8 --retry-pause-ms 1 --cookie-file '" + (Dir() / "cookie.txt").string() + "'";
    }
    static std::size_t RequestsTo(const std::string& path) {
        std::size_t count = 0;
        for (const sim::SimRequest& request : Sim().Server().Requests()) count += request.path == path ? 1 : 0;
        return count;
    }
};

TEST_F(CorvantaStoreCliTest, ListsCreatesAndCancelsFlashSales) {
    Outcome outcome = Run("store products --format jsonl" + Session());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(Lines(outcome.out).size(), 120u);

    const std::string good = std::to_string(Sim().MerchantProduct(0)->itemId);
    const std::string input = good + "\n\n 1 \n";
    // Without --yes and without a terminal nothing is sent.
    outcome = Run("store flash-create --discount 95" + Session(), input);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(RequestsTo("/rest/app/tts/marketing/seckill/create"), 0u);

    outcome = Run("store flash-create --discount 95 --yes" + Session(), input);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("failed: 1: 读取商品详情失败"), std::string::npos) << outcome.err;
    const auto rows = Lines(outcome.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "序号,ID,标题,销量,30日,价格,创建时间,状态\r");
    EXPECT_NE(rows[1].find(good + ",,,,,,成功"), std::string::npos) << rows[1];
    EXPECT_EQ(Sim().FlashSales().size(), 1u);

    outcome = Run("store flash-list" + Session());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    ASSERT_EQ(Lines(outcome.out).size(), 2u);
    EXPECT_EQ(Lines(outcome.out)[1].rfind("0," + std::to_string(Sim().FlashSales()[0].mrId) + "," + good, 0), 0u);

    outcome = Run("store flash-cancel --all --yes --pause-ms 0" + Session());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("执行完成"), std::string::npos);
    EXPECT_EQ(Sim().FlashSales()[0].status, 3);
    outcome = Run("store flash-cancel --yes --pause-ms 0" + Session(), std::to_string(Sim().FlashSales()[0].mrId));
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("活动不存在或已结束"), std::string::npos) << outcome.err;
}

TEST_F(CorvantaStoreCliTest, BadSessionsAndDiscountsAreClearErrors) {
    std::ofstream(Dir() / "expired.txt") << "kuaishou.shop.b_st=gone; userId=1; KS-CSRF-Token=x";
    Outcome outcome = Run("store products --quiet --cookie-file '" + (Dir() / "expired.txt").string() + "'");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("登录已失效"), std::string::npos) << outcome.err;

    Sim().Server().ClearRequests();
    outcome = Run("store flash-list --quiet --cookie-file '" + (Dir() / "nosuch.txt").string() + "'");
    EXPECT_EQ(outcome.exitCode, 2);
    for (const char* discount : {"abc", "95%", "0", "100"}) {
        outcome = Run("store flash-create --yes --all --discount '" + std::string(discount) + "'" + Session());
        EXPECT_EQ(outcome.exitCode, 2) << discount;
        EXPECT_NE(outcome.err.find("秒杀折扣必须是1到99之间的整数"), std::string::npos) << outcome.err;
    }
    EXPECT_EQ(Run("store flash-create --yes --all" + Session()).exitCode, 2);  // --discount is required
    EXPECT_EQ(Run("store flash-list --cookie secret" + Session()).exitCode, 2);
    EXPECT_EQ(Run("store nosuch").exitCode, 2);
    EXPECT_EQ(Run("store flash-create --help").exitCode, 0);
    EXPECT_TRUE(Sim().Server().Requests().empty());
}

TEST_F(CorvantaStoreCliTest, TheSessionComesFromTheSecretStoreAndIsNeverShown) {
    FileSecretStore secrets(Dir() / "secrets.txt");
    const std::string cookie = Sim().MerchantLogin();
    ASSERT_TRUE(secrets.Write(SecretStore::kCookie, cookie));
    Outcome outcome = Run("store flash-list --quiet --retry-pause-ms 1");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;

    Sim().ExpireMerchantSessions();
    outcome = Run("store products --quiet --retry-pause-ms 1");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err.find(CsrfToken(cookie)), std::string::npos);
    EXPECT_EQ(outcome.out.find(CsrfToken(cookie)), std::string::npos);

    ASSERT_TRUE(secrets.Remove(SecretStore::kCookie));
    outcome = Run("store products --quiet");
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find("no store session"), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace corvanta::testing
