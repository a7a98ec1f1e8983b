#pragma once
// Selection-pool collection: every keyword row of "list_task_快手商品采集" is searched page by
// page in the distribution selection pool; each item becomes a row of "list_商品采集".
#include <string>
#include <string_view>

#include "collect/CollectorConfig.h"
#include "platform/WindowPort.h"

namespace corvanta {

// The worker of "开始采集" on the selection-pool tab; each click starts one more.
void SelectionPoolRun(WindowPort& window, const CollectorConfig& config);

// The search request's form body, fields in the platform's order; only the keyword is encoded.
std::string SelectionPoolBody(long long cursor, std::string_view keyword, std::string_view orderType,
                              long long priceStart, long long priceEnd, long long rateStart, long long rateEnd);

// The fixed header block of the search request.
std::string SelectionPoolHeaders(const CollectorConfig& config);

// The shop owner's user ID inside a product image URL ("product/item-<id>-" or
// "product/ITEM_IMAGE-<id>-"); empty when neither marker is there.
std::string ShopIdFromImageUrl(std::string_view imageUrl);

}  // namespace corvanta
