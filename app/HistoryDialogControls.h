/*
 * Holds the names by which the dialog finds its widgets at run time, the order of its table
 * columns and the two texts of the state column. A name here must equal the widget's object name
 * in the form.
 */
#pragma once
// The named controls of the "历史记录" dialog (resources/HistoryDialog.ui).
#include <array>
#include <string_view>

#include "platform/ControlNames.h"

namespace corvanta::history_dialog {

inline constexpr std::string_view kSessions = "表格_历史记录";
inline constexpr std::string_view kRestore = "按钮_恢复";
inline constexpr std::string_view kExport = "按钮_导出";
inline constexpr std::string_view kDelete = "按钮_删除";
inline constexpr std::string_view kClose = "按钮_关闭";

// The table's columns.
enum Column : int { kDate, kFeature, kTasks, kRows, kState, kColumnCount };
inline constexpr std::string_view kFinished = "完成";
inline constexpr std::string_view kUnfinished = "未完成";

// Pairs the five names with the kinds HistoryDialog.cpp asks NamedControl for; a change of kind
// has to be made in both places.
inline constexpr std::array kControls = {
    ControlName{kSessions, ControlKind::List}, ControlName{kRestore, ControlKind::Button},
    ControlName{kExport, ControlKind::Button}, ControlName{kDelete, ControlKind::Button},
    ControlName{kClose, ControlKind::Button},
};

}  // namespace corvanta::history_dialog
