// The command-line program end to end: a simulator runs in this test process, a deployment
// file points the program at it, and the program runs as a child process. Built twice: against
// the Linux corvanta, and (corvanta_wine_cli_suite) against corvanta.exe under Wine, where a
// case that needs what only Linux has says so and skips.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>

#include "collect/ShopCollector.h"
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

#ifdef CORVANTA_WIN64_CLI
// corvanta.exe under Wine: the same cases, the Windows program. Wine shows the Linux root as
// drive Z and the prefix's own C: drive holds the user's folders.
constexpr bool kUnderWine = true;
#else
constexpr bool kUnderWine = false;
#endif

#define SKIP_UNDER_WINE(reason) \
    if (kUnderWine) GTEST_SKIP() << "under Wine: " << reason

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
        deployment.caBundle = ProgramPath(deployment.caBundle);
        ASSERT_TRUE(SaveDeploymentSettings(deployment, *dir_ / "deployment.ini", &error)) << error;
        std::ofstream(*dir_ / "token.txt") << sim_->Creds().poolToken << "\n";
        // One wineserver for the whole suite: otherwise a pause between two runs lets it end,
        // and each start pays for a new one (seconds on a busy machine).
        WineServer("-p");
    }
    static void TearDownTestSuite() {
        WineServer("-k");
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
    // Under Wine the process is the Windows program's own: Wine turns SIGINT into Ctrl-C.
    // `typed`, when given, is read as standard input in place of `input` (a FIFO the test holds).
    static pid_t Start(const std::string& arguments, const std::string& input = {}, const fs::path& typed = {}) {
        const std::string command = "exec env " + CommandFor(arguments, input, typed);
        const pid_t pid = fork();
        if (pid == 0) {
            // A size limit that a test sets makes the writes fail instead of ending the program.
            signal(SIGXFSZ, SIG_IGN);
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
    // The one place that knows how the program is started: the environment, the program and
    // its settings, then `arguments` and the standard streams.
    static std::string CommandFor(const std::string& arguments, const std::string& input, const fs::path& typed = {}) {
        const fs::path in = typed.empty() ? *dir_ / "stdin.txt" : typed, out = *dir_ / "stdout.txt",
                       err = *dir_ / "stderr.txt";
        if (typed.empty()) std::ofstream(in, std::ios::binary) << input;
        return ProgramCommand() + " --settings " + Arg(*dir_ / "deployment.ini") + " " + arguments + " <'" +
               in.string() + "' >'" + out.string() + "' 2>'" + err.string() + "'";
    }
    static std::string ProgramCommand() {
#ifdef CORVANTA_WIN64_CLI
        return "WINEPREFIX='" + std::string(CORVANTA_WINE_PREFIX) + "' WINEDEBUG=-all '" + CORVANTA_WINE + "' '" +
               CORVANTA_WIN64_CLI + "'";
#else
        return "CORVANTA_SECRETS_FILE='" + (*dir_ / "secrets.txt").string() + "' XDG_DATA_HOME='" +
               (*dir_ / "data").string() + "' '" + CORVANTA_CLI + "'";
#endif
    }
    // A path as the program is given it, unquoted and shell-quoted.
    static std::string ProgramPath(const fs::path& path) { return (kUnderWine ? "Z:" : "") + path.string(); }
    static std::string Arg(const fs::path& path) { return "'" + ProgramPath(path) + "'"; }
    // A path the program wrote in a message, as this process reaches it.
    static fs::path LinuxPath(std::string shown) {
        if (!kUnderWine) return shown;
        std::replace(shown.begin(), shown.end(), '\\', '/');
        if (shown.starts_with("Z:") || shown.starts_with("z:")) return shown.substr(2);
        if (shown.starts_with("C:") || shown.starts_with("c:")) return WinePrefix() / "drive_c" / shown.substr(3);
        return shown;
    }
    // Where the program keeps its journal and rescued rows: %LOCALAPPDATA%\corvanta on Windows.
    static fs::path DataDir() {
        if (!kUnderWine) return *dir_ / "data" / "corvanta";
        const passwd* user = getpwuid(geteuid());
        return WinePrefix() / "drive_c" / "users" / (user ? user->pw_name : "root") / "AppData" / "Local" / "corvanta";
    }
    static void WineServer([[maybe_unused]] const char* option) {
#ifdef CORVANTA_WINESERVER
        const std::string command =
            "WINEPREFIX='" + WinePrefix().string() + "' '" + CORVANTA_WINESERVER + "' " + option;
        if (std::system(command.c_str()) != 0) std::cout << "wineserver " << option << " failed\n";
#endif
    }
    static fs::path WinePrefix() {
#ifdef CORVANTA_WINE_PREFIX
        return CORVANTA_WINE_PREFIX;
#else
        return {};
#endif
    }
    // The device that swallows what it is given.
    static std::string NullDevice() { return kUnderWine ? "NUL" : "/dev/null"; }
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
        Run("shop --pages 1 --quiet --output " + Arg(csv), shops[0].userId + "\n" + shops[1].userId + "\n");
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
    Outcome outcome = Run("shop --pages 1 --quiet --output " + Arg(named), shop);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    outcome = Run("shop --pages 1 --quiet --format xlsx --output " + Arg(chosen), shop);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // Standard output cannot take a workbook, whichever way it is named.
    for (const char* arguments : {"shop --quiet --format xlsx", "shop --quiet --format xlsx --output -"}) {
        outcome = Run(arguments, shop);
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
        Run("pool --pages 1 --format jsonl --quiet --token-file " + Arg(Dir() / "token.txt"), "口红\n");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const auto lines = Lines(outcome.out);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0].rfind(R"({"no":"1","title":)", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(R"("keyword":"口红"})"), std::string::npos);
    // The token file is kept like the settings' secrets file: its owner's alone (on Windows an
    // access list, which Wine keeps apart from the file's mode).
    if (!kUnderWine) {
        EXPECT_EQ(fs::status(Dir() / "token.txt").permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none);
    }
    EXPECT_EQ(outcome.err.find(Sim().Creds().poolToken), std::string::npos);
}

// A journaled run records the options that shaped it under the names the window uses for its
// boxes, as they were given; never the file that holds the token.
TEST_F(CorvantaCliTest, AJournaledRunRecordsItsSettingsButNoTokenFile) {
    const fs::path journalPath = Dir() / "settings.sqlite";
    fs::remove(journalPath);
    const std::string option = " --quiet --output " + NullDevice() + " --journal " + Arg(journalPath);
    Outcome outcome =
        Run("pool --pages 1 --sort sales --shop-count --token-file " + Arg(Dir() / "token.txt") + option, "口红\n");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    outcome = Run("shop --pause-ms 0 --price 1:500 --pages 2" + option, Sim().Goods().Shops()[0].userId + "\n");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    outcome =
        Run("share" + option, "https://" + Sim().Hosts().shortLink + "/" + Sim().ShortLinks().front().code + "\n");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;

    std::string error;
    const auto journal = Journal::Open(journalPath, &error);
    ASSERT_TRUE(journal) << error;
    const auto sessions = journal->Sessions();
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0].settings, "pages=1 sort=sales shop-count");
    EXPECT_EQ(sessions[1].settings, "pages=2 price=1:500 pause-ms=0");
    EXPECT_EQ(sessions[2].settings, "");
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
    const std::string token = "--token-file " + Arg(Dir() / "token.txt");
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
    // The Windows build holds no simulator: "sim" says so instead of helping.
    const std::vector<std::string> commands = kUnderWine
                                                  ? std::vector<std::string>{"shop", "pool", "share", "analyse"}
                                                  : std::vector<std::string>{"shop", "pool", "share", "analyse", "sim"};
    for (const std::string& command : commands) {
        const Outcome outcome = Run(command + " --help");
        EXPECT_EQ(outcome.exitCode, 0) << command;
        EXPECT_NE(outcome.out.find("usage: corvanta"), std::string::npos) << command;
    }
    // Every command in the lists stands apart from its summary.
    const std::string general = Run("--help").out;
    const std::string store = Run("store --help").out;
    for (const std::string name : {"shop", "pool", "share", "analyse", "store products", "store flash-create",
                                   "store flash-list", "store flash-cancel", "history", "sim"}) {
        EXPECT_NE(general.find("\n  " + name + "  "), std::string::npos) << name << "\n" << general;
        if (name.starts_with("store ")) {
            EXPECT_NE(store.find("\n  " + name + "  "), std::string::npos) << store;
        }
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
        fs::path path;
        std::string error;                // empty: written
        const char* linuxOnly = nullptr;  // why Wine cannot show it
    };
    const std::vector<Case> cases = {
        {out / "new.csv", ""},
        {out / "link.csv", "", "a symbolic link is no Windows file"},
        {out / "fifo", "", "a FIFO is no Windows file"},
        {out / "missing" / "x.csv", kUnderWine ? "Path not found" : "No such file or directory"},
        {out / "locked" / "x.csv", "Permission denied", "a folder's mode is no access list"},
    };
    const auto written = [&](const std::string& argument, const std::string& error) {
        Sim().Server().ClearRequests();
        const Outcome outcome = Run("shop --pages 1 --quiet --utf8 --output " + argument, shop);
        if (!error.empty()) {
            EXPECT_EQ(outcome.exitCode, 1);
            EXPECT_NE(outcome.err.find(error), std::string::npos) << outcome.err;
            EXPECT_TRUE(Sim().Server().Requests().empty());  // failed before the first request
        } else {
            EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        }
        return outcome.out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (kUnderWine && c.linuxOnly) {
            std::cout << "skipped under Wine: " << c.linuxOnly << "\n";
            continue;
        }
        if (c.error == "Permission denied" && geteuid() == 0) {
            std::cout << "skipped the read-only folder: root may write into any folder\n";
            continue;
        }
        std::string fromFifo;
        std::thread reader;
        if (c.path.filename() == "fifo") {
            reader = std::thread([&] { fromFifo = ReadFile(c.path); });
        }
        written(Arg(c.path), c.error);
        if (reader.joinable()) reader.join();
        if (c.error.empty()) {
            const std::string text = c.path.filename() == "fifo" ? fromFifo : ReadFile(c.path);
            EXPECT_EQ(text.rfind(title, 0), 0u) << text.substr(0, 100);
        }
    }
    EXPECT_EQ(written("-", "").rfind(title, 0), 0u);
    written(NullDevice(), "");  // written in place: the device is not replaced
    struct stat device {};
    ASSERT_EQ(stat("/dev/null", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
    if (!kUnderWine) {
        EXPECT_TRUE(fs::is_symlink(out / "link.csv"));
        EXPECT_EQ(ReadFile(out / "real.csv").rfind(title, 0), 0u);
        EXPECT_EQ(fs::status(out / "fifo").type(), fs::file_type::fifo);
    }
    EXPECT_TRUE(TemporariesOf(out / "new.csv").empty());
}

// Rows reach the disk while the run goes on. A stop signal ends the run with the rows so far in
// the file; a second one ends the program at once and leaves the file as it was.
TEST_F(CorvantaCliTest, StopSignalsKeepTheRowsOrLeaveTheOldFile) {
    const std::string shop = LargeShop(Sim());
    ASSERT_FALSE(shop.empty());
    const fs::path target = Dir() / "signalled.csv";
    const std::string arguments = "shop --pages 0 --pause-ms 300 --quiet --utf8 --output " + Arg(target);
    // Windows has Ctrl-C alone of the three, and Wine makes it of SIGINT.
    const std::vector<int> signals = kUnderWine ? std::vector<int>{SIGINT} : std::vector<int>{SIGINT, SIGTERM, SIGHUP};
    for (const int signal : signals) {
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

    SKIP_UNDER_WINE("two Ctrl-C cannot be made to arrive together (a held process gets one SIGINT)");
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

// Before the run there is nothing to keep: a stop while the inputs are still being typed ends the
// program at once (under Wine a Ctrl-C, the console handler's way).
TEST_F(CorvantaCliTest, AStopWhileTheInputsAreReadEndsTheProgram) {
    SKIP_UNDER_WINE(
        "a Ctrl-C that reaches Wine while the program blocks on a pipe is at times lost and the "
        "process killed (status 137), which says nothing of the program");
    const fs::path typed = Dir() / "typed", target = Dir() / "typing.csv";
    ASSERT_EQ(mkfifo(typed.c_str(), 0600), 0);
    std::ofstream(target) << "old";
    const pid_t run = Start("shop --quiet --output " + Arg(target), {}, typed);
    std::ofstream keyboard(typed);  // held open: the program waits for more
    keyboard << Sim().Goods().Shops()[0].userId << "\n" << std::flush;
    // The output is opened before the inputs are read, and the handler is in place before that.
    for (int i = 0; i < 200 && TemporariesOf(target).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(TemporariesOf(target).empty());
    kill(run, SIGINT);
    const Outcome outcome = Wait(run);
    EXPECT_EQ(outcome.exitCode, 128 + SIGINT);
    EXPECT_NE(outcome.err.find("interrupted"), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_TRUE(TemporariesOf(target).empty());
    EXPECT_TRUE(Sim().Server().Requests().empty());
    fs::remove(typed);
}

// The final rename fails: the target became a folder, or the output's folder was removed with
// the temporary file in it (the rows are read back through the descriptor still held).
TEST_F(CorvantaCliTest, RowsGoToTheDataFolderWhenTheFinalRenameFails) {
    const std::string shop = LargeShop(Sim());
    const fs::path folder = Dir() / "outputs";
    const fs::path target = folder / "taken.csv";
    struct Case {
        const char* what;
        std::function<void()> fault;
    };
    const Case cases[] = {
        {"target made a folder", [&] { fs::create_directory(target); }},
        {"output folder removed", [&] { fs::remove_all(folder); }},
    };
    std::string whole;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Windows program closes its file before the rename and rescues by name: a folder
        // removed under it (which only the Linux side can do while the file is open) loses it.
        if (kUnderWine && std::string_view(c.what) == "output folder removed") continue;
        fs::remove_all(folder);
        fs::create_directory(folder);
        const pid_t run = Start("shop --pages 3 --pause-ms 300 --quiet --utf8 --output " + Arg(target), shop + "\n");
        ASSERT_TRUE(RowsOnDisk(target));
        c.fault();
        const Outcome outcome = Wait(run);
        EXPECT_EQ(outcome.exitCode, 1);
        const std::string marker = "the rows were saved in ";
        const auto at = outcome.err.find(marker);
        ASSERT_NE(at, std::string::npos) << outcome.err;
        const fs::path rescued =
            LinuxPath(outcome.err.substr(at + marker.size(), outcome.err.find('\n', at) - at - marker.size()));
        EXPECT_EQ(rescued.parent_path(), DataDir() / "rescued");
        EXPECT_NE(outcome.err.find(shop + ": 采集完成"), std::string::npos) << outcome.err;
        if (fs::exists(folder)) {
            EXPECT_TRUE(TemporariesOf(target).empty());
        }
        // Every row is there, as a run that could write its file writes it.
        if (whole.empty()) {
            const fs::path complete = Dir() / "complete.csv";
            ASSERT_EQ(Run("shop --pages 3 --quiet --utf8 --output " + Arg(complete), shop + "\n").exitCode, 0);
            whole = ReadFile(complete);
        }
        EXPECT_EQ(ReadFile(rescued), whole);
    }
    fs::remove_all(folder);
}

// A file size limit (a full disk's stand-in) fails the write with one message instead of ending
// the program by SIGXFSZ; the rows that reached the file stay where the message says.
TEST_F(CorvantaCliTest, AFileSizeLimitIsAWriteError) {
    SKIP_UNDER_WINE("the limit would bind Wine's own processes");
    const fs::path target = Dir() / "limited.csv";
    fs::remove(target);
    const int status = std::system(
        ("ulimit -f 8; " + CommandFor("shop --pages 0 --quiet --utf8 --output " + Arg(target), LargeShop(Sim()) + "\n"))
            .c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = ReadFile(Dir() / "stderr.txt");
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(target));
    for (const fs::path& temporary : TemporariesOf(target)) {
        EXPECT_NE(err.find("what was written is in"), std::string::npos) << err;
        EXPECT_GT(fs::file_size(temporary), 0u);
        fs::remove(temporary);
    }
}

// Names at the file system's limit: the temporary file beside them still fits, and nothing but
// the output is left in the folder.
TEST_F(CorvantaCliTest, OutputNamesAtTheLengthLimitAreWritten) {
    const std::string shop = Sim().Goods().Shops()[0].userId;
    std::string wide;
    for (int i = 0; i < 83; ++i) wide += "商";
    const std::string names[] = {std::string(231, 'n') + ".csv", std::string(251, 'n') + ".csv", wide + ".csv"};
    const fs::path folder = Dir() / "long";
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        fs::remove_all(folder);
        fs::create_directory(folder);
        const Outcome outcome = Run("shop --quiet --utf8 --output " + Arg(folder / name), shop + "\n");
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{name});
    }
    fs::remove_all(folder);
}

TEST_F(CorvantaCliTest, BadNumbersStrayWordsAndInputFilesAreUsageErrors) {
    const std::string token = " --token-file " + Arg(Dir() / "token.txt");
    const std::string device = kUnderWine ? "NUL" : "/dev/zero";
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
        {"shop --input " + device, "not a regular file"},
        {"pool --token-file " + device, "not a regular file"},
        {"shop --output " + Arg(Dir() / "out.csv") + " --tasks " + Arg(Dir() / "." / "out.csv"),
         "--output and --tasks name the same file"},
        {"shop --output " + Arg(Dir() / "j.csv") + " --journal " + Arg(Dir() / "j.csv"),
         "--output and --journal name the same file"},
        {"shop --input " + Arg(Dir() / "token.txt") + " --tasks " + Arg(Dir() / "token.txt"),
         "--tasks and --input name the same file"},
        {"shop --tasks -", "--output and --tasks name the same file"},
        {"store flash-cancel --yes --input " + Arg(Dir() / "token.txt") + " --output " + Arg(Dir() / "token.txt"),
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
// Standard input has the limit of an --input file: an endless pipe is refused, not read on.
TEST_F(CorvantaCliTest, StandardInputPastTheSizeLimitIsAUsageError) {
    const Outcome outcome = Wait(Start("shop --quiet", {}, "/dev/zero"));
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find("--input: standard input is larger than 256 MiB"), std::string::npos) << outcome.err;
    EXPECT_TRUE(Sim().Server().Requests().empty());
}

TEST_F(CorvantaCliTest, StandardInputOnATerminalIsAnnounced) {
    SKIP_UNDER_WINE("a script(1) terminal reaches the program through Wine's own console");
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
    const std::string token = " --token-file " + Arg(Dir() / "token.txt");
    std::ofstream(Dir() / "utf8.txt", std::ios::binary) << "口红\n";
    std::ofstream(Dir() / "gb.txt", std::ios::binary) << Utf8ToGb18030("口红\n");
    const Outcome utf8 = Run("pool --quiet --format jsonl --input " + Arg(Dir() / "utf8.txt") + token);
    const Outcome gb = Run("pool --quiet --format jsonl --input " + Arg(Dir() / "gb.txt") + token);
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
    Outcome outcome = Run("shop --pages 1 --quiet --utf8 --tasks " + Arg(csv), input);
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

    outcome = Run("shop --pages 1 --quiet --format jsonl --tasks " + Arg(jsonl), input);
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
    const Outcome whole = Run("shop --pages 0 --quiet --utf8 --output " + Arg(reference), input);
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const auto expected = Lines(ReadFile(reference));
    ASSERT_GT(expected.size(), 3 * sim::kShelfPageSize);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Under Wine the program needs about a second before it runs, and each round four starts.
    const int rounds = kUnderWine ? 3 : 5, startMs = kUnderWine ? 1000 : 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(journalPath.string() + suffix);
        const pid_t run = Start(
            "shop --pages 0 --pause-ms 25 --quiet --utf8 --output " + NullDevice() + " --journal " + Arg(journalPath),
            input);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(startMs + std::uniform_int_distribution<int>(100, 700)(random)));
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
            if (task.size() <= whole_shop::TaskList::kKept || !ShopTaskKeepsRows(task)) continue;
            const auto kept = std::count_if(rows.begin(), rows.end(), [&](const auto& row) {
                return row[5] == task[whole_shop::TaskList::kUserId];
            });
            // A finished shop is all there, and a shop cut short has its counters with its pages.
            EXPECT_EQ(std::to_string(kept), task[whole_shop::TaskList::kKept]);
        }
        journal.reset();

        const Outcome outcome =
            Run("shop --pages 0 --quiet --utf8 --resume --journal " + Arg(journalPath) + " --output " + Arg(resumed));
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(Lines(ReadFile(resumed)), expected);
        // The journal now holds the whole run, as the window would export it.
        const Outcome exported = Run("history export --utf8 --journal " + Arg(journalPath));
        EXPECT_EQ(exported.out, ReadFile(reference) + "\r\n");
        EXPECT_NE(Run("history list --journal " + Arg(journalPath)).out.find("\tclean\n"), std::string::npos);
    }
}

TEST_F(CorvantaCliTest, HistoryListsExportsAndDeletesRuns) {
    const fs::path journal = Dir() / "history.sqlite", csv = Dir() / "history.csv";
    const std::string option = " --journal " + Arg(journal);
    fs::remove(journal);
    const auto& shops = Sim().Goods().Shops();
    Outcome outcome =
        Run("shop --pages 1 --quiet --output " + Arg(csv) + option, shops[0].userId + "\n" + shops[1].userId + "\n");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    outcome = Run("share --quiet --output " + NullDevice() + option,
                  "https://" + Sim().Hosts().shortLink + "/" + Sim().ShortLinks().front().code + "\n");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    if (!kUnderWine) {  // Windows keeps it to its owner by an access list
        EXPECT_EQ(fs::status(journal).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    }
    const fs::path stopped = Dir() / "stopped.csv";
    const pid_t run =
        Start("shop --pages 0 --pause-ms 300 --quiet --output " + Arg(stopped) + option, LargeShop(Sim()) + "\n");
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
    // A journal not made yet has no runs, and listing them makes none.
    outcome = Run("history list --journal " + Arg(Dir() / "missing" / "j.sqlite"));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(Lines(outcome.out).size(), 1u);
    EXPECT_FALSE(fs::exists(Dir() / "missing"));
    // Without --journal: the program's own, in the data folder.
    const fs::path own = DataDir() / "journal.sqlite";
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(own.string() + suffix);
    EXPECT_EQ(Run("history list").exitCode, 0);
    EXPECT_FALSE(fs::exists(own));
    SKIP_UNDER_WINE("--demo needs the simulator, which the Windows build does not hold");
    // With --demo: demo mode's, where the window in demo mode records its runs.
    const fs::path demo = DataDir() / "demo" / "journal.sqlite";
    fs::remove_all(demo.parent_path());
    EXPECT_EQ(Lines(Run("--demo history list").out).size(), 1u);  // none yet
    fs::create_directories(demo.parent_path());
    fs::copy_file(journal, demo, fs::copy_options::overwrite_existing);
    EXPECT_EQ(Lines(Run("--demo history list").out).size(), 3u);
}

// The data folder is its owner's: one found open to others is narrowed, with a note; one already
// narrower is never widened.
TEST_F(CorvantaCliTest, TheDataFolderIsNarrowedToItsOwnerNeverWidened) {
    SKIP_UNDER_WINE("Windows keeps the folder to its owner by its access list");
    fs::create_directories(DataDir());
    const fs::perms owner = fs::perms::owner_all;
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec;
    const struct {
        fs::perms before, after;
        bool note;
    } cases[] = {
        {owner | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec, owner,
         true},
        {owner | fs::perms::others_write, owner, true},
        {owner, owner, false},
        {readOnly, readOnly, false},
    };
    for (const auto& c : cases) {
        fs::permissions(DataDir(), c.before);
        const Outcome outcome = Run("history list --journal " + Arg(Dir() / "no-journal.sqlite"));
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(fs::status(DataDir()).permissions(), c.after);
        EXPECT_EQ(outcome.err.find("now for its owner only") != std::string::npos, c.note) << outcome.err;
    }
    fs::permissions(DataDir(), owner);
}

// The history commands only read (delete removes what exists): a damaged journal is left as it
// is, with the way to recover; a stop ends them at once, an export leaving no partial file.
TEST_F(CorvantaCliTest, HistoryChangesNoFileItOnlyReadsAndStopsAtOnce) {
    const fs::path damaged = Dir() / "damaged.sqlite";
    std::ofstream(damaged) << "not a journal";
    for (const char* action : {"list", "export", "delete --session 1"}) {
        const Outcome outcome = Run(std::string("history ") + action + " --journal " + Arg(damaged));
        EXPECT_EQ(outcome.exitCode, 1) << action;
        EXPECT_NE(outcome.err.find("is damaged; it was left as it is"), std::string::npos) << outcome.err;
    }
    EXPECT_EQ(ReadFile(damaged), "not a journal");
    for (const auto& entry : fs::directory_iterator(Dir())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("damaged.sqlite.")) << entry.path();
    }

    SKIP_UNDER_WINE("a FIFO nobody reads has no Windows counterpart");
    const fs::path journal = Dir() / "stop-history.sqlite", reader = Dir() / "slow-reader";
    fs::remove(journal);
    ASSERT_EQ(Run("shop --pages 1 --quiet --output " + NullDevice() + " --journal " + Arg(journal),
                  Sim().Goods().Shops()[0].userId + "\n")
                  .exitCode,
              0);
    ASSERT_EQ(mkfifo(reader.c_str(), 0600), 0);
    // Nobody reads the FIFO: the export waits for a reader until the signal ends it.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t run = Start("history export --journal " + Arg(journal) + " --output " + Arg(reader));
        kill(run, signal);
        EXPECT_EQ(Wait(run).exitCode, 128 + signal);
    }
    fs::remove(reader);
    const fs::path file = Dir() / "stop-history.csv";
    std::ofstream(file) << "old";
    const pid_t run = Start("history export --journal " + Arg(journal) + " --output " + Arg(file));
    kill(run, SIGTERM);
    Wait(run);
    // Either the export was done before the signal came, or the file is as it was.
    const std::string content = ReadFile(file);
    EXPECT_TRUE(content == "old" || content.ends_with("\r\n")) << content;
    EXPECT_TRUE(TemporariesOf(file).empty());
}

