#pragma once
// The deployment that points every platform host at a simulator: its hosts, credentials and CA,
// reached through connect overrides. Free of the server, so a program that only knows where a
// simulator runs (a test under Wine) builds it the same way as demo mode does.
#include <string>
#include <vector>

#include "net/DeploymentSettings.h"
#include "sim/platform/Simulator.h"

namespace corvanta {

DeploymentSettings SimulatedDeployment(const sim::HostNames& hosts, const sim::Credentials& credentials,
                                       std::vector<std::string> connectOverrides, std::string caBundle);

}  // namespace corvanta
