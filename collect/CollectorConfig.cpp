#include "collect/CollectorConfig.h"

namespace corvanta {

CollectorConfig CollectorConfigFrom(const DeploymentSettings& deployment) {
    CollectorConfig config;
    config.miniProgramHost = deployment.MiniProgramHost;
    config.appHost = deployment.AppHost;
    config.shortLinkHost = deployment.ShortLinkHost;
    config.miniProgramFrameHost = deployment.MiniProgramFrameHost;
    config.miniProgramCookie = deployment.miniProgramCookie;
    config.nsSig3 = deployment.shelfSignature;
    config.shareToken = deployment.shareToken;
    config.shelfPagePauseMs = deployment.shelfPagePauseMs;
    config.analysisPauseMs = deployment.analysisPauseMs;
    return config;
}

}  // namespace corvanta
