#pragma once
// Cancels the flash sale of every row of "超级列表框4" (or of the selected ones), one after the other.
#include "platform/WindowPort.h"
#include "store/StoreConfig.h"
#include "store/StoreSession.h"
#include "store/StoreWriteLog.h"

namespace corvanta {

// The worker of "取消秒杀". Reads the rows once (the selected rows, or every row); the pause of
// "编辑框_取消秒杀延迟" follows every row, the last one included, and is read for every row. A row
// shows "执行完成" only when the console reports the cancellation done ("result" 1), or, when
// the answer was lost, shows the sale no longer running ("执行完成（已核对）"); otherwise its
// error text or the failure. Each cancellation happens at most once (store/ShopWrite.h). An
// expired login stops the run at its row, with one notice, and the next run goes on from there.
// Ends with its summary in the status text.
void FlashSaleCancellation(WindowPort& window, const StoreConfig& config, const StoreSession& session);
void FlashSaleCancellation(WindowPort& window, const StoreConfig& config, const StoreSession& session,
                           StoreWriteLog* log);

}  // namespace corvanta
