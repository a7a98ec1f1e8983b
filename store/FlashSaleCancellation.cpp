#include "store/FlashSaleCancellation.h"

#include "net/TextNumbers.h"
#include "platform/Delay.h"
#include "platform/StopToken.h"
#include "store/ConsoleAnswer.h"
#include "store/ConsoleRequests.h"
#include "store/ShopWritePlan.h"
#include "store/StoreControls.h"

namespace corvanta {

using namespace store;

void FlashSaleCancellation(WindowPort& window, const StoreConfig& config, const StoreSession& session) {
    const StopToken stop = CurrentStopToken();
    for (const int row : RowsToActOn(window, kFlashSaleList)) {
        if (stop.StopRequested()) break;
        const std::string mrId = window.Cell(kFlashSaleList, row, kSaleId);
        if (mrId.empty()) {
            window.SetCell(kFlashSaleList, row, kSaleStatus, "活动ID为空，未取消");
        } else {
            const ConsoleAnswer answer =
                ReadConsoleAnswer([&](int& status) { return FlashSaleCancelRequest(config, session, mrId, status); },
                                  config.retryPauseMs);
            if (stop.StopRequested()) return;
            const std::string problem = answer.Problem();
            window.SetCell(kFlashSaleList, row, kSaleStatus,
                           problem.empty() ? std::string(kCancelled) : "取消失败: " + problem);
        }
        Delay(TextToInteger(window.Text(kCancellationPauseBox)));
    }
    if (stop.StopRequested()) return;
    window.SetCaption(kCancelButton, std::string(kCancelCaption));
}

}  // namespace corvanta
