#pragma once
// What the store features take from the deployment: the console's hosts and the retry pause.
// The pauses between rows are the tab's boxes, read for every row.
#include <string>

#include "net/DeploymentSettings.h"

namespace corvanta {

struct StoreConfig {
    std::string merchantHost;  // the merchant console (product filter, flash sales, CSRF refresh)
    std::string appHost;       // the product detail with its SKUs
    std::string loginHost;     // the merchant login page, opened in the browser
    int retryPauseMs = 1000;   // first pause before retrying a transient failure; doubles
};

StoreConfig StoreConfigFrom(const DeploymentSettings& deployment);

// The page the login starts at: the login host, sent back to the console's product list.
std::string StoreLoginUrl(const StoreConfig& config);

}  // namespace corvanta
