/*
 * Refills the flash-sale list from the console's paged management list. Each page is read, checked
 * and turned into rows before any of it is shown, so a failed page adds nothing and the rows of
 * earlier pages stay. A stop ends the work without a message or a caption change.
 */
#include "store/FlashSaleListing.h"

#include <vector>

#include "platform/StopToken.h"
#include "store/ConsoleAnswer.h"
#include "store/ConsoleRequests.h"
#include "store/StoreControls.h"

namespace corvanta {

using namespace store;

void FlashSaleListing(WindowPort& window, const StoreConfig& config, const StoreSession& session) {
    const StopToken stop = CurrentStopToken();
    window.ClearRows(kFlashSaleList);
    std::string problem;
    int added = 0;
    for (long long offset = 0; !stop.StopRequested(); offset += kFlashSalePageSize) {
        ConsoleAnswer answer = ReadConsoleAnswer(
            [&](int& status) { return FlashSaleManageRequest(config, session, offset, status); }, config.retryPauseMs);
        if (stop.StopRequested()) return;
        problem = answer.Problem();
        // A success answer without an array would otherwise count as an empty page and look like
        // the regular end of the list.
        if (problem.empty() && answer.document.TypeOf("data") != JsonDocument::kTypeArray)
            problem = "响应中没有秒杀列表";
        if (!problem.empty()) break;
        const int count = answer.document.Count("data");
        std::vector<std::vector<std::string>> rows;
        rows.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const std::string at = "data[" + std::to_string(i) + "].";
            std::vector<std::string> cells(kSaleColumnCount);
            // This list counts its rows from 0, unlike the product list.
            cells[kSaleNumber] = std::to_string(added + i);
            cells[kSaleId] = answer.document.GetJson(at + "mrId");
            cells[kSaleProductId] = answer.document.GetJson(at + "productInfo.relItemId");
            cells[kSaleTitle] = answer.document.GetText(at + "productInfo.itemTitle");
            rows.push_back(std::move(cells));
        }
        if (!rows.empty()) window.AppendRows(kFlashSaleList, std::move(rows), /*numbered=*/false);
        added += count;
        // 43 sales take pages of 20, 20 and 3. Exactly 40 take a third request, which comes back
        // empty.
        if (count < kFlashSalePageSize) break;
    }
    if (stop.StopRequested()) return;
    if (!problem.empty()) window.Notify("读取秒杀商品未完成（已读取" + std::to_string(added) + "个）：" + problem);
    window.SetCaption(kListSalesButton, std::string(kListSalesCaption));
}

}  // namespace corvanta
