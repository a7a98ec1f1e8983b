#pragma once
// What the whole-shop benchmarks share: shops with enough full shelf pages, and a window with
// the tab's ranges wide open.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "collect/CollectorConfig.h"
#include "collect/ListColumns.h"
#include "collect/WholeShopControls.h"
#include "platform/MemoryWindow.h"
#include "sim/demo/DemoPlatform.h"
#include "sim/platform/Catalog.h"

namespace corvanta::bench {

// Starts the simulator and points `config` at it, with no pause between shelf pages; false (with
// a message on standard error) when it did not start.
inline bool StartSimulatedShops(DemoPlatform& demo, CollectorConfig& config) {
    std::string error;
    if (!demo.Start(&error)) {
        std::fprintf(stderr, "the simulator did not start: %s\n", error.c_str());
        return false;
    }
    config = demo.Config();
    config.shelfPagePauseMs = 0;
    return true;
}

// The user IDs of the first `count` shops with at least `pages` full pages.
inline std::vector<std::string> ShopsWithPages(const sim::Catalog& goods, int count, int pages) {
    std::vector<std::string> userIds;
    for (long long id = 100000; static_cast<int>(userIds.size()) < count; ++id) {
        const auto shop = goods.FindShop(std::to_string(id));
        if (shop && shop->productCount >= pages * sim::kShelfPageSize) userIds.push_back(shop->userId);
    }
    return userIds;
}

// A window collecting `pages` pages a shop, every product kept.
inline std::unique_ptr<MemoryWindow> WholeShopWindow(int pages) {
    namespace tab = whole_shop;
    auto window = std::make_unique<MemoryWindow>();
    DeclareMainWindow(*window);
    window->SetText(tab::kPages, std::to_string(pages));
    window->SetText(tab::kPriceLow, "0");
    window->SetText(tab::kPriceHigh, "999999");
    window->SetText(tab::kSalesLow, "0");
    window->SetText(tab::kSalesHigh, "999999");
    return window;
}

}  // namespace corvanta::bench
