#pragma once
// The platform the program talks to: the configured deployment, or in demo mode the simulator
// started inside the program (builds without the simulator have the deployment alone).
#include <memory>
#include <string>

#include "net/DeploymentSettings.h"

namespace corvanta {

class DemoPlatform;

class PlatformConnection {
public:
    PlatformConnection();
    ~PlatformConnection();

    // Demo mode when asked for, or when the deployment does not name all six hosts. In demo
    // mode the token and the store cookie are kept apart from the user's own (a demo folder,
    // no keyring), so trying the program never touches real credentials. False with *error
    // when neither works.
    bool Open(bool demoRequested, std::string* error);

    bool IsDemo() const { return demo_ != nullptr; }
    const DeploymentSettings& Deployment() const { return deployment_; }
    // The simulated account's selection-pool token (demo mode only).
    std::string DemoPoolToken() const;
    // A fresh login of the simulated merchant, as a cookie text (demo mode only).
    std::string DemoStoreCookie() const;

private:
    // Shared rather than unique: the build without the simulator never makes one, and only
    // the code that makes one needs the whole class.
    std::shared_ptr<DemoPlatform> demo_;
    DeploymentSettings deployment_;
};

}  // namespace corvanta
