#pragma once
// Demo mode: the platform simulator runs inside this process on loopback, every host points at
// it and its CA is trusted for this run only, so every feature can be tried offline.
#include <memory>
#include <string>

#include "collect/CollectorConfig.h"
#include "sim/platform/Simulator.h"

namespace corvanta {

// The deployment that points every host at `simulator`, with its credentials and CA.
DeploymentSettings SimulatedDeployment(const sim::Simulator& simulator);

class DemoPlatform {
public:
    // Flash sales the demo shop has running from the start.
    static constexpr int kDemoRunningFlashSales = 45;

    DemoPlatform();
    ~DemoPlatform();
    DemoPlatform(const DemoPlatform&) = delete;
    DemoPlatform& operator=(const DemoPlatform&) = delete;

    // Starts the simulator and installs its hosts and CA as this process's network settings.
    bool Start(std::string* error = nullptr);

    // The deployment of the simulated platform, with its credentials and the usual pauses.
    const DeploymentSettings& Deployment() const { return deployment_; }
    CollectorConfig Config() const { return CollectorConfigFrom(deployment_); }
    // A valid selection-pool token, as a user would paste it.
    const std::string& PoolToken() const;
    sim::Simulator& Simulator() { return *simulator_; }

private:
    std::unique_ptr<sim::Simulator> simulator_;
    DeploymentSettings deployment_;
};

}  // namespace corvanta
