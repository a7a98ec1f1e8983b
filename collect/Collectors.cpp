/*
 * Holds the table that ties a collector's lists, columns, start button, rules and recorded
 * settings together, and looks an entry up by its command-line name. The table is built on the
 * first call of Collectors() and handed out by reference from then on, so a pointer from
 * FindCollector() stays good until the program's static objects are destroyed. The status rules
 * above the table are plain functions whose addresses go into the entries.
 */
#include "collect/Collectors.h"

#include "collect/ProductAnalysisControls.h"
#include "collect/SelectionPoolControls.h"
#include "collect/SelectionPoolRun.h"
#include "collect/ShareLinkControls.h"
#include "collect/ShopCollector.h"
#include "collect/WholeShopControls.h"

namespace corvanta {

namespace {

// The done and failed texts are matched as prefixes because a remark or a reason may follow them;
// the invalid-ID text has to match whole.
bool ShopStatusFinal(std::string_view status) {
    using namespace whole_shop;
    return status.starts_with(kDone) || status.starts_with(kFailedPrefix) || status == kInvalidUserId;
}

bool PoolStatusFinal(std::string_view status) {
    using namespace selection_pool;
    // "采集完成" may go on with what is missing ("采集完成，2个商品数获取失败").
    return status.starts_with(kDone) || status.starts_with(kFailedPrefix);
}

// These collectors write their status cell once, at the task's end.
bool AnyTextFinal(std::string_view status) { return !status.empty(); }

// Needs static storage, as do the two arrays below: Collector::settings is a span that points at
// the array and copies nothing.
constexpr CollectorSetting kShopSettings[] = {
    {"pages", whole_shop::kPages},
    {"price", whole_shop::kPriceLow, whole_shop::kPriceHigh},
    {"sales", whole_shop::kSalesLow, whole_shop::kSalesHigh},
    {"pause-ms"},
};
constexpr CollectorSetting kPoolSettings[] = {
    {"pages", selection_pool::kPages},
    {"sort", selection_pool::kSortOrder},
    {"price", selection_pool::kPriceStart, selection_pool::kPriceEnd},
    {"rate", selection_pool::kRateStart, selection_pool::kRateEnd},
    {"sales-stop", selection_pool::kSalesStop},
    {"shop-count", selection_pool::kCountShopProducts, {}, true},
};
constexpr CollectorSetting kAnalysisSettings[] = {
    {"pause-ms"},
};

}  // namespace

const std::vector<Collector>& Collectors() {
    // The entries are positional, so two neighbouring columns or texts that change places still
    // compile. "share" and "analyse" name one list twice because their results go into the pasted
    // rows themselves.
    static const std::vector<Collector> collectors = {
        {"shop", "全店采集", whole_shop::TaskList::kName, whole_shop::ResultList::kName, whole_shop::TaskList::kUserId,
         whole_shop::TaskList::kStatus, whole_shop::kStart, ShopStatusFinal, ShopTaskKeepsRows, kShopSettings},
        {"pool", "快手商品采集", selection_pool::TaskList::kName, selection_pool::ResultList::kName,
         selection_pool::TaskList::kKeyword, selection_pool::TaskList::kStatus, selection_pool::kStart, PoolStatusFinal,
         PoolTaskKeepsRows, kPoolSettings},
        {"share",
         "分享主页链接转换ID",
         share_links::LinkList::kName,
         share_links::LinkList::kName,
         share_links::LinkList::kLink,
         share_links::LinkList::kId,
         share_links::kConvert,
         AnyTextFinal,
         nullptr,
         {}},
        {"analyse", "商品分析", product_analysis::ProductList::kName, product_analysis::ProductList::kName,
         product_analysis::ProductList::kLink, product_analysis::ProductList::kStatus, product_analysis::kStart,
         AnyTextFinal, nullptr, kAnalysisSettings},
    };
    return collectors;
}

const Collector* FindCollector(std::string_view name) {
    for (const Collector& collector : Collectors()) {
        if (collector.name == name) return &collector;
    }
    return nullptr;
}

}  // namespace corvanta
