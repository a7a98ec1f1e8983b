#pragma once
// The store part of the flash-sale tab "商品秒杀": the inner pages "设置秒杀" (shop products,
// flash-sale creation) and "取消秒杀" (running flash sales, cancellation). Workers, the window,
// the command line and the tests name these controls through this header only.
#include <array>
#include <string_view>

#include "platform/ControlNames.h"

namespace corvanta::store {

// Lists.
inline constexpr std::string_view kProductList = "超级列表框3";    // shop products, "序号" from 1
inline constexpr std::string_view kFlashSaleList = "超级列表框4";  // running flash sales, "序号" from 0

// Columns of kProductList.
enum ProductColumn {
    kProductNumber,
    kProductId,
    kProductTitle,
    kProductSales,
    kProductSales30,
    kProductPrice,
    kProductCreated,
    kProductStatus,
    kProductColumnCount
};
inline constexpr std::array<ColumnSpec, kProductColumnCount> kProductColumns = {{
    {.caption = "序号", .width = 50, .numeric = true},
    {"ID", 80},
    {"标题", 300},
    {.caption = "销量", .width = 60, .rightAligned = true, .numeric = true},
    {.caption = "30日", .width = 60, .rightAligned = true, .numeric = true},
    {.caption = "价格", .width = 60, .rightAligned = true, .numeric = true},
    {"创建时间", 120},
    {"状态", 200},
}};

// Columns of kFlashSaleList.
enum FlashSaleColumn { kSaleNumber, kSaleId, kSaleProductId, kSaleTitle, kSaleStatus, kSaleColumnCount };
inline constexpr std::array<ColumnSpec, kSaleColumnCount> kFlashSaleColumns = {{
    {.caption = "序号", .width = 50, .numeric = true},
    {"活动ID", 120},
    {"商品id", 120},
    {"标题", 400},
    {"状态", 200},
}};

// Boxes, read again for every row.
inline constexpr std::string_view kDiscountBox = "编辑框_折扣";                   // whole percent, default "95"
inline constexpr std::string_view kCreationPauseBox = "编辑框_秒杀延迟";          // ms after each row, default "0"
inline constexpr std::string_view kCancellationPauseBox = "编辑框_取消秒杀延迟";  // ms, default "1000"

// Buttons and their idle captions.
inline constexpr std::string_view kListProductsButton = "按钮_读取店铺商品列表";
inline constexpr std::string_view kCreateButton = "按钮12";
inline constexpr std::string_view kListSalesButton = "按钮13";
inline constexpr std::string_view kCancelButton = "按钮14";
inline constexpr std::string_view kLoginButtonCreatePage = "按钮15";
inline constexpr std::string_view kLoginButtonCancelPage = "按钮16";
inline constexpr std::string_view kListProductsCaption = "读取商品";
inline constexpr std::string_view kCreateCaption = "商品秒杀";
inline constexpr std::string_view kListSalesCaption = "读取秒杀商品";
inline constexpr std::string_view kCancelCaption = "取消秒杀";
inline constexpr std::string_view kLoginCaption = "登录店铺";

// Status texts. A created flash sale's status is kCreated directly followed by the request ID.
inline constexpr std::string_view kCreated = "成功";
inline constexpr std::string_view kCancelled = "执行完成";
inline constexpr std::string_view kLoginWindowCaption = "登录完成后手动关闭窗口更新cookie";

// The tab control of the two inner pages and the captions beside the boxes are the shell's
// (collect/MainWindowControls.h).
inline constexpr std::array<ControlName, 11> kStoreControls = {{
    {kProductList, ControlKind::List},
    {kFlashSaleList, ControlKind::List},
    {kDiscountBox, ControlKind::EditBox},
    {kCreationPauseBox, ControlKind::EditBox},
    {kCancellationPauseBox, ControlKind::EditBox},
    {kListProductsButton, ControlKind::Button},
    {kCreateButton, ControlKind::Button},
    {kListSalesButton, ControlKind::Button},
    {kCancelButton, ControlKind::Button},
    {kLoginButtonCreatePage, ControlKind::Button},
    {kLoginButtonCancelPage, ControlKind::Button},
}};

}  // namespace corvanta::store
