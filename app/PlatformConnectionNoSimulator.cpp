// The platform connection of a build without the simulator (Windows): the configured
// deployment is the only platform there is.
#include <cstdio>

#include "app/PlatformConnection.h"
#include "net/NetworkSettings.h"
#include "platform/Utf8Path.h"

namespace corvanta {

// Defined here although empty: the header only declares DemoPlatform, and a shared_ptr can be
// destroyed without the whole class.
PlatformConnection::PlatformConnection() = default;
PlatformConnection::~PlatformConnection() = default;

bool PlatformConnection::Open(bool demoRequested, std::string* error) {
    const std::filesystem::path file = DeploymentSettingsPath();
    // Refused before the settings file is read, so deployment_ keeps its initial state and only
    // *error is filled.
    if (demoRequested) {
        *error = "此版本不含演示模式（内置模拟平台）。请在部署设置文件 " + Utf8FromPath(file) +
                 " 中填写平台的六个地址后直接启动本程序。";
        return false;
    }
    std::vector<std::string> warnings;
    deployment_ = LoadDeploymentSettings(file, &warnings);
    // Warnings go to stderr and do not stop the start; only the checks below decide whether Open
    // succeeds.
    for (const std::string& warning : warnings) std::fprintf(stderr, "main: %s\n", warning.c_str());
    if (deployment_.IsConfigured()) return SetNetworkSettings(deployment_.Network(), error);
    *error = "部署设置文件 " + Utf8FromPath(file) +
             " 未填写平台的全部六个地址（可参照程序目录中的 deployment.example.ini）。此版本不含演示模式，"
             "填写后请重新启动本程序。";
    return false;
}

// Empty, just as the build with the simulator answers outside demo mode, so callers need no
// special case.
std::string PlatformConnection::DemoPoolToken() const { return std::string(); }

std::string PlatformConnection::DemoStoreCookie() const { return std::string(); }

}  // namespace corvanta
