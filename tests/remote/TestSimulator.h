#pragma once
// The simulator as the test fixtures see it: started inside the test program where the
// simulator is built in (Linux), reached over its control channel where it is not (the Windows
// build under Wine meets corvanta-test-simulator, a Linux program a CTest fixture starts). Test
// bodies call the same names either way.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/DeploymentSettings.h"
#include "sim/platform/Catalog.h"
#include "sim/platform/Simulator.h"
#include "sim/server/SimServer.h"

namespace corvanta::test {

class TestSimulator {
public:
    virtual ~TestSimulator() = default;

    // The generated data; under Wine computed here from the announced seed, checked against the
    // simulator's own by a fingerprint when the simulator is reached.
    virtual const sim::Catalog& Goods() const = 0;
    virtual const std::vector<sim::ShortLinkInfo>& ShortLinks() const = 0;
    virtual const sim::Credentials& Creds() const = 0;
    virtual const sim::HostNames& Hosts() const = 0;
    // Every host pointed at the simulator, its CA trusted, the credentials filled in; already
    // installed as this process's network settings.
    virtual const DeploymentSettings& Deployment() const = 0;

    virtual void AddFault(sim::FaultRule rule) = 0;
    virtual void ClearFaults() = 0;
    virtual std::vector<sim::SimRequest> Requests() const = 0;
    virtual void ClearRequests() = 0;
    // Answers a path with a handler of this program: only a simulator in this process can run one
    // (see InProcess), elsewhere the call fails the test.
    virtual void Route(std::string host, std::string method, std::string path, sim::Handler handler) = 0;

    // The merchant console: its shop and products follow from the goods (computed here under
    // Wine); its sessions and flash sales are the simulator's live state.
    virtual const sim::Shop& MerchantShop() const = 0;
    virtual std::optional<sim::Product> MerchantProduct(int index) const = 0;
    virtual std::string MerchantLogin() = 0;  // the cookie text: a secret
    virtual void ExpireMerchantSessions() = 0;
    virtual void ExpireMerchantSessionsAfter(int requests) = 0;
    virtual std::vector<sim::FlashSaleInfo> FlashSales() const = 0;
    virtual void AddRunningFlashSales(int count) = 0;
    virtual void ClearFlashSales() = 0;

    // The simulator itself when it runs in this process, else null: tests whose calls the control
    // channel does not carry (routes with handlers of their own) skip when it is null.
    virtual sim::Simulator* InProcess() { return nullptr; }
};

// The simulator of this test program: the one corvanta-test-simulator announces in the file
// named by CORVANTA_TEST_SIMULATOR when the simulator is not built in, else one started in this
// process. Null, with *error, when it cannot be had.
std::unique_ptr<TestSimulator> StartTestSimulator(std::string* error);

}  // namespace corvanta::test
