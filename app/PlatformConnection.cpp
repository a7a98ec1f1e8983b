/*
 * Decides at start-up which platform the program uses and keeps its settings. Open loads the
 * deployment file first; a demo request or an incomplete deployment starts the in-process
 * simulator, whose own settings then replace the loaded ones. The demo credentials come from that
 * simulator and are empty outside demo mode.
 */
#include "app/PlatformConnection.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "net/NetworkSettings.h"
#include "platform/StandardPaths.h"
#include "sim/demo/DemoPlatform.h"

namespace corvanta {

namespace {

// Settings of a demo run live in their own folder unless the caller chose files already.
void UseDemoSettingsFolder() {
    const std::filesystem::path folder = UserConfigDir() / "demo";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // The last argument 0 keeps a value that is already set, which is how files chosen by the
    // caller win.
    setenv("CORVANTA_CONFIG_INI", (folder / "cofig.ini").c_str(), 0);
    setenv("CORVANTA_SECRETS_FILE", (folder / "secrets.json").c_str(), 0);
}

}  // namespace

PlatformConnection::PlatformConnection() = default;
PlatformConnection::~PlatformConnection() = default;

bool PlatformConnection::Open(bool demoRequested, std::string* error) {
    std::vector<std::string> warnings;
    deployment_ = LoadDeploymentSettings(DeploymentSettingsPath(), &warnings);
    for (const std::string& warning : warnings) std::fprintf(stderr, "main: %s\n", warning.c_str());
    // When the configured network settings are refused, Open fails; it does not fall back to the
    // demo.
    if (!demoRequested && deployment_.IsConfigured()) return SetNetworkSettings(deployment_.Network(), error);

    demo_ = std::make_shared<DemoPlatform>();
    if (!demo_->Start(error)) {
        // IsDemo tests this pointer, so a simulator that did not start must not stay here.
        demo_.reset();
        return false;
    }
    std::fprintf(stderr, "main: demo mode, against the built-in simulator on port %u\n",
                 static_cast<unsigned>(demo_->Simulator().Port()));
    deployment_ = demo_->Deployment();
    UseDemoSettingsFolder();
    return true;
}

std::string PlatformConnection::DemoPoolToken() const { return demo_ ? demo_->PoolToken() : std::string(); }

std::string PlatformConnection::DemoStoreCookie() const {
    return demo_ ? demo_->Simulator().MerchantLogin() : std::string();
}

}  // namespace corvanta