// A journal that cannot serve: a newer program's file is refused before any request, a damaged
// one renamed aside, and a journal that fills the disk stops the run with one message and keeps
// what it committed.
TEST_F(CorvantaCliTest, JournalTroubleIsOneClearMessage) {
    const fs::path journal = Dir() / "trouble.sqlite";
    const std::string shop = SeveralLargeShops(Sim(), 2);
    // Pages apart, so each is committed on its own before the disk fills.
    const std::string run =
        "shop --pages 0 --pause-ms 150 --quiet --output " + NullDevice() + " --journal " + Arg(journal);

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
    EXPECT_NE(outcome.err.find("renamed " + ProgramPath(journal) + ".corrupt-"), std::string::npos) << outcome.err;

    // A name at the length limit leaves no room for the journal's companion file: the start
    // fails with a message and leaves nothing behind.
    const fs::path longFolder = Dir() / "long-journal";
    fs::create_directory(longFolder);
    outcome =
        Run("shop --quiet --output " + NullDevice() + " --journal " + Arg(longFolder / std::string(255, 'j')), shop);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_FALSE(outcome.err.empty());
    EXPECT_TRUE(fs::is_empty(longFolder));
    fs::remove_all(longFolder);

    // A file-size limit stands in for a full disk: the journal's writes fail, nothing else's
    // (the output is a device). It is set once the program has made its journal, so that under
    // Wine it binds the program and not the wineserver started beside it.
    for (const auto& entry : fs::directory_iterator(Dir())) {
        if (entry.path().filename().string().starts_with("trouble.sqlite")) fs::remove(entry.path());
    }
    const pid_t running = Start(run, shop);
    for (int i = 0; i < 200 && !fs::exists(journal); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const rlimit limit{256 * 512, 256 * 512};
    EXPECT_EQ(prlimit(running, RLIMIT_FSIZE, &limit, nullptr), 0);
    outcome = Wait(running);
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
        // Kept as a user keeps a secret, so the runs print no note about its mode.
        fs::permissions(Dir() / "cookie.txt", fs::perms::owner_read | fs::perms::owner_write);
    }
    static std::string Session() {
        return " --quiet --utf8 --retry-pause-ms 1 --cookie-file " + Arg(Dir() / "cookie.txt");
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
    // No product given: nothing to ask about, nothing sent, and the user is told so.
    outcome = Run("store flash-create --discount 95 --yes" + Session(), "\n");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("no products to act on, nothing sent"), std::string::npos) << outcome.err;
    EXPECT_EQ(RequestsTo("/rest/app/tts/marketing/seckill/create"), 0u);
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

// A journaled creation run killed at any moment and resumed: one sale per product, and every row
// that says "成功" has its sale.
TEST_F(CorvantaStoreCliTest, AKilledJournaledCreationResumesWithExactlyOneSalePerProduct) {
    std::vector<long long> products;
    for (int i = 0; products.size() < 12; ++i) {
        if (Sim().MerchantProduct(i)->stock >= 2) products.push_back(Sim().MerchantProduct(i)->itemId);
    }
    std::string input;
    for (const long long id : products) input += std::to_string(id) + "\n";
    const fs::path journalPath = Dir() / "store.sqlite", resumed = Dir() / "store.csv";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const int rounds = kUnderWine ? 2 : 4, startMs = kUnderWine ? 1000 : 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        Sim().ClearFlashSales();
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(journalPath.string() + suffix);
        // The console does each write, then takes a while to answer: kills land on the wire too.
        Sim().Server().AddFault(
            {.kind = sim::FaultKind::Delay, .pathPrefix = "/rest/app/tts/marketing/seckill/create", .delayMs = 40});
        const pid_t run = Start("store flash-create --discount 90 --yes --pause-ms 10 --output " + NullDevice() +
                                    " --journal " + Arg(journalPath) + Session(),
                                input);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(startMs + std::uniform_int_distribution<int>(150, 900)(random)));
        kill(run, SIGKILL);
        Wait(run);
        Sim().Server().ClearFaults();

        const Outcome outcome = Run("store flash-create --discount 90 --yes --resume --journal " + Arg(journalPath) +
                                    " --output " + Arg(resumed) + Session());
        const auto sales = Sim().FlashSales();
        // Killed before its journal had the run (nothing sent) or after it ended (all sent).
        const bool nothingToResume = outcome.err.find("no unfinished run") != std::string::npos;
        const long long expected = nothingToResume && sales.empty() ? 0 : 1;
        for (const long long id : products) {
            EXPECT_EQ(
                std::count_if(sales.begin(), sales.end(),
                              [&](const sim::FlashSaleInfo& sale) { return sale.itemId == id && sale.status == 1; }),
                expected)
                << id;
        }
        if (nothingToResume) continue;
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        const auto rows = Lines(ReadFile(resumed));
        ASSERT_EQ(rows.size(), products.size() + 1);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            EXPECT_NE(rows[i].find(",成功"), std::string::npos) << rows[i];
            EXPECT_NE(rows[i].find(std::to_string(products[i - 1])), std::string::npos) << rows[i];
        }
        const Outcome history = Run("history list --journal " + Arg(journalPath));
        EXPECT_NE(history.out.find("\tflash-create\t12\t12\tclean\n"), std::string::npos)
            << history.out << history.err << "\nthe resumed run said:\n" << outcome.err;
    }
}

