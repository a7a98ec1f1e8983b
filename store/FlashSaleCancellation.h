#pragma once
// Cancels the flash sale of every row of "超级列表框4" (or of the selected ones), one after the other.
#include "platform/WindowPort.h"
#include "store/StoreConfig.h"
#include "store/StoreSession.h"

namespace corvanta {

// The worker of "取消秒杀". Reads the rows once (the selected rows, or every row); the pause of "编辑框_取消秒杀延迟"
// follows every row, the last one included, and is read for every row. A row shows "执行完成" only when the console
// reports the cancellation done; otherwise its error text or the failure.
void FlashSaleCancellation(WindowPort& window, const StoreConfig& config, const StoreSession& session);

}  // namespace corvanta
