/*
 * Copies deployment settings into the collector's configuration, and from that configuration
 * builds product page links and tells whether the shelf credentials can be used.
 */
#include "collect/CollectorConfig.h"

namespace corvanta {

// The ID is appended unescaped, so it must already be fit for a query value.
std::string ProductPageLink(const CollectorConfig& config, std::string_view itemId) {
    constexpr std::string_view kScheme = "https://";
    constexpr std::string_view kPath = "/page/kwaishop-goods-detail-h5-vue/detail?id=";
    std::string link;
    link.reserve(kScheme.size() + config.appHost.size() + kPath.size() + itemId.size());
    link.append(kScheme).append(config.appHost).append(kPath).append(itemId);
    return link;
}

// An empty result means no problem; a problem already recorded in the configuration wins over the
// general message, which appears when either credential is empty.
std::string ShelfCredentialsProblem(const CollectorConfig& config) {
    if (!config.credentialsProblem.empty()) return config.credentialsProblem;
    if (config.miniProgramCookie.empty() || config.shelfSignature.empty()) return "未设置小程序凭据";
    return {};
}

// Copied field by field: a setting added to both types reaches the collector only once it is
// assigned here.
CollectorConfig CollectorConfigFrom(const DeploymentSettings& deployment) {
    CollectorConfig config;
    config.miniProgramHost = deployment.miniProgramHost;
    config.appHost = deployment.appHost;
    config.shortLinkHost = deployment.shortLinkHost;
    config.miniProgramFrameHost = deployment.miniProgramFrameHost;
    config.miniProgramCookie = deployment.miniProgramCookie;
    config.shelfSignature = deployment.shelfSignature;
    config.shareToken = deployment.shareToken;
    config.credentialsProblem = deployment.credentialsProblem;
    config.shelfPagePauseMs = deployment.shelfPagePauseMs;
    config.analysisPauseMs = deployment.analysisPauseMs;
    return config;
}

}  // namespace corvanta