TEST_F(CorvantaStoreCliTest, AJournaledCancellationIsAStoreRunInTheHistory) {
    Sim().AddRunningFlashSales(3);
    const fs::path journalPath = Dir() / "cancel.sqlite";
    fs::remove(journalPath);
    const Outcome outcome =
        Run("store flash-cancel --all --yes --pause-ms 0 --journal " + Arg(journalPath) + Session());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    for (const sim::FlashSaleInfo& sale : Sim().FlashSales()) EXPECT_EQ(sale.status, 3);
    EXPECT_NE(Run("history list --journal " + Arg(journalPath)).out.find("\tflash-cancel\t3\t3\tclean\n"),
              std::string::npos);
    // Nothing left to go on with.
    EXPECT_EQ(Run("store flash-cancel --yes --resume --journal " + Arg(journalPath) + Session()).exitCode, 1);
}

TEST_F(CorvantaStoreCliTest, AJournalThatCannotBeWrittenSendsNothing) {
    const std::string id = std::to_string(Sim().MerchantProduct(0)->itemId);
    const Outcome outcome = Run(
        "store flash-create --discount 90 --yes --journal " + Arg(Dir() / "cookie.txt" / "store.sqlite") + Session(),
        id + "\n");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_EQ(RequestsTo("/rest/app/tts/marketing/seckill/create"), 0u);
    EXPECT_EQ(Run("store flash-cancel --yes --resume" + Session()).exitCode, 2);  // --resume needs --journal
}

TEST_F(CorvantaStoreCliTest, BadSessionsAndDiscountsAreClearErrors) {
    std::ofstream(Dir() / "expired.txt") << "kuaishou.shop.b_st=gone; userId=1; KS-CSRF-Token=x";
    Outcome outcome = Run("store products --quiet --cookie-file " + Arg(Dir() / "expired.txt"));
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("登录已失效"), std::string::npos) << outcome.err;

    Sim().Server().ClearRequests();
    outcome = Run("store flash-list --quiet --cookie-file " + Arg(Dir() / "nosuch.txt"));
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
    if (kUnderWine) {
        // Nothing saved in the prefix's Credential Manager: the same clear error.
        const Outcome outcome = Run("store products --quiet");
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_NE(outcome.err.find("no store session"), std::string::npos) << outcome.err;
        GTEST_SKIP() << "under Wine: the session saved in the Credential Manager needs a Windows program to "
                        "save it (secrets_tests covers that store under Wine)";
    }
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
