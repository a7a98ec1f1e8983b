#include "tests/remote/ControlChannel.h"

#include <gtest/gtest.h>

#include "net/NetworkSettings.h"
#include "net/WebRequest.h"
#include "platform/AtomicFile.h"
#include "tests/net/AnnounceFile.h"
#include "tests/remote/SimulatorAnnounce.h"

namespace corvanta::test {
namespace {

constexpr const char* kControlHost = "control.sim.corvanta.test";

class ControlChannelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sim::SimulatorOptions options;
        options.privateHost = kControlHost;
        simulator_ = new sim::Simulator(options);
        key_ = NewControlKey();
        RouteControlChannel(*simulator_, kControlHost, key_);
        ASSERT_TRUE(simulator_->Start());
        NetworkSettings settings;
        settings.resolveOverrides = simulator_->ResolveOverrides();
        settings.resolveOverrides.push_back(simulator_->Server().ResolveOverride(kControlHost));
        settings.caBundle = simulator_->CaFile().string();
        ASSERT_TRUE(SetNetworkSettings(settings));
    }
    static void TearDownTestSuite() {
        SetNetworkSettings(NetworkSettings{});
        delete simulator_;
        simulator_ = nullptr;
    }

    // The control call's status; its answer in *answer.
    static int Call(const char* path, std::string_view headerBlock, std::string_view body = {},
                    std::string* answer = nullptr) {
        int status = 0;
        const std::string url =
            "https://" + std::string(kControlHost) + ":" + std::to_string(simulator_->Port()) + path;
        std::string text = WebRequest(url, 1, body, nullptr, nullptr, headerBlock, nullptr, &status, true, {}, {}, 10,
                                      {}, {}, 1, false, false, false);
        if (answer) *answer = std::move(text);
        return status;
    }
    static std::string KeyHeader(std::string_view key) {
        return std::string(kControlKeyHeader) + ": " + std::string(key);
    }

    static int PlatformStatus() {
        int status = 0;
        WebRequest(simulator_->BaseUrl(sim::HostRole::MiniProgram) + "/nothing-here", 0, {}, nullptr, nullptr, {},
                   nullptr, &status, true);
        return status;
    }

    static inline sim::Simulator* simulator_ = nullptr;
    static inline std::string key_;
};

TEST_F(ControlChannelTest, OnlyTheKeyIsAnswered) {
    std::string wrong = key_;
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    const struct {
        const char* what;
        std::string headers;
        int status;
    } cases[] = {
        {"no key", "", 403},
        {"a wrong key of the same length", KeyHeader(wrong), 403},
        {"the key cut short", KeyHeader(std::string_view(key_).substr(0, key_.size() - 1)), 403},
        {"the key twice", KeyHeader(key_) + "\r\n" + KeyHeader(key_), 403},
        {"the key", KeyHeader(key_), 200},
    };
    for (const auto& c : cases) EXPECT_EQ(Call(control::kClearFaults, c.headers), c.status) << c.what;
}

TEST_F(ControlChannelTest, FaultsAndTheLogTravelWholeAndLeaveTheChannelAlone) {
    const std::string key = KeyHeader(key_);
    ASSERT_EQ(Call(control::kClearRequests, key), 200);
    // A fault for every host and path: the platform's hosts meet it, the channel does not.
    const sim::FaultRule rule{.kind = sim::FaultKind::ServerError, .times = 1, .status = 503};
    ASSERT_EQ(Call(control::kAddFault, key, FaultRuleJson(rule)), 200);
    EXPECT_EQ(Call(control::kAddFault, key, R"({"kind":99})"), 400);
    EXPECT_EQ(PlatformStatus(), 503);
    EXPECT_EQ(PlatformStatus(), 404);

    std::string answer;
    ASSERT_EQ(Call(control::kRequests, key, {}, &answer), 200);
    std::vector<sim::SimRequest> requests;
    ASSERT_TRUE(ParseRequests(answer, requests));
    ASSERT_EQ(requests.size(), 2u) << "control calls are not logged";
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

TEST(SimulatorAnnounceTest, TextAndJsonFormsReadBackAsWritten) {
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
}

}  // namespace
}  // namespace corvanta::test
