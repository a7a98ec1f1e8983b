/*
 * Lets a test program use a simulator that runs in another process. Start reads the announcement,
 * regenerates the goods from its seed and compares fingerprints, installs network settings that
 * lead to the simulator, and last opens the control channel. After that, fixed data is answered
 * from local copies, while faults, the request log, merchant sessions and flash sales live in the
 * other process and are reached over the channel. The accessors rely on a Start that succeeded.
 */
#include <gtest/gtest.h>

#include "net/NetworkSettings.h"
#include "sim/demo/SimulatedDeployment.h"
#include "sim/platform/MerchantGoods.h"
#include "tests/net/AnnounceFile.h"
#include "tests/remote/ControlChannel.h"
#include "tests/remote/ControlClient.h"
#include "tests/remote/SimulatorAnnounce.h"
#include "tests/remote/TestSimulator.h"

namespace corvanta::test {
namespace {

class RemoteSimulator final : public TestSimulator {
public:
    // Requests must not go on trusting a CA whose server may be gone.
    ~RemoteSimulator() override { SetNetworkSettings(NetworkSettings{}); }

    // On failure the object may be half filled, and StartTestSimulator then drops it; the
    // destructor also undoes network settings that were already installed.
    bool Start(std::string* error) {
        std::string text;
        if (!ReadAnnounceFile("CORVANTA_TEST_SIMULATOR", text, error)) return false;
        if (!ParseSimulatorAnnounce(text, announced_)) {
            if (error) *error = "the file of corvanta-test-simulator announces no simulator";
            return false;
        }
        // The seed and shop count are all the generator is given, so both programs can build the
        // same goods without sending them. Without the check below, a mismatch would show up later
        // as wrong expected values in unrelated tests.
        goods_ = std::make_unique<sim::Catalog>(announced_.seed, announced_.shopCount);
        if (CatalogFingerprint(*goods_) != announced_.catalogFingerprint) {
            if (error) *error = "the goods generated here differ from the simulator's (another seed or generator)";
            return false;
        }
        merchantShop_ = sim::MerchantOwnShop(*goods_);
        deployment_ = DeploymentFor(announced_);
        if (!SetNetworkSettings(deployment_.Network(), error)) return false;
        control_ = ReachControlChannel("corvanta-test-simulator", announced_.controlHost, announced_.port,
                                       announced_.caPem, announced_.controlKey, error);
        return control_ != nullptr;
    }

    const sim::Catalog& Goods() const override { return *goods_; }
    const std::vector<sim::ShortLinkInfo>& ShortLinks() const override { return announced_.shortLinks; }
    const sim::Credentials& Creds() const override { return announced_.creds; }
    const sim::HostNames& Hosts() const override { return announced_.hosts; }
    const DeploymentSettings& Deployment() const override { return deployment_; }

    void AddFault(sim::FaultRule rule) override { control_->AddFault(rule); }
    void ClearFaults() override { control_->ClearFaults(); }
    std::vector<sim::SimRequest> Requests() const override { return control_->Requests(); }
    void ClearRequests() override { control_->ClearRequests(); }
    void Route(std::string, std::string, std::string path, sim::Handler) override {
        ADD_FAILURE() << "no handler of this program can answer " << path << " in corvanta-test-simulator";
    }

    const sim::Shop& MerchantShop() const override { return merchantShop_; }
    std::optional<sim::Product> MerchantProduct(int index) const override {
        return sim::MerchantOwnProduct(*goods_, merchantShop_, index);
    }
    std::string MerchantLogin() override { return control_->MustCall(control::kMerchantLogin); }
    void ExpireMerchantSessions() override { control_->MustCall(control::kExpireMerchantSessions); }
    void ExpireMerchantSessionsAfter(int requests) override {
        control_->MustCall(control::kExpireMerchantSessionsAfter, std::to_string(requests));
    }
    std::vector<sim::FlashSaleInfo> FlashSales() const override {
        std::vector<sim::FlashSaleInfo> sales;
        // A failed call has already failed the test and gives "", which is no JSON array, so a
        // second failure is recorded here. The test goes on with what was parsed, possibly an
        // empty list.
        if (!ParseFlashSales(control_->MustCall(control::kFlashSales), sales))
            ADD_FAILURE() << "the flash sales are not JSON";
        return sales;
    }
    void AddRunningFlashSales(int count) override {
        control_->MustCall(control::kAddRunningFlashSales, std::to_string(count));
    }
    void ClearFlashSales() override { control_->MustCall(control::kClearFlashSales); }

private:
    // As the in-process simulator's deployment, with the announced CA's text for its file.
    static DeploymentSettings DeploymentFor(const AnnouncedSimulator& announced) {
        const sim::HostNames& hosts = announced.hosts;
        std::vector<std::string> overrides;
        for (const std::string* host : {&hosts.miniProgram, &hosts.app, &hosts.merchant, &hosts.login, &hosts.shortLink,
                                        &hosts.miniProgramFrame}) {
            // The fields are host, port asked for, address and port connected to. With an
            // announced port of 40123, a request to port 443 of a host goes to port 40123 on the
            // loopback address, so URLs need no change.
            overrides.push_back(*host + ":443:127.0.0.1:" + std::to_string(announced.port));
        }
        return SimulatedDeployment(hosts, announced.creds, std::move(overrides), announced.caPem);
    }

    AnnouncedSimulator announced_;
    // Held by pointer because the catalog can be built only once the seed has been read. It is
    // null until then, so Goods and MerchantProduct must not be called earlier.
    std::unique_ptr<sim::Catalog> goods_;
    sim::Shop merchantShop_;
    DeploymentSettings deployment_;
    std::unique_ptr<ControlClient> control_;
};

}  // namespace

std::unique_ptr<TestSimulator> StartTestSimulator(std::string* error) {
    auto simulator = std::make_unique<RemoteSimulator>();
    if (!simulator->Start(error)) return nullptr;
    return simulator;
}

}  // namespace corvanta::test
