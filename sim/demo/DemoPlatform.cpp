#include "sim/demo/DemoPlatform.h"

#include "net/NetworkSettings.h"
#include "sim/demo/SimulatedDeployment.h"

namespace corvanta {

DeploymentSettings SimulatedDeployment(const sim::Simulator& simulator) {
    return SimulatedDeployment(simulator.Hosts(), simulator.Creds(), simulator.ConnectOverrides(),
                               simulator.CaFile().string());
}

DemoPlatform::DemoPlatform() : simulator_(std::make_unique<sim::Simulator>()) {}

DemoPlatform::~DemoPlatform() {
    // Requests must not go on trusting a CA whose server is gone.
    if (simulator_) SetNetworkSettings(NetworkSettings{});
}

bool DemoPlatform::Start(std::string* error) {
    if (!simulator_->Start(error)) return false;
    // A shop as a seller's looks: some flash sales already running.
    simulator_->AddRunningFlashSales(kDemoRunningFlashSales);
    deployment_ = SimulatedDeployment(*simulator_);
    return SetNetworkSettings(deployment_.Network(), error);
}

const std::string& DemoPlatform::PoolToken() const { return simulator_->Creds().poolToken; }

}  // namespace corvanta
