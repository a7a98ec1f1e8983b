/*
 * Sends a write to the shop and, when its answer is lost, finds out from the list of running sales
 * whether it took effect. SendShopWrite drives the loop through two callbacks, one that sends and
 * one that checks; CheckCreated and CheckCancelled are the checks, and both rest on
 * ReadRunningSales. The resume point and the message texts serve the workers that run many such
 * writes in a row.
 */
#include "store/ShopWrite.h"

#include "platform/Delay.h"
#include "platform/StopToken.h"
#include "store/ConsoleRequests.h"

namespace corvanta {

namespace {

// Counts the first send too, so a write is repeated at most twice by the loop below.
constexpr int kSends = 3;

// Compares whole entries, so "12" is not found in "123,4". An empty list counts as one empty entry
// and would match an empty ID, which CheckCreated rules out beforehand.
bool Names(const std::string& list, const std::string& id) {
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t comma = list.find(',', at);
        const std::size_t end = comma == std::string::npos ? list.size() : comma;
        if (list.compare(at, end - at, id) == 0) return true;
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return false;
}

}  // namespace

std::optional<std::vector<RunningSale>> ReadRunningSales(const StoreConfig& config, const StoreSession& session,
                                                         std::string* problem, bool* loginExpired) {
    std::vector<RunningSale> sales;
    for (long long offset = 0;; offset += kFlashSalePageSize) {
        const ConsoleAnswer answer = ReadConsoleAnswer(
            [&](int& status) { return FlashSaleManageRequest(config, session, offset, status); }, config.retryPauseMs);
        std::string why = answer.Problem();
        if (why.empty() && answer.document.TypeOf("data") != JsonDocument::kTypeArray) why = "响应中没有秒杀列表";
        if (!why.empty()) {
            if (loginExpired != nullptr) *loginExpired = answer.LoginExpired();
            *problem = "秒杀列表无法读取: " + why;
            // Pages already read are dropped: with a partial list, a sale on a later page would
            // look as if it were not running.
            return std::nullopt;
        }
        const int count = answer.document.Count("data");
        for (int i = 0; i < count; ++i) {
            const std::string at = "data[" + std::to_string(i) + "].";
            sales.push_back(
                {answer.document.GetJson(at + "mrId"), answer.document.GetJson(at + "productInfo.relItemId")});
        }
        if (count < kFlashSalePageSize) return sales;
    }
}

WriteCheck CheckCreated(const StoreConfig& config, const StoreSession& session, const std::string& itemId,
                        const std::string& earlierSales) {
    WriteCheck check;
    const auto sales = ReadRunningSales(config, session, &check.problem, &check.loginExpired);
    // `kind` still has its default, CannotAsk, and the read has filled in the reason.
    if (!sales) return check;
    check.kind = WriteCheck::Kind::NotDone;
    for (const RunningSale& sale : *sales) {
        // A sale of another product, or one that ran before the request, is not this write's.
        if (sale.itemId != itemId || sale.mrId.empty() || Names(earlierSales, sale.mrId)) continue;
        check.kind = WriteCheck::Kind::Done;
        check.id = sale.mrId;
        break;
    }
    return check;
}

WriteCheck CheckCancelled(const StoreConfig& config, const StoreSession& session, const std::string& mrId) {
    WriteCheck check;
    const auto sales = ReadRunningSales(config, session, &check.problem, &check.loginExpired);
    if (!sales) return check;
    // The reverse of the creation check: absence proves the write, so it is done unless the full
    // list still holds the ID.
    check.kind = WriteCheck::Kind::Done;
    check.id = mrId;
    for (const RunningSale& sale : *sales) {
        if (sale.mrId == mrId) check.kind = WriteCheck::Kind::NotDone;
    }
    return check;
}

ShopWriteResult SendShopWrite(const std::function<std::string(int& status)>& send,
                              const std::function<WriteCheck()>& check, int retryPauseMs) {
    const StopToken stop = CurrentStopToken();
    ShopWriteResult result;
    long long pause = retryPauseMs;
    for (int sends = 1;; ++sends) {
        result.answer = ReadConsoleAnswer(send, retryPauseMs, RetryRule::Write);
        // A known outcome, good or bad, is final here; only an unknown one leads to the check.
        if (!result.answer.outcomeUnknown) {
            result.kind = ShopWriteResult::Kind::Answered;
            return result;
        }
        if (stop.StopRequested()) {
            result.kind = ShopWriteResult::Kind::Unknown;
            result.why = result.answer.failure + "，已停止，未核对";
            return result;
        }
        const WriteCheck checked = check();
        switch (checked.kind) {
            case WriteCheck::Kind::Done:
                result.kind = ShopWriteResult::Kind::Checked;
                result.checkedId = checked.id;
                return result;
            case WriteCheck::Kind::CannotAsk:
                result.kind = ShopWriteResult::Kind::Unknown;
                result.why = result.answer.failure + "，无法核对（" + checked.problem + "）";
                return result;
            case WriteCheck::Kind::NotDone:
                break;
        }
        // The console shows no effect: the write failed and may be sent again.
        result.answer.outcomeUnknown = false;
        // Set before both returns below, so giving up or stopping hands back the last failure as
        // one that changed nothing.
        result.kind = ShopWriteResult::Kind::Answered;
        if (sends >= kSends) return result;
        Delay(pause);
        if (stop.StopRequested()) return result;
        // A retry pause of 1000 gives waits of 1000 and 2000 between the three sends.
        pause *= 2;
    }
}

void LoginResumePoint::Set(int row, int rows, std::string id) {
    const std::lock_guard lock(mutex_);
    row_ = row;
    rows_ = rows;
    id_ = std::move(id);
}

int LoginResumePoint::Take(int rows, const std::function<std::string(int row)>& idOf) {
    int row = -1;
    std::string id;
    {
        const std::lock_guard lock(mutex_);
        // A list of another length leaves `row` at -1, which leads to a start at row 0.
        if (rows_ == rows) {
            row = row_;
            id = std::move(id_);
        }
        row_ = -1;
        id_.clear();
    }
    // Runs after the lock is released, so the callback never runs while the mutex is held. The
    // range test comes first, so `idOf` is asked only about a row that exists.
    return row >= 0 && row < rows && idOf(row) == id ? row : 0;
}

std::string LoginExpiredNotice(int row) {
    // Rows count from 0 in the code and from 1 for the reader: row 4 is shown as 5.
    return "店铺登录已失效，请点击“登录店铺”重新登录；再次开始时从第" + std::to_string(row + 1) + "行继续";
}

std::string WriteSummary(std::string_view what, int succeeded, int failed) {
    return std::string(what) + "完成：成功 " + std::to_string(succeeded) + "，失败 " + std::to_string(failed);
}

}  // namespace corvanta
