/*
 * Both pastes share one helper, which reads the clipboard only after the old rows have been dealt
 * with, so the keyword list is emptied even when the clipboard then yields no line.
 */
#include "collect/TaskListPaste.h"

#include <string>
#include <string_view>

#include "collect/SelectionPoolControls.h"
#include "collect/WholeShopControls.h"
#include "net/PastedLines.h"

namespace corvanta {

namespace {
void AppendLines(WindowPort& window, std::string_view list) {
    for (std::string& line : PastedLines(window.ClipboardText())) {
        // The empty first cell holds the number column's place.
        window.AppendRow(list, {std::string(), std::move(line)});
    }
}
}  // namespace

void PasteUserIds(WindowPort& window) {
    constexpr std::string_view list = whole_shop::TaskList::kName;
    if (window.RowCount(list) > 0 && window.AskYesNo(whole_shop::kAskClear)) window.ClearRows(list);
    AppendLines(window, list);
}

void PasteKeywords(WindowPort& window) {
    constexpr std::string_view list = selection_pool::TaskList::kName;
    window.ClearRows(list);
    AppendLines(window, list);
}

}  // namespace corvanta
