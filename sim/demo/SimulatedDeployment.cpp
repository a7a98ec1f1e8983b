/*
 * Builds a DeploymentSettings from a simulator's host names, credentials, connect overrides and CA
 * bundle; fields not assigned here keep the values a new DeploymentSettings has.
 */
#include "sim/demo/SimulatedDeployment.h"

#include <utility>

namespace corvanta {

DeploymentSettings SimulatedDeployment(const sim::HostNames& hosts, const sim::Credentials& credentials,
                                       std::vector<std::string> connectOverrides, std::string caBundle) {
    DeploymentSettings deployment;
    deployment.miniProgramHost = hosts.miniProgram;
    deployment.appHost = hosts.app;
    deployment.merchantHost = hosts.merchant;
    deployment.loginHost = hosts.login;
    deployment.shortLinkHost = hosts.shortLink;
    deployment.miniProgramFrameHost = hosts.miniProgramFrame;
    deployment.resolveOverrides = std::move(connectOverrides);
    deployment.caBundle = std::move(caBundle);
    // The simulated shop's home page; the console's cookies are set for the hosts' shared domain.
    deployment.defaultHomePage = "https://" + hosts.app + "/";
    // Keeps the app host from its first dot on, dot included: "app.example.test" gives
    // ".example.test". The host must contain a dot, as substr throws std::out_of_range when find
    // returns npos.
    deployment.defaultCookieDomain = hosts.app.substr(hosts.app.find('.'));
    deployment.miniProgramCookie = credentials.miniProgramCookie;
    deployment.shelfSignature = credentials.shelfSignature;
    deployment.shareToken = credentials.shareToken;
    return deployment;
}

}  // namespace corvanta
