/*
 * Runs a real simulator with its control channel and calls it over HTTPS, then compares what comes
 * back with what the simulator object says directly. The fixture's Call speaks to the control host
 * and PlatformStatus to an ordinary platform host, so a test can show that one is affected and the
 * other is not. The simulator, its key and the process's network settings are shared by the
 * fixture's tests, so a test clears the state it counts and puts back the settings it changes. The
 * last test starts no server and checks the text and JSON forms alone.
 */
#include "tests/remote/ControlChannel.h"

#include <gtest/gtest.h>

#include "tests/remote/ControlClient.h"

#include "net/NetworkSettings.h"
#include "net/WebRequest.h"
#include "platform/AtomicFile.h"
#include "tests/net/AnnounceFile.h"
#include "tests/remote/SimulatorAnnounce.h"

namespace corvanta::test {
namespace {

constexpr const char* kControlHost = "control.sim.corvanta.test";

// One simulator serves the whole suite. Faults, logged requests and flash sales outlive the test
// that made them.
class ControlChannelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sim::SimulatorOptions options;
        // The server has to know the control host as its private one. The tests below expect calls
        // to that host to meet no faults and to stay out of the request log.
        options.privateHost = kControlHost;
        simulator_ = new sim::Simulator(options);
        key_ = NewControlKey();
        RouteControlChannel(*simulator_, kControlHost, key_);
        ASSERT_TRUE(simulator_->Start());
        NetworkSettings settings;
        // The overrides lead the simulator's host names to it without real DNS. The control host's
        // entry is added to that list separately, and the CA file lets WebRequest accept the
        // simulator's certificate.
        settings.resolveOverrides = simulator_->ResolveOverrides();
        settings.resolveOverrides.push_back(simulator_->Server().ResolveOverride(kControlHost));
        settings.caBundle = simulator_->CaFile().string();
        ASSERT_TRUE(SetNetworkSettings(settings));
    }
    static void TearDownTestSuite() {
        // The settings are process-wide, so they go back to the defaults before the simulator they
        // point to is deleted.
        SetNetworkSettings(NetworkSettings{});
        delete simulator_;
        simulator_ = nullptr;
    }

    // The control call's status; its answer in *answer.
    static int Call(const char* path, std::string_view headerBlock, std::string_view body = {},
                    std::string* answer = nullptr) {
        // 0 is none of the codes the tests expect from a control call, so a request that gets no
        // answer can't pass for a refusal.
        int status = 0;
        const std::string url =
            "https://" + std::string(kControlHost) + ":" + std::to_string(simulator_->Port()) + path;
        std::string text = WebRequest(url, 1, body, nullptr, nullptr, headerBlock, nullptr, &status, true, {}, {}, 10,
                                      {}, {}, 1, false, false, false);
        if (answer) *answer = std::move(text);
        return status;
    }
    // One header line without a line break. Two of them joined by CR LF make a request that
    // carries the key twice.
    static std::string KeyHeader(std::string_view key) {
        return std::string(kControlKeyHeader) + ": " + std::string(key);
    }

    // Asks a platform host for a path it doesn't serve. The answer is 404 when nothing interferes,
    // so another code such as 503 shows that a fault was met.
    static int PlatformStatus() {
        int status = 0;
        WebRequest(simulator_->BaseUrl(sim::HostRole::MiniProgram) + "/nothing-here", 0, {}, nullptr, nullptr, {},
                   nullptr, &status, true);
        return status;
    }

    // Static because SetUpTestSuite and TearDownTestSuite are static. The suite owns the simulator
    // through this raw pointer and frees it in TearDownTestSuite.
    static inline sim::Simulator* simulator_ = nullptr;
    static inline std::string key_;
};

