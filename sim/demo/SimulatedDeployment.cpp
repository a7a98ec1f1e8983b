#include "sim/demo/SimulatedDeployment.h"

#include <utility>

namespace corvanta {

DeploymentSettings SimulatedDeployment(const sim::HostNames& hosts, const sim::Credentials& credentials,
                                       std::vector<std::string> connectOverrides, std::string caBundle) {
    DeploymentSettings deployment;
    deployment.MiniProgramHost = hosts.miniProgram;
    deployment.AppHost = hosts.app;
    deployment.MerchantHost = hosts.merchant;
    deployment.LoginHost = hosts.login;
    deployment.ShortLinkHost = hosts.shortLink;
    deployment.MiniProgramFrameHost = hosts.miniProgramFrame;
    deployment.resolveOverrides = std::move(connectOverrides);
    deployment.caBundle = std::move(caBundle);
    // The simulated shop's home page; the console's cookies are set for the hosts' shared domain.
    deployment.DefaultHomePage = "https://" + hosts.app + "/";
    deployment.DefaultCookieDomain = hosts.app.substr(hosts.app.find('.'));
    deployment.miniProgramCookie = credentials.miniProgramCookie;
    deployment.shelfSignature = credentials.nsSig3;
    deployment.shareToken = credentials.shareToken;
    return deployment;
}

}  // namespace corvanta
