/*
 * Runs the simulator inside the test program itself and answers the TestSimulator interface by
 * handing calls on to it. StartTestSimulator builds the object and starts its platform, and
 * fixtures get it only when that start succeeded. Goods, faults, the request log and merchant
 * state are then read and changed directly in one shared simulator, with no channel or text form
 * in between.
 */
#include "sim/demo/DemoPlatform.h"
#include "tests/remote/TestSimulator.h"

namespace corvanta::test {
namespace {

class InProcessSimulator final : public TestSimulator {
public:
    bool Start(std::string* error) {
        if (!platform_.Start(error)) return false;
        // The tests set up the sales they need.
        platform_.Simulator().ClearFlashSales();
        return true;
    }

    const sim::Catalog& Goods() const override { return Sim().Goods(); }
    const std::vector<sim::ShortLinkInfo>& ShortLinks() const override { return Sim().ShortLinks(); }
    const sim::Credentials& Creds() const override { return Sim().Creds(); }
    const sim::HostNames& Hosts() const override { return Sim().Hosts(); }
    const DeploymentSettings& Deployment() const override { return platform_.Deployment(); }

    void AddFault(sim::FaultRule rule) override { Sim().Server().AddFault(std::move(rule)); }
    void ClearFaults() override { Sim().Server().ClearFaults(); }
    std::vector<sim::SimRequest> Requests() const override { return Sim().Server().Requests(); }
    void ClearRequests() override { Sim().Server().ClearRequests(); }
    void Route(std::string host, std::string method, std::string path, sim::Handler handler) override {
        Sim().Server().Route(std::move(host), std::move(method), std::move(path), std::move(handler));
    }

    const sim::Shop& MerchantShop() const override { return Sim().MerchantShop(); }
    std::optional<sim::Product> MerchantProduct(int index) const override { return Sim().MerchantProduct(index); }
    std::string MerchantLogin() override { return Sim().MerchantLogin(); }
    void ExpireMerchantSessions() override { Sim().ExpireMerchantSessions(); }
    void ExpireMerchantSessionsAfter(int requests) override { Sim().ExpireMerchantSessionsAfter(requests); }
    std::vector<sim::FlashSaleInfo> FlashSales() const override { return Sim().FlashSales(); }
    void AddRunningFlashSales(int count) override { Sim().AddRunningFlashSales(count); }
    void ClearFlashSales() override { Sim().ClearFlashSales(); }
    // Not null, unlike the base class's answer, so tests that need handlers of their own run here
    // instead of skipping. The pointer is borrowed; the caller must not delete it.
    sim::Simulator* InProcess() override { return &Sim(); }

private:
    // Const methods need this cast because they see platform_ as const, while the simulator is
    // handed out as a non-const reference. It is legal since StartTestSimulator creates the object
    // as non-const.
    sim::Simulator& Sim() const { return const_cast<DemoPlatform&>(platform_).Simulator(); }

    DemoPlatform platform_;
};

}  // namespace

std::unique_ptr<TestSimulator> StartTestSimulator(std::string* error) {
    auto simulator = std::make_unique<InProcessSimulator>();
    if (!simulator->Start(error)) return nullptr;
    return simulator;
}

}  // namespace corvanta::test
