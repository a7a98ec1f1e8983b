#pragma once
// Filling the two task lists from the clipboard: one row per non-empty line, the line kept as
// it is in column 1 and the row number in column 0.
#include "platform/WindowPort.h"

namespace corvanta {

// "粘贴用户ID": asks "是否清空当前内容?" when "list_task" has rows and clears it on yes;
// otherwise the new rows follow the old ones.
void PasteUserIds(WindowPort& window);

// "粘贴关键词": clears "list_task_快手商品采集" without asking, then appends the keywords.
void PasteKeywords(WindowPort& window);

}  // namespace corvanta