TEST_F(ControlChannelTest, OnlyTheKeyIsAnswered) {
    std::string wrong = key_;
    // The key is random, so the replacement depends on its last digit: 0 becomes 1 and anything
    // else becomes 0. The result always differs from the key while its length stays the same,
    // which takes it as far as the byte comparison.
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    // The cases cover each check in CarriesKey: no key and the key twice fail the header count,
    // the short one fails the length, and the wrong one fails the comparison.
    const struct {
        const char* what;
        std::string headers;
    } refused[] = {
        {"no key", ""},
        {"a wrong key of the same length", KeyHeader(wrong)},
        {"the key cut short", KeyHeader(std::string_view(key_).substr(0, key_.size() - 1))},
        {"the key twice", KeyHeader(key_) + "\r\n" + KeyHeader(key_)},
    };
    const char* const paths[] = {control::kClearFaults,     control::kAddFault,
                                 control::kClearRequests,   control::kRequests,
                                 control::kMerchantLogin,   control::kExpireMerchantSessions,
                                 control::kFlashSales,      control::kAddRunningFlashSales,
                                 control::kClearFlashSales, control::kExpireMerchantSessionsAfter};
    // Starting from no sales makes the emptiness check after the loop meaningful: a refused
    // add-running call that still ran would leave one sale behind.
    simulator_->ClearFlashSales();
    const std::string body = "1";  // a count the sale call would take
    for (const char* path : paths) {
        for (const auto& c : refused) {
            std::string answer;
            EXPECT_EQ(Call(path, c.headers, body, &answer), 403) << path << ", " << c.what;
            // This name is part of the login's cookie text, so finding it would mean that a
            // refused call had handed out a session.
            EXPECT_EQ(answer.find("KS-CSRF-Token"), std::string::npos) << path << ", " << c.what;
        }
    }
    EXPECT_TRUE(simulator_->FlashSales().empty()) << "a refused call changed the console";
    // The same path answers the right key, so the refusals above came from the key check and not
    // from a route that fails for everyone.
    EXPECT_EQ(Call(control::kClearFaults, KeyHeader(key_)), 200);
}

TEST_F(ControlChannelTest, FaultsAndTheLogTravelWholeAndLeaveTheChannelAlone) {
    const std::string key = KeyHeader(key_);
    // Empties the log so that the count of two further down covers just the two PlatformStatus
    // calls.
    ASSERT_EQ(Call(control::kClearRequests, key), 200);
    // A fault for every host and path: the platform's hosts meet it, the channel does not.
    const sim::FaultRule rule{.kind = sim::FaultKind::ServerError, .times = 1, .status = 503};
    ASSERT_EQ(Call(control::kAddFault, key, FaultRuleJson(rule)), 200);
    // No such fault kind exists, so the rule is refused. Getting 400 and not 503 also shows that
    // this call did not use up the single fault added just before.
    EXPECT_EQ(Call(control::kAddFault, key, R"({"kind":99})"), 400);
    // The rule has times = 1: the first platform request takes the 503 and uses the rule up, and
    // the second gets the usual 404.
    EXPECT_EQ(PlatformStatus(), 503);
    EXPECT_EQ(PlatformStatus(), 404);

    std::string answer;
    ASSERT_EQ(Call(control::kRequests, key, {}, &answer), 200);
    std::vector<sim::SimRequest> requests;
    ASSERT_TRUE(ParseRequests(answer, requests));
    ASSERT_EQ(requests.size(), 2u) << "control calls are not logged";
    // The log read in process is the measure for the copy that went through JSON, down to the
    // order of the headers.
    const std::vector<sim::SimRequest> direct = simulator_->Server().Requests();
    ASSERT_EQ(direct.size(), 2u);
    EXPECT_EQ(requests[0].method, direct[0].method);
    EXPECT_EQ(requests[0].target, direct[0].target);
    EXPECT_EQ(requests[0].path, "/nothing-here");
    ASSERT_EQ(requests[0].headers.size(), direct[0].headers.size());
    for (std::size_t i = 0; i < direct[0].headers.size(); ++i) {
        EXPECT_EQ(requests[0].headers[i].name, direct[0].headers[i].name);
        EXPECT_EQ(requests[0].headers[i].value, direct[0].headers[i].value);
    }
}

