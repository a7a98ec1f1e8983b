#pragma once
// The controls of the "全店采集" tab: its two lists, range boxes, buttons and progress bar, and
// the texts its task list shows.
#include <array>
#include <string_view>

#include "platform/ControlNames.h"

namespace corvanta::whole_shop {

// The collected products.
struct ResultList {
    static constexpr std::string_view kName = "超级列表框1";
    enum Column : int { kNumber, kTitle, kLink, kSales, kPrice, kUserId, kImage, kCount };
    static constexpr std::array<ColumnSpec, kCount> kColumns = {{
        {.caption = "序号", .width = 50, .numeric = true},
        {"标题", 400},
        {"链接", 120},
        {.caption = "销量", .width = 60, .numeric = true},
        {.caption = "价格", .width = 60, .numeric = true},
        {"用户ID", 100},
        {"图片", 50},
    }};
};

// One row per shop owner's user ID.
struct TaskList {
    static constexpr std::string_view kName = "list_task";
    enum Column : int { kNumber, kUserId, kShopCount, kStatus, kSeen, kRejected, kKept, kCount };
    static constexpr std::array<ColumnSpec, kCount> kColumns = {{
        {.caption = "序号", .width = 50, .numeric = true},
        {"用户ID", 100},
        {.caption = "商品数", .width = 50, .rightAligned = true, .numeric = true},
        {"执行状态", 80},
        {.caption = "采集数量", .width = 80, .rightAligned = true, .numeric = true},
        {.caption = "过滤数量", .width = 80, .rightAligned = true, .numeric = true},
        {.caption = "符合数量", .width = 60, .rightAligned = true, .numeric = true},
    }};
};

inline constexpr std::string_view kSalesLow = "过滤_销量1";
inline constexpr std::string_view kSalesHigh = "过滤_销量2";
inline constexpr std::string_view kPriceLow = "过滤_价格1";
inline constexpr std::string_view kPriceHigh = "过滤_价格2";
inline constexpr std::string_view kPages = "过滤_采集页数";  // "0" collects every page
// Created hidden and never read: they have no effect.
inline constexpr std::string_view kSortOrder = "组合框1";
inline constexpr std::string_view kOwnShopsOnly = "选择框1";

inline constexpr std::string_view kPasteUserIds = "按钮2";
inline constexpr std::string_view kClearTasks = "按钮4";
inline constexpr std::string_view kExport = "按钮5";
inline constexpr std::string_view kStart = "按钮3";
inline constexpr std::string_view kProgress = "进度条1";

// The task list's status column.
inline constexpr std::string_view kCollecting = "采集中";
// "采集中" once pages of the shop are in: "采集中，已采集3页". An interrupted run (a stop, or a
// kill and a restore) goes on from the next page with the rows and counters it had.
inline constexpr std::string_view kPagesDonePrefix = "采集中，已采集";
inline constexpr std::string_view kPagesDoneSuffix = "页";
inline constexpr std::string_view kDone = "采集完成";
inline constexpr std::string_view kFailedPrefix = "采集失败: ";  // followed by the reason
// An empty user ID, or one holding blanks or control characters: nothing is sent for it.
inline constexpr std::string_view kInvalidUserId = "用户ID无效";

// Asked before pasting user IDs or collecting into a list that has rows.
inline constexpr std::string_view kAskClear = "是否清空当前内容?";

inline constexpr std::array kControls = {
    ControlName{ResultList::kName, ControlKind::List}, ControlName{TaskList::kName, ControlKind::List},
    ControlName{kSalesLow, ControlKind::EditBox},      ControlName{kSalesHigh, ControlKind::EditBox},
    ControlName{kPriceLow, ControlKind::EditBox},      ControlName{kPriceHigh, ControlKind::EditBox},
    ControlName{kPages, ControlKind::EditBox},         ControlName{kSortOrder, ControlKind::ComboBox},
    ControlName{kOwnShopsOnly, ControlKind::CheckBox}, ControlName{kPasteUserIds, ControlKind::Button},
    ControlName{kClearTasks, ControlKind::Button},     ControlName{kExport, ControlKind::Button},
    ControlName{kStart, ControlKind::Button},          ControlName{kProgress, ControlKind::ProgressBar},
};

}  // namespace corvanta::whole_shop
