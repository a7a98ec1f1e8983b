#include "collect/TaskListPaste.h"

#include <string>
#include <string_view>

#include "net/PastedLines.h"

namespace corvanta {

namespace {
void AppendLines(WindowPort& window, std::string_view list) {
    for (std::string& line : PastedLines(window.ClipboardText())) {
        window.AppendRow(list, {std::string(), std::move(line)});
    }
}
}  // namespace

void PasteUserIds(WindowPort& window) {
    constexpr std::string_view list = "list_task";
    if (window.RowCount(list) > 0 && window.AskYesNo("是否清空当前内容?")) window.ClearRows(list);
    AppendLines(window, list);
}

void PasteKeywords(WindowPort& window) {
    constexpr std::string_view list = "list_task_快手商品采集";
    window.ClearRows(list);
    AppendLines(window, list);
}

}  // namespace corvanta
