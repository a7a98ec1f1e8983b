/*
 * Goes down the rows of the flash-sale list, asks the console to cancel the sale each row names,
 * and writes the outcome into the row's status cell and, if there is one, the log. The worker
 * picks the rows, paces them and counts the results, while CancelRow settles one row and reports
 * through RowEnd whether the run may go on. For each write an intent goes into the log first, then
 * the request, then the outcome. A row stopped by an expired login is kept in a resume point
 * shared between runs, which the next run takes before its first row.
 */
#include "store/FlashSaleCancellation.h"

#include "net/TextNumbers.h"
#include "platform/Delay.h"
#include "platform/StopToken.h"
#include "store/ConsoleAnswer.h"
#include "store/ConsoleRequests.h"
#include "store/ShopWrite.h"
#include "store/ShopWritePlan.h"
#include "store/StoreControls.h"

namespace corvanta {

using namespace store;

namespace {

// Succeeded and Failed are counted in the summary, and Skipped goes on to the next row uncounted.
// LoginExpired and Abort both end the run, but only LoginExpired keeps the row for the next one.
enum class RowEnd { Succeeded, Failed, Skipped, LoginExpired, Abort };

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Done only when the console says so: its success form is "result" 1. Anything else, an empty
// object or a bare number included, is a failure with its reason.
std::string CancellationStatus(const ConsoleAnswer& answer) {
    if (const std::string problem = answer.Problem(); !problem.empty()) return "取消失败: " + problem;
    if (answer.document.GetJson("result") != "1") return "取消失败: 响应中没有成功结果";
    return std::string(kCancelled);
}

LoginResumePoint& CancellationResumePoint() {
    // One point for the whole process, so it outlives the run that sets it.
    static LoginResumePoint point;
    return point;
}

std::vector<std::string> RowCells(WindowPort& window, int row) {
    std::vector<std::string> cells(kSaleColumnCount);
    for (int column = 0; column < kSaleColumnCount; ++column) cells[column] = window.Cell(kFlashSaleList, row, column);
    return cells;
}

RowEnd CancelRow(WindowPort& window, const StoreConfig& config, const StoreSession& session, StoreWriteLog* log,
                 int row) {
    const StopToken stop = CurrentStopToken();
    std::vector<std::string> cells = RowCells(window, row);
    const std::string mrId = cells[kSaleId];
    // Success is judged from the text's prefix, before the text is moved into the window. `wrote`
    // is false where nothing was sent, and then the log gets no outcome.
    const auto finish = [&](std::string status, bool wrote) {
        const bool succeeded = StartsWith(status, kCancelled);
        cells[kSaleStatus] = status;
        window.SetCell(kFlashSaleList, row, kSaleStatus, std::move(status));
        if (log != nullptr && wrote) log->Outcome(row, cells);
        return succeeded ? RowEnd::Succeeded : RowEnd::Failed;
    };
    if (mrId.empty()) return finish("活动ID为空，未取消", false);
    // An old status counts only when the log resumes an interrupted run; otherwise the row is sent
    // again whatever it shows.
    if (log != nullptr && log->Resumed()) {
        if (StartsWith(cells[kSaleStatus], kCancelled)) return RowEnd::Skipped;
        if (StartsWith(cells[kSaleStatus], kOutcomeUnknown)) {
            const WriteCheck check = CheckCancelled(config, session, mrId);
            if (stop.StopRequested()) return RowEnd::Abort;
            // Tested before the kinds, because an expired login also arrives as CannotAsk. NotDone
            // matches no branch here and falls through to a new send.
            if (check.loginExpired) return RowEnd::LoginExpired;
            if (check.kind == WriteCheck::Kind::Done)
                return finish(std::string(kCancelled) + std::string(kCheckedNote), true);
            if (check.kind == WriteCheck::Kind::CannotAsk) {
                return finish(std::string(kOutcomeUnknown) + ": 无法核对（" + check.problem + "）", true);
            }
        }
    }
    if (log != nullptr) {
        std::vector<std::string> intent = cells;
        intent[kSaleStatus] = kOutcomeUnknown;
        // The intent must be in the log before the request leaves. It carries the unknown status,
        // the same prefix the resumed branch above looks for.
        if (!log->Intent(row, intent, {})) return RowEnd::Abort;
    }
    const ShopWriteResult result =
        SendShopWrite([&](int& status) { return FlashSaleCancelRequest(config, session, mrId, status); },
                      [&] { return CheckCancelled(config, session, mrId); }, config.retryPauseMs);
    switch (result.kind) {
        case ShopWriteResult::Kind::Answered:
            if (result.answer.LoginExpired()) {
                // Only `finish` changes the cells, so this outcome puts the row's earlier status
                // in place of the unknown one.
                if (log != nullptr) log->Outcome(row, cells);
                return RowEnd::LoginExpired;
            }
            return finish(CancellationStatus(result.answer), true);
        case ShopWriteResult::Kind::Checked:
            return finish(std::string(kCancelled) + std::string(kCheckedNote), true);
        case ShopWriteResult::Kind::Unknown:
            break;
    }
    return finish(std::string(kOutcomeUnknown) + ": " + result.why, true);
}

}  // namespace

void FlashSaleCancellation(WindowPort& window, const StoreConfig& config, const StoreSession& session) {
    FlashSaleCancellation(window, config, session, nullptr);
}

void FlashSaleCancellation(WindowPort& window, const StoreConfig& config, const StoreSession& session,
                           StoreWriteLog* log) {
    const StopToken stop = CurrentStopToken();
    const int rows = window.RowCount(kFlashSaleList);
    // Rows before `first` are passed over below. If a run stopped at row 4 and that row still
    // matches, rows 0 to 3 are left alone.
    const int first =
        CancellationResumePoint().Take(rows, [&](int row) { return window.Cell(kFlashSaleList, row, kSaleId); });
    int succeeded = 0, failed = 0;
    for (const int row : RowsToActOn(window, kFlashSaleList)) {
        if (row < first) continue;
        if (stop.StopRequested()) break;
        const RowEnd end = CancelRow(window, config, session, log, row);
        if (end == RowEnd::Succeeded) ++succeeded;
        if (end == RowEnd::Failed) ++failed;
        if (end == RowEnd::LoginExpired) {
            CancellationResumePoint().Set(row, rows, window.Cell(kFlashSaleList, row, kSaleId));
            window.NotifyOffering(LoginExpiredNotice(row), kLoginButtonCancelPage);
            break;
        }
        if (end == RowEnd::Abort || stop.StopRequested()) break;
        // Skipped rows wait here too; a row that ends the run does not.
        Delay(TextToInteger(window.Text(kCancellationPauseBox)));
    }
    window.ShowStatus(WriteSummary("取消", succeeded, failed));
    if (stop.StopRequested()) return;
    window.SetCaption(kCancelButton, std::string(kCancelCaption));
}

}  // namespace corvanta
