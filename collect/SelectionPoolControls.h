#pragma once
// The controls of the "快手商品采集" tab (the distribution selection pool): its two lists, the
// search settings, the token box, buttons, and the texts its task list shows.
#include <array>
#include <string>
#include <string_view>

#include "platform/ControlNames.h"

namespace corvanta::selection_pool {

// The collected items.
struct ResultList {
    static constexpr std::string_view kName = "list_商品采集";
    enum Column : int {
        kNumber,
        kTitle,
        kLink,
        kPrice,
        kSales30Days,
        kCommissionRate,
        kProfit,
        kPromoters,
        kShopId,
        kShopProductCount,
        kImage,
        kKeyword,
        kCount
    };
    static constexpr std::array<ColumnSpec, kCount> kColumns = {{
        {.caption = "序号", .width = 50, .numeric = true},
        {"标题", 300},
        {"链接", 50},
        {.caption = "价格", .width = 50, .numeric = true},
        {.caption = "30天销量", .width = 80, .numeric = true},
        {.caption = "佣金", .width = 50, .numeric = true},
        {.caption = "可赚", .width = 50, .numeric = true},
        {.caption = "同行上架次数", .width = 100, .numeric = true},
        {"店铺id", 50},
        {.caption = "商品数", .width = 60, .rightAligned = true, .numeric = true},
        {"主图", 50},
        {"关键词", 80},
    }};
};

// One row per keyword.
struct TaskList {
    static constexpr std::string_view kName = "list_task_快手商品采集";
    enum Column : int { kNumber, kKeyword, kStatus, kTotal, kCount };
    static constexpr std::array<ColumnSpec, kCount> kColumns = {{
        {.caption = "序号", .width = 50, .numeric = true},
        {"关键词", 100},
        {"执行状态", 120},
        {.caption = "采集数量", .width = 80, .rightAligned = true, .numeric = true},
    }};
};

inline constexpr std::string_view kPages = "编辑框_采集页数";
inline constexpr std::string_view kPriceStart = "编辑框_价格开始";
inline constexpr std::string_view kPriceEnd = "编辑框_价格结束";
inline constexpr std::string_view kRateStart = "编辑框_佣金开始";
inline constexpr std::string_view kRateEnd = "编辑框_佣金结束";
inline constexpr std::string_view kSalesStop = "编辑框_销量设置";  // only with the sales order
inline constexpr std::string_view kToken = "编辑框_token";
inline constexpr std::string_view kSortOrder = "组合框_快手商品采集排序";
// The items of kSortOrder by index.
enum SortIndex : int { kSortGeneral, kSortSales, kSortCommission, kSortCount };
inline constexpr std::array<std::string_view, kSortCount> kSortItems = {"综合", "销量", "佣金"};
inline constexpr std::string_view kCountShopProducts = "选择框_分析店铺商品数量";

inline constexpr std::string_view kPasteToken = "按钮20";
inline constexpr std::string_view kPasteKeywords = "按钮10";
inline constexpr std::string_view kStart = "按钮8";
inline constexpr std::string_view kExport = "按钮11";

// The task list's status column.
inline constexpr std::string_view kPagePrefix = "当前正在采集页数>";  // followed by the page
// Once a page's items are in and more pages follow: "已采集3页，下一页游标60". A run that goes on
// with an interrupted one (a stop, or a kill and a restore) starts that keyword at the cursor,
// with the rows and count it had.
inline constexpr std::string_view kPagesDonePrefix = "已采集";
inline constexpr std::string_view kNextCursorMark = "页，下一页游标";
inline constexpr std::string_view kDone = "采集完成";
inline constexpr std::string_view kFailedPrefix = "采集失败: ";  // followed by the reason
inline constexpr std::string_view kNoToken = "未设置token";
// The shop-count cell of an item whose shop count could not be read.
inline constexpr std::string_view kCountFailed = "获取失败";

// The status of a finished keyword: "采集完成" alone only when every shop count was read.
inline std::string CountsMissingStatus(int countsMissing) {
    if (countsMissing == 0) return std::string(kDone);
    return std::string(kDone) + "，" + std::to_string(countsMissing) + "个商品数获取失败";
}

inline constexpr std::array kControls = {
    ControlName{ResultList::kName, ControlKind::List},
    ControlName{TaskList::kName, ControlKind::List},
    ControlName{kPages, ControlKind::EditBox},
    ControlName{kPriceStart, ControlKind::EditBox},
    ControlName{kPriceEnd, ControlKind::EditBox},
    ControlName{kRateStart, ControlKind::EditBox},
    ControlName{kRateEnd, ControlKind::EditBox},
    ControlName{kSalesStop, ControlKind::EditBox},
    ControlName{kToken, ControlKind::EditBox},
    ControlName{kSortOrder, ControlKind::ComboBox},
    ControlName{kCountShopProducts, ControlKind::CheckBox},
    ControlName{kPasteToken, ControlKind::Button},
    ControlName{kPasteKeywords, ControlKind::Button},
    ControlName{kStart, ControlKind::Button},
    ControlName{kExport, ControlKind::Button},
};

}  // namespace corvanta::selection_pool
