#pragma once
// Whole-shop collection: every task row of "list_task" is a shop owner's user ID; its shelf is
// read page by page and the products inside the price and sales ranges go to "超级列表框1".
#include <string>
#include <string_view>

#include "collect/CollectorConfig.h"
#include "platform/WindowPort.h"

namespace corvanta {

// The worker of "开始采集" on the whole-shop tab. Stops early when the thread's stop token is set.
void ShopCollector(WindowPort& window, const CollectorConfig& config);

// One shelf page of a shop as the platform answers it (empty text and status 0 on failure).
std::string ShopPageRequest(const CollectorConfig& config, std::string_view userId, int page, int& status);

}  // namespace corvanta