// The test program's client keeps to the channel whatever the tests make of the process's
// network settings, and goes unanswered without the key.
TEST_F(ControlChannelTest, TheClientIgnoresTheProcessSettings) {
    std::string ca;
    ASSERT_TRUE(ReadWholeFile(simulator_->CaFile(), ca));
    // Later tests still need the overrides and the CA that the suite set, so these settings are
    // restored at the end.
    const NetworkSettings kept = CurrentNetworkSettings();
    // Each of these would break a request on its own: a proxy on a port where nothing is expected
    // to listen, a one-byte limit on the answer and a deadline of one millisecond. The simulator's
    // overrides and CA are missing here as well.
    NetworkSettings hostile;
    hostile.proxy = "127.0.0.1:1";
    hostile.maxResponseBytes = 1;
    hostile.requestDeadlineMs = 1;
    ASSERT_TRUE(SetNetworkSettings(hostile));
    std::string answer;
    EXPECT_TRUE(ControlClient(kControlHost, simulator_->Port(), ca, key_).Call(control::kRequests, {}, answer));
    EXPECT_TRUE(answer.starts_with('[')) << "not the log";
    std::string wrong = key_;
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    // The server answers a wrong key with 403, and Call returns false for any status but 200.
    EXPECT_FALSE(ControlClient(kControlHost, simulator_->Port(), ca, wrong).Call(control::kRequests, {}, answer));
    ASSERT_TRUE(SetNetworkSettings(kept));
}

TEST_F(ControlChannelTest, TheConsoleStateTravelsWhole) {
    const std::string key = KeyHeader(key_);
    ASSERT_EQ(Call(control::kClearFlashSales, key), 200);
    // The first two have no number to read, -1 is below zero, 3x leaves a character over and
    // 100000 is above the limit of 10000. The sales were cleared first, so the count of three
    // below also proves that none of these added any.
    for (const char* count : {"", "x", "-1", "3x", "100000"}) {
        EXPECT_EQ(Call(control::kAddRunningFlashSales, key, count), 400) << '"' << count << '"';
    }
    ASSERT_EQ(Call(control::kAddRunningFlashSales, key, "3"), 200);
    std::string answer;
    ASSERT_EQ(Call(control::kFlashSales, key, {}, &answer), 200);
    std::vector<sim::FlashSaleInfo> sales;
    ASSERT_TRUE(ParseFlashSales(answer, sales)) << "not the sales' JSON";
    const std::vector<sim::FlashSaleInfo> direct = simulator_->FlashSales();
    ASSERT_EQ(sales.size(), 3u);
    ASSERT_EQ(direct.size(), 3u);
    for (std::size_t i = 0; i < direct.size(); ++i) {
        EXPECT_TRUE(sales[i].mrId == direct[i].mrId && sales[i].itemId == direct[i].itemId &&
                    sales[i].itemTitle == direct[i].itemTitle && sales[i].status == direct[i].status &&
                    sales[i].stock == direct[i].stock && sales[i].skuPrices == direct[i].skuPrices)
            << "sale " << i;
    }

    // A login over the channel is a session the console takes, until the sessions expire.
    const auto consoleStatus = [](const std::string& cookie) {
        // Goes to the merchant console's own host with only the cookie, as a console client would,
        // so it tests the session and not the control key.
        const std::string url = simulator_->BaseUrl(sim::HostRole::Merchant) + "/zone/goods/list";
        int status = 0;
        WebRequest(url, 0, {}, nullptr, nullptr, "Cookie: " + cookie, nullptr, &status, true);
        return status;
    };
    std::string cookie;
    ASSERT_EQ(Call(control::kMerchantLogin, key, {}, &cookie), 200);
    EXPECT_NE(cookie.find("KS-CSRF-Token="), std::string::npos);
    EXPECT_EQ(consoleStatus(cookie), 200);
    ASSERT_EQ(Call(control::kExpireMerchantSessions, key), 200);
    // The same cookie that was just accepted is now refused, so the expiry reached the simulator's
    // sessions.
    EXPECT_NE(consoleStatus(cookie), 200);

    ASSERT_EQ(Call(control::kClearFlashSales, key), 200);
    EXPECT_TRUE(simulator_->FlashSales().empty());
}

