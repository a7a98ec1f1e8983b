/*
 * Binds seven features to their collector routines in the shared registry, four as workers and
 * three as UI routines. Registering again replaces the earlier routines.
 */
#include "app/CollectorFeatures.h"

#include "app/FeatureHandlers.h"
#include "collect/ProductAnalysis.h"
#include "collect/SelectionPoolRun.h"
#include "collect/ShareLinks.h"
#include "collect/ShopCollector.h"

namespace corvanta {

void RegisterCollectorFeatures(const CollectorConfig& config) {
    FeatureHandlers& features = Features();
    // Captured by value: the routine runs long after this call returns, when the caller's
    // configuration may be gone. Later changes to that object therefore reach no routine until
    // registration is repeated.
    features.SetWorker(Feature::WholeShopCollection, [config](WindowPort& window) { ShopCollector(window, config); });
    features.SetWorker(Feature::SelectionPoolCollection,
                       [config](WindowPort& window) { SelectionPoolRun(window, config); });
    features.SetWorker(Feature::ShareLinkConversion,
                       [config](WindowPort& window) { ShareLinkResolve(window, config); });
    features.SetWorker(Feature::ProductAnalysis, [config](WindowPort& window) { ProductAnalysis(window, config); });
    features.SetUiRoutine(Feature::PasteShareLinks,
                          [config](QWidget&, WindowPort& window) { PasteShareLinks(window, config); });
    // These last two work from the window's port alone and need no configuration.
    features.SetUiRoutine(Feature::CopyIds, [](QWidget&, WindowPort& window) { CopyAllIds(window); });
    features.SetUiRoutine(Feature::PasteLinks, [](QWidget&, WindowPort& window) { PasteProductLinks(window); });
}

}  // namespace corvanta
