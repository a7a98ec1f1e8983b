#include "cli/SimCommand.h"

#include "sim/demo/DemoPlatform.h"
#include "sim/tool/SimulatorProgram.h"

namespace corvanta::cli {

int RunSimCommand(const std::vector<std::string>& words) { return sim::RunSimulatorProgram(words, "corvanta sim"); }

std::shared_ptr<void> StartDemo(Environment& environment, bool store, std::string* error) {
    auto demo = std::make_shared<DemoPlatform>();
    std::string why;
    if (!demo->Start(&why)) {
        *error = "the simulator did not start: " + why;
        return nullptr;
    }
    environment.config = demo->Config();
    environment.demoPoolToken = demo->PoolToken();
    environment.store = StoreConfigFrom(demo->Deployment());
    // The simulated merchant logs in by itself, so the store commands answer at once.
    if (store) environment.demoStoreCookie = demo->Simulator().MerchantLogin();
    return demo;
}

}  // namespace corvanta::cli
