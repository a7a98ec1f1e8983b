#pragma once
// What a flash-sale creation or cancellation is about to do, said before it starts: the rows it
// acts on and the question the user answers first. The window and the command line ask with
// these texts; the workers act on the same rows.
#include <string>
#include <string_view>
#include <vector>

#include "platform/WindowPort.h"
#include "store/StoreControls.h"

namespace corvanta {

// A shop-writing feature as the journal, the window and the command line name it.
struct ShopWriteKind {
    std::string_view name;     // the journal's and the command line's: "flash-create", "flash-cancel"
    std::string_view caption;  // the window's button: "商品秒杀", "取消秒杀"
    std::string_view list;     // the list it acts on
    int statusColumn;
    int columns;
};
inline constexpr ShopWriteKind kFlashCreateKind{"flash-create", store::kCreateCaption, store::kProductList,
                                                store::kProductStatus, store::kProductColumnCount};
inline constexpr ShopWriteKind kFlashCancelKind{"flash-cancel", store::kCancelCaption, store::kFlashSaleList,
                                                store::kSaleStatus, store::kSaleColumnCount};

// The rows of `list` a shop write acts on, ascending: the selected rows when the user selected
// any, else every row. `selected` (when given) tells which of the two it was.
std::vector<int> RowsToActOn(WindowPort& window, std::string_view list, bool* selected = nullptr);

// "售价 ¥46.89 → 秒杀价 ¥44.54": a list's price cell in yuan at `percent`, priced as the creation
// prices a SKU. Empty when the cell holds no price.
std::string FlashSalePriceExample(std::string_view priceCell, int percent);

// The question before a creation of `products` flash sales at `percent` (`example` from
// FlashSalePriceExample, possibly empty), with `pauseMs` after each product.
std::string CreationQuestion(int products, bool selected, int percent, std::string_view example, long long pauseMs);
// The question before cancelling `sales` flash sales with `pauseMs` after each.
std::string CancellationQuestion(int sales, bool selected, long long pauseMs);

// Asked before "商品秒杀" and "取消秒杀" start: false (nothing to be sent) when the user says no,
// when there is no row to act on or the discount is unusable, each with its message.
bool ConfirmCreation(WindowPort& window);
bool ConfirmCancellation(WindowPort& window);

// Below this discount the question warns ("8" typed for 8折 sells at 8 %).
inline constexpr int kLowDiscountPercent = 50;
inline constexpr std::string_view kLowDiscountWarning = "折扣低于5折，请确认";
inline constexpr std::string_view kNoProductsMessage = "列表中没有商品，请先点击“读取商品”";
inline constexpr std::string_view kNoSalesMessage = "列表中没有秒杀活动，请先点击“读取秒杀商品”";

}  // namespace corvanta