TEST(SimulatorAnnounceTest, TextAndJsonFormsReadBackAsWritten) {
    // Never started: it only supplies real goods, hosts, credentials and short links to write and
    // read back.
    const sim::Simulator simulator;
    AnnouncedSimulator announced;
    announced.port = 4431;
    announced.seed = simulator.Goods().Seed();
    announced.shopCount = static_cast<int>(simulator.Goods().Shops().size());
    announced.catalogFingerprint = CatalogFingerprint(simulator.Goods());
    announced.hosts = simulator.Hosts();
    announced.controlHost = kControlHost;
    announced.controlKey = NewControlKey();
    announced.creds = simulator.Creds();
    announced.shortLinks = simulator.ShortLinks();
    // Contains line breaks, so the announce text has to carry a value of several lines without
    // cutting it.
    announced.caPem = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
    AnnouncedSimulator read;
    ASSERT_TRUE(ParseSimulatorAnnounce(SimulatorAnnounceText(announced), read));
    EXPECT_EQ(read.port, announced.port);
    EXPECT_EQ(read.catalogFingerprint, announced.catalogFingerprint);
    EXPECT_EQ(read.hosts.All(), announced.hosts.All());
    EXPECT_EQ(read.controlKey, announced.controlKey);
    EXPECT_TRUE(read.creds.miniProgramCookie == announced.creds.miniProgramCookie &&
                read.creds.poolToken == announced.creds.poolToken &&
                read.creds.merchantPassword == announced.creds.merchantPassword);
    ASSERT_EQ(read.shortLinks.size(), announced.shortLinks.size());
    EXPECT_EQ(read.shortLinks.back().code, announced.shortLinks.back().code);
    EXPECT_EQ(read.caPem, announced.caPem);
    // Another seed makes other goods.
    EXPECT_NE(CatalogFingerprint(sim::Catalog(announced.seed + 1, announced.shopCount)), announced.catalogFingerprint);

    // The body mixes quotes, backslashes, a Chinese character and a line break, which a JSON
    // writer must escape or pass through unchanged.
    const sim::FaultRule rule{.kind = sim::FaultKind::FixedAnswer,
                              .host = "a.test",
                              .pathPrefix = "/p",
                              .times = 2,
                              .delayMs = 7,
                              .status = 502,
                              .body = "{\"x\":\"\\\\ 中 \\\"\"}\n"};
    sim::FaultRule back;
    ASSERT_TRUE(ParseFaultRule(FaultRuleJson(rule), back));
    EXPECT_TRUE(back.kind == rule.kind && back.host == rule.host && back.pathPrefix == rule.pathPrefix &&
                back.times == rule.times && back.delayMs == rule.delayMs && back.status == rule.status &&
                back.body == rule.body);

    // A body is any bytes, not only UTF-8 text.
    sim::SimRequest request{
        .method = "POST", .path = "/p", .headers = {{"X-A", "1"}}, .body = std::string("\x01\0\xFF", 3)};
    std::vector<sim::SimRequest> requests;
    ASSERT_TRUE(ParseRequests(RequestsJson({request}), requests));
    ASSERT_EQ(requests.size(), 1u);
    // The body holds a NUL and a byte that is not valid UTF-8. Comparing whole strings checks all
    // three bytes, where a C string would end after the first.
    EXPECT_EQ(requests[0].body, request.body);
    EXPECT_EQ(requests[0].HeaderValue("X-A"), "1");
    // A single hex digit is only half a byte, so the whole log is refused.
    EXPECT_FALSE(ParseRequests(R"([{"bodyHex":"f"}])", requests));
}

}  // namespace
}  // namespace corvanta::test
