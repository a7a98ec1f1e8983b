#pragma once
// What the collectors take from the deployment: the platform's hosts, the mini-program
// credentials and the pauses. Filled from the deployment settings (or by demo mode).
#include <string>
#include <string_view>

#include "net/DeploymentSettings.h"

namespace corvanta {

struct CollectorConfig {
    std::string miniProgramHost;
    std::string appHost;
    std::string shortLinkHost;
    std::string miniProgramFrameHost;

    std::string miniProgramCookie;  // the mini-program session cookie text (secret)
    std::string shelfSignature;     // the shelf request's signature parameter
    std::string shareToken;         // product-detail share token
    // Why the deployment's secrets cannot sign a shelf request (DeploymentSettings), or empty.
    std::string credentialsProblem;

    int shelfPagePauseMs = 3000;  // between two shelf pages of a shop
    int analysisPauseMs = 1000;   // after each analysed product
    int retryPauseMs = 1000;      // first pause before retrying a transient failure; doubles
};

// The product page of an item on the app host, as the result lists show it.
std::string ProductPageLink(const CollectorConfig& config, std::string_view itemId);

// Why the whole-shop shelf requests cannot be sent as this config stands, as a task row shows
// it; empty when the session cookie and the signature are there.
std::string ShelfCredentialsProblem(const CollectorConfig& config);

// The collectors' part of the deployment settings.
CollectorConfig CollectorConfigFrom(const DeploymentSettings& deployment);

}  // namespace corvanta
