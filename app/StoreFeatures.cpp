/*
 * Connects the store code to the feature table, so that the flash-sale buttons have something to
 * run. The workers, the login and the session loader all share the one process-wide StoreSession,
 * which is how a login reaches the next worker run. Workers hold their own copy of the config but
 * only a reference to the session, so the session must outlive the handlers.
 */
#include "app/StoreFeatures.h"

#include <memory>

#include "app/FeatureHandlers.h"
#include "store/FlashSaleCancellation.h"
#include "store/FlashSaleCreation.h"
#include "store/FlashSaleListing.h"
#include "store/ShopWritePlan.h"
#include "store/StoreProductListing.h"
#include "store/StoreSession.h"

namespace corvanta {

void RegisterStoreFeatures(const StoreConfig& config, BrowserDoor door, SecretStore& secrets) {
    FeatureHandlers& features = Features();
    StoreSession& session = ProcessStoreSession();
    features.SetWorker(Feature::StoreProductListing,
                       [config, &session](WindowPort& window) { StoreProductListing(window, config, session); });
    features.SetShopWriter(Feature::FlashSaleCreation, [config, &session](WindowPort& window, StoreWriteLog* log) {
        FlashSaleCreation(window, config, session, log);
    });
    features.SetWorker(Feature::FlashSaleListing,
                       [config, &session](WindowPort& window) { FlashSaleListing(window, config, session); });
    features.SetShopWriter(Feature::FlashSaleCancellation, [config, &session](WindowPort& window, StoreWriteLog* log) {
        FlashSaleCancellation(window, config, session, log);
    });
    // Nothing is sent to the shop before the user has seen what will be sent.
    features.SetStartCheck(Feature::FlashSaleCreation, ConfirmCreation);
    features.SetStartCheck(Feature::FlashSaleCancellation, ConfirmCancellation);
    // Shared ownership lets the handler be copied while every copy uses the same StoreLogin, whose
    // browserOpen_ flag has to persist from one click to the next.
    auto login = std::make_shared<StoreLogin>(std::move(door), config, session, secrets);
    features.SetUiRoutine(Feature::StoreLogin, [login](QWidget&, WindowPort& port) { login->Run(port); });
    features.SetStoreSessionLoader([&session](const std::string& cookie) { session.Replace(cookie); });
}

}  // namespace corvanta
