#pragma once
// Plugs the store features into the flash-sale tab: the four workers, the login and the
// session loaded with the main window.
#include "app/StoreLogin.h"
#include "store/StoreConfig.h"

namespace corvanta {

class SecretStore;

// The login saves into `secrets`, which must outlive the registration.
void RegisterStoreFeatures(const StoreConfig& config, BrowserDoor door, SecretStore& secrets);

}  // namespace corvanta
