#pragma once
// Selection-pool collection: every keyword row of "list_task_快手商品采集" is searched page by
// page in the distribution selection pool; each item becomes a row of "list_商品采集".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collect/CollectorConfig.h"
#include "platform/WindowPort.h"

namespace corvanta {

// The worker of "开始采集" on the selection-pool tab; each click starts one more. Every keyword is
// collected again, unless the list holds an interrupted run (a keyword cut short, or some done
// and some not begun): the run then goes on with it, skipping the keywords done and starting a
// keyword cut short at the cursor after its last page, with its rows and count.
void SelectionPoolRun(WindowPort& window, const CollectorConfig& config);

// Where a keyword cut short goes on: the pages it has and the cursor of the next one.
struct PoolResumePoint {
    long long pages = 0;
    long long cursor = 0;
};
// The status of a keyword whose first `pages` pages are in ("已采集3页，下一页游标60").
std::string PagesDoneStatus(long long pages, long long cursor);
// The resume point in such a status; nothing for any other status.
std::optional<PoolResumePoint> PoolResumeFrom(std::string_view status);
// Whether a keyword's result rows stay when its run is restored: the keyword is done, or goes on
// from its cursor (every other keyword is collected from its first page).
bool PoolTaskKeepsRows(const std::vector<std::string>& task);

// The search request's form body, fields in the platform's order; only the keyword is encoded.
std::string SelectionPoolBody(long long cursor, std::string_view keyword, std::string_view orderType,
                              long long priceStart, long long priceEnd, long long rateStart, long long rateEnd);

// The fixed header block of the search request.
std::string SelectionPoolHeaders(const CollectorConfig& config);

// The shop owner's user ID inside a product image URL ("product/item-<id>-" or
// "product/ITEM_IMAGE-<id>-"); empty when neither marker is there.
std::string ShopIdFromImageUrl(std::string_view imageUrl);

}  // namespace corvanta
