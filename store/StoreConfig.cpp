#include "store/StoreConfig.h"

namespace corvanta {

StoreConfig StoreConfigFrom(const DeploymentSettings& deployment) {
    StoreConfig config;
    config.merchantHost = deployment.merchantHost;
    config.appHost = deployment.appHost;
    config.loginHost = deployment.loginHost;
    return config;
}

std::string StoreLoginUrl(const StoreConfig& config) {
    // Only ":" and "/" of the return address need encoding: a host name holds neither.
    return "https://" + config.loginHost + "/?biz=zone&redirect_url=https%3A%2F%2F" + config.merchantHost +
           "%2Fzone%2Fgoods%2Flist";
}

}  // namespace corvanta
