// The command-line program end to end: a simulator runs in this test process, a deployment
// file points the program at it, and the program runs as a child process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "net/DeploymentSettings.h"
#include "platform/TextCodec.h"
#include "secrets/FileSecretStore.h"
#include "sim/demo/DemoPlatform.h"
#include "sim/platform/Simulator.h"
#include "store/StoreSession.h"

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
        const fs::path in = *dir_ / "stdin.txt", out = *dir_ / "stdout.txt", err = *dir_ / "stderr.txt";
        std::ofstream(in, std::ios::binary) << input;
        const std::string command = "CORVANTA_SECRETS_FILE='" + (*dir_ / "secrets.txt").string() + "' '" +
                                    CORVANTA_CLI + "' --settings '" + (*dir_ / "deployment.ini").string() + "' " +
                                    arguments + " <'" + in.string() + "' >'" + out.string() + "' 2>'" + err.string() +
                                    "'";
        const int status = std::system(command.c_str());
        return {WEXITSTATUS(status), ReadFile(out), ReadFile(err)};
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
}

TEST_F(CorvantaCliTest, PoolTakesTheTokenFromAFileAndWritesJsonLines) {
    const Outcome outcome =
        Run("pool --pages 1 --format jsonl --quiet --token-file '" + (Dir() / "token.txt").string() + "'", "口红\n");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const auto lines = Lines(outcome.out);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0].rfind(R"({"序号":"1","标题":)", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(R"("关键词":"口红"})"), std::string::npos);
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
