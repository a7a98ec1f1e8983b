#include "sim/demo/DemoPlatform.h"

#include "net/NetworkSettings.h"

namespace corvanta {

DemoPlatform::DemoPlatform() : simulator_(std::make_unique<sim::Simulator>()) {}

DemoPlatform::~DemoPlatform() {
    // Requests must not go on trusting a CA whose server is gone.
    if (simulator_) SetNetworkSettings(NetworkSettings{});
}

bool DemoPlatform::Start(std::string* error) {
    if (!simulator_->Start(error)) return false;
    const sim::HostNames& hosts = simulator_->Hosts();
    deployment_.MiniProgramHost = hosts.miniProgram;
    deployment_.AppHost = hosts.app;
    deployment_.MerchantHost = hosts.merchant;
    deployment_.LoginHost = hosts.login;
    deployment_.ShortLinkHost = hosts.shortLink;
    deployment_.MiniProgramFrameHost = hosts.miniProgramFrame;
    deployment_.resolveOverrides = simulator_->ConnectOverrides();
    deployment_.caBundle = simulator_->CaFile().string();
    const sim::Credentials& credentials = simulator_->Creds();
    deployment_.miniProgramCookie = credentials.miniProgramCookie;
    deployment_.shelfSignature = credentials.nsSig3;
    deployment_.shareToken = credentials.shareToken;
    return SetNetworkSettings(deployment_.Network(), error);
}

const std::string& DemoPlatform::PoolToken() const { return simulator_->Creds().poolToken; }

}  // namespace corvanta
