#pragma once
// Flash-sale creation: one flash sale for every row of "超级列表框3", at the discount of
// "编辑框_折扣", with half of the product's stock; the outcome goes into the row's "状态".
#include <optional>
#include <string>
#include <string_view>

#include "platform/WindowPort.h"
#include "store/StoreConfig.h"
#include "store/StoreSession.h"
#include "store/StoreWriteLog.h"

namespace corvanta {

// The worker of "商品秒杀". Reads the rows once (the selected rows, or every row); each of them
// is sent again on every run, also rows already marked "成功" (the console refuses a second
// running sale), unless `log` goes on with an interrupted run. The discount and the pause are
// read for every row. Each creation happens at most once (store/ShopWrite.h); a row whose
// outcome nobody can tell shows "结果未知: " and why. An expired login stops the run at its row,
// with one notice, and the next run goes on from that row. The run ends with its summary in the
// status text.
void FlashSaleCreation(WindowPort& window, const StoreConfig& config, const StoreSession& session);
void FlashSaleCreation(WindowPort& window, const StoreConfig& config, const StoreSession& session, StoreWriteLog* log);

// The discount box as a whole percent from 1 to 99; nothing for anything else ("", "abc",
// "95%", "95.5", "0", "100"), since any of those would sell at a price nobody meant.
std::optional<int> DiscountPercent(std::string_view box);
// The message shown for a box that DiscountPercent refuses.
std::string DiscountMessage(std::string_view box);

// The flash-sale price in fen of a sale price in fen at a discount (0.95 for 95 %): the
// discounted price cut to whole fen, but at least 1 yuan below the sale price. May be 0 or
// negative for cheap SKUs, which are then left out of the sale.
long long FlashSalePrice(long long salePrice, double discount);

}  // namespace corvanta
