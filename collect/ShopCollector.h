#pragma once
// Whole-shop collection: every task row of "list_task" is a shop owner's user ID; its shelf is
// read page by page and the products inside the price and sales ranges go to "超级列表框1".
#include <string>
#include <string_view>
#include <vector>

#include "collect/CollectorConfig.h"
#include "platform/WindowPort.h"

namespace corvanta {

// The worker of "开始采集" on the whole-shop tab. Stops early when the thread's stop token is set.
// A shop left "采集中" by an interrupted run goes on from its next page, and the results are kept
// without asking: they hold that run's rows.
void ShopCollector(WindowPort& window, const CollectorConfig& config);

// The status of a shop whose first `pages` pages are collected ("采集中，已采集3页").
std::string PagesDoneStatus(long long pages);
// The pages an interrupted run had collected, from the task's status; 0 for any other status.
long long PagesDone(std::string_view status);
// Whether a task row's result rows stay when its run is restored or goes on: the shop is done,
// or it goes on from the page after those it had (every other shop is collected from page 1).
bool ShopTaskKeepsRows(const std::vector<std::string>& task);

// A user ID that may go into a shelf request: not empty, UTF-8, without blanks or control
// characters. Other rows are marked "用户ID无效" and send nothing.
bool IsValidUserId(std::string_view userId);

// One shelf page of a shop as the platform answers it (empty text and status 0 on failure). Every
// query value is percent-encoded.
std::string ShopPageRequest(const CollectorConfig& config, std::string_view userId, int page, int& status);

}  // namespace corvanta
