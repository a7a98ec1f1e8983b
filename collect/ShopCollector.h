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

// A user ID that may go into a shelf request: not empty, UTF-8, without blanks or control
// characters. Other rows are marked "用户ID无效" and send nothing.
bool IsValidUserId(std::string_view userId);

// One shelf page of a shop as the platform answers it (empty text and status 0 on failure). Every
// query value is percent-encoded.
std::string ShopPageRequest(const CollectorConfig& config, std::string_view userId, int page, int& status);

}  // namespace corvanta
