#pragma once
// Where the features plug into the main window. Each feature button calls the routine
// registered for its feature: worker routines run on a thread of their own (their stop token
// is the thread's CurrentStopToken()), UI routines run on the UI thread. A feature without a
// routine does nothing beyond its button's usual caption change.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/WindowPort.h"

class QWidget;

namespace corvanta {

enum class Feature {
    WholeShopCollection,      // 按钮3, worker, toggles
    SelectionPoolCollection,  // 按钮8, worker, one more run per click
    ShareLinkConversion,      // 按钮6, worker, one more run per click
    CopyIds,                  // 按钮7, UI thread
    PasteShareLinks,          // 按钮1, UI thread
    ProductAnalysis,          // 按钮17, worker, toggles
    PasteLinks,               // 按钮18, UI thread
    StoreProductListing,      // 按钮_读取店铺商品列表, worker, toggles
    FlashSaleCreation,        // 按钮12, worker, toggles
    FlashSaleListing,         // 按钮13, worker, toggles
    FlashSaleCancellation,    // 按钮14, worker, toggles
    StoreLogin,               // 按钮15 and 按钮16, UI thread
    Count,                    // how many features there are; keep it last
};

class StoreWriteLog;

using WorkerRoutine = std::function<void(WindowPort&)>;
// The worker of a feature that writes to the shop, with the record its run keeps (the window
// journals every such run, so an interrupted one can be restored and checked).
using ShopWriteRoutine = std::function<void(WindowPort&, StoreWriteLog* log)>;
using UiRoutine = std::function<void(QWidget& window, WindowPort& port)>;
// Asked on the UI thread before a worker feature starts; false starts nothing (the user said no,
// or there is nothing to do, which the check has said).
using StartCheck = std::function<bool(WindowPort& port)>;
// Receives the merchant-console cookie text when the main window is created.
using StoreSessionLoader = std::function<void(const std::string& cookie)>;

class FeatureHandlers {
public:
    void SetWorker(Feature feature, WorkerRoutine routine);
    // For FlashSaleCreation and FlashSaleCancellation; it takes the place of a plain worker.
    void SetShopWriter(Feature feature, ShopWriteRoutine routine);
    void SetUiRoutine(Feature feature, UiRoutine routine);
    void SetStartCheck(Feature feature, StartCheck check);
    void SetStoreSessionLoader(StoreSessionLoader loader) { storeSessionLoader_ = std::move(loader); }

    WorkerRoutine Worker(Feature feature) const;
    ShopWriteRoutine ShopWriter(Feature feature) const;
    UiRoutine Ui(Feature feature) const;
    StartCheck Check(Feature feature) const;
    const StoreSessionLoader& SessionLoader() const { return storeSessionLoader_; }
    void Clear();

private:
    static constexpr int kFeatures = static_cast<int>(Feature::Count);
    std::array<WorkerRoutine, kFeatures> workers_;
    std::array<ShopWriteRoutine, kFeatures> shopWriters_;
    std::array<UiRoutine, kFeatures> uiRoutines_;
    std::array<StartCheck, kFeatures> checks_;
    StoreSessionLoader storeSessionLoader_;
};

// The program's one registry; filled on the UI thread before or after the window exists.
FeatureHandlers& Features();

}  // namespace corvanta
