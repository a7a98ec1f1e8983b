#pragma once
// The controls of product analysis: a hidden group box on the "设置秒杀" page with its list and
// buttons, and the texts the analysis writes into the rows.
#include <array>
#include <string_view>

#include "platform/ControlNames.h"

namespace corvanta::product_analysis {

// One row per pasted product link; the analysis fills the other columns.
struct ProductList {
    static constexpr std::string_view kName = "list_商品信息";
    enum Column : int {
        kNumber,
        kLink,  // the pasted link; the item ID once a request was sent
        kTitle,
        kSold,
        kReviews,
        kPrice,
        kDelivery,
        kShopSales,
        kShopProducts,
        kShopName,
        kShopType,
        kShopId,
        kStatus,
        kCount
    };
    static constexpr std::array<ColumnSpec, kCount> kColumns = {{
        {.caption = "序号", .width = 50, .numeric = true},
        {"ID", 100},
        {"标题", 100},
        {.caption = "已售", .width = 60, .rightAligned = true, .numeric = true},
        {.caption = "评价", .width = 60, .rightAligned = true, .numeric = true},
        {.caption = "价格", .width = 60, .rightAligned = true, .numeric = true},
        {"发货时间", 60},
        {.caption = "店铺销量", .width = 60, .rightAligned = true, .numeric = true},
        {.caption = "店铺商品数", .width = 80, .rightAligned = true, .numeric = true},
        {"店铺名", 80},
        {"店铺类型", 60},
        {"店铺id", 80},
        {"状态", 60},
    }};
};

// Created hidden, with everything inside it: the user cannot reach the analysis.
inline constexpr std::string_view kGroup = "分组框1";
inline constexpr std::string_view kPasteLinks = "按钮18";
inline constexpr std::string_view kStart = "按钮17";
inline constexpr std::string_view kExport = "按钮19";

// The status column.
inline constexpr std::string_view kNoItemId = "链接中没有商品ID";
inline constexpr std::string_view kFailedPrefix = "分析失败: ";  // followed by the reason
inline constexpr std::string_view kNormal = "正常";              // the product page shows no notice
// An answer without an error that still holds no product: "正常" would read as success.
inline constexpr std::string_view kNoProductInAnswer = "答复中没有商品标题";

// Asked before pasting links into a list that has rows.
inline constexpr std::string_view kAskClear = "是否清除当前列表信息";

inline constexpr std::array kControls = {
    ControlName{ProductList::kName, ControlKind::List}, ControlName{kGroup, ControlKind::GroupBox},
    ControlName{kPasteLinks, ControlKind::Button},      ControlName{kStart, ControlKind::Button},
    ControlName{kExport, ControlKind::Button},
};

}  // namespace corvanta::product_analysis
