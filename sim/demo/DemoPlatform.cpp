#include "sim/demo/DemoPlatform.h"

#include "net/NetworkSettings.h"

namespace corvanta {

DeploymentSettings SimulatedDeployment(const sim::Simulator& simulator) {
    DeploymentSettings deployment;
    const sim::HostNames& hosts = simulator.Hosts();
    deployment.MiniProgramHost = hosts.miniProgram;
    deployment.AppHost = hosts.app;
    deployment.MerchantHost = hosts.merchant;
    deployment.LoginHost = hosts.login;
    deployment.ShortLinkHost = hosts.shortLink;
    deployment.MiniProgramFrameHost = hosts.miniProgramFrame;
    deployment.resolveOverrides = simulator.ConnectOverrides();
    deployment.caBundle = simulator.CaFile().string();
    // The simulated shop's home page; the console's cookies are set for the hosts' shared domain.
    deployment.DefaultHomePage = "https://" + hosts.app + "/";
    deployment.DefaultCookieDomain = hosts.app.substr(hosts.app.find('.'));
    const sim::Credentials& credentials = simulator.Creds();
    deployment.miniProgramCookie = credentials.miniProgramCookie;
    deployment.shelfSignature = credentials.nsSig3;
    deployment.shareToken = credentials.shareToken;
    return deployment;
}

DemoPlatform::DemoPlatform() : simulator_(std::make_unique<sim::Simulator>()) {}

DemoPlatform::~DemoPlatform() {
    // Requests must not go on trusting a CA whose server is gone.
    if (simulator_) SetNetworkSettings(NetworkSettings{});
}

bool DemoPlatform::Start(std::string* error) {
    if (!simulator_->Start(error)) return false;
    deployment_ = SimulatedDeployment(*simulator_);
    return SetNetworkSettings(deployment_.Network(), error);
}

const std::string& DemoPlatform::PoolToken() const { return simulator_->Creds().poolToken; }

}  // namespace corvanta
