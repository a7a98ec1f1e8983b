/*
 * Creates one flash sale per product row and writes the result into the row's status cell and, if
 * there is one, the log. The worker checks the discount box, reads the sales already running, then
 * hands each row to CreationRun, which reads the product's details, works out prices and stock,
 * logs an intent, sends the request and records the outcome. The list of running sales has to be
 * read before the first request, since a lost answer is settled by looking for a sale that is not
 * on it. An expired login leaves a resume point that the next run takes.
 */
#include "store/FlashSaleCreation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "net/TextNumbers.h"
#include "platform/Delay.h"
#include "platform/StopToken.h"
#include "store/ConsoleAnswer.h"
#include "store/ConsoleRequests.h"
#include "store/ShopWrite.h"
#include "store/ShopWritePlan.h"
#include "store/StoreControls.h"

namespace corvanta {

namespace {

using namespace store;

// What one product contributes to its creation request, plus the SKUs kept out of it, which are
// named in the row's status.
struct Offer {
    std::string itemId;
    std::string title;
    long long stock = 0;
    std::vector<FlashSaleSku> skus;
    std::vector<std::string> leftOut;  // SKU IDs whose price would be 0 or less
};

Offer OfferFromDetail(const JsonDocument& detail, double discount) {
    Offer offer;
    offer.itemId = detail.GetJson("data.itemId");
    offer.title = detail.GetText("data.title");
    const int skus = detail.Count("data.skuList");
    long long totalStock = 0;
    for (int j = 0; j < skus; ++j) {
        const std::string at = "data.skuList[" + std::to_string(j) + "].";
        std::string skuId = detail.GetJson(at + "skuId");
        // Added before the price is looked at, so the stock of a left-out SKU counts too: stocks
        // of 10 and 5 give 15, and the offer gets 7 even if the second SKU is dropped.
        totalStock += TextToInteger(detail.GetJson(at + "skuStock"));
        const long long price = FlashSalePrice(TextToInteger(detail.GetJson(at + "skuSalePrice")), discount);
        if (price <= 0) {
            offer.leftOut.push_back(std::move(skuId));
        } else {
            offer.skus.push_back({std::move(skuId), price});
        }
    }
    // Half of the whole stock, cut to a whole number (9 gives 4, 1 gives 0).
    offer.stock = totalStock / 2;
    return offer;
}

// The text's limit of 1 yuan follows from FlashSalePrice: at 1 to 99 percent, a sale price of 100
// fen or less gives 0 or below, while 101 fen at 1 percent still gives 1.
std::string LeftOutNote(const Offer& offer) {
    std::string ids;
    for (const std::string& id : offer.leftOut) {
        if (!ids.empty()) ids += ',';
        ids += id;
    }
    return "SKU " + ids + " 售价不高于1元，秒杀价不大于0，未参加秒杀";
}

// The row's status from the creation answer: a request ID means created, a failure reason
// overrides it, and the console's error message overrides both. A "result" other than 1 is a
// failure whatever else the answer holds.
std::string CreationStatus(const ConsoleAnswer& answer) {
    if (!answer.failure.empty()) return "创建失败: " + answer.failure;
    const std::string message = answer.document.GetText("['error_msg']");
    // An answer without "result" is not refused here; the fields below decide it.
    if (const std::string result = answer.document.GetJson("result"); !result.empty() && result != "1") {
        return "创建失败: result " + result + (message.empty() ? std::string() : "（" + message + "）");
    }
    std::string status;
    if (const std::string id = answer.document.GetText("requestId"); !id.empty()) status = std::string(kCreated) + id;
    // Finish counts a row as created by the kCreated prefix, so a reason without that prefix,
    // replacing the ID text, also makes the row a failure.
    if (std::string reason = answer.document.GetText("createFailItems[0].failReason"); !reason.empty())
        status = std::move(reason);
    if (!message.empty()) status = message;
    if (status.empty()) status = "创建失败: 响应中没有结果";
    return status;
}

std::vector<std::string> RowCells(WindowPort& window, int row) {
    std::vector<std::string> cells(kProductColumnCount);
    for (int column = 0; column < kProductColumnCount; ++column) cells[column] = window.Cell(kProductList, row, column);
    return cells;
}

// The sales that ran for a product before this run's requests, comma-separated.
std::string EarlierSalesOf(const std::vector<RunningSale>& running, const std::string& itemId) {
    // The separator matters: the creation check splits this list at commas. A product with no
    // running sale gives an empty list.
    std::string ids;
    for (const RunningSale& sale : running) {
        if (sale.itemId != itemId) continue;
        if (!ids.empty()) ids += ',';
        ids += sale.mrId;
    }
    return ids;
}

// `substr` cuts at the end of a shorter text, so an empty status is simply unequal and nothing
// throws.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Succeeded and Failed are counted, Skipped is not, and LoginExpired and Abort end the run.
enum class RowEnd { Succeeded, Failed, Skipped, LoginExpired, Abort };

// Holds what stays the same for all rows of one run. The window, config and session are
// references, so the object must not outlive the worker's arguments.
struct CreationRun {
    WindowPort& window;
    const StoreConfig& config;
    const StoreSession& session;
    StoreWriteLog* log;
    std::vector<RunningSale> running;

    // Writes the row's status, and the outcome into the journal (also after a stop, when the
    // window no longer takes it).
    RowEnd Finish(int row, std::vector<std::string>& cells, std::string status, bool wrote) {
        // Taken before `status` is moved into the window below.
        const bool succeeded = StartsWith(status, kCreated);
        cells[kProductStatus] = status;
        window.SetCell(kProductList, row, kProductStatus, std::move(status));
        if (log != nullptr && wrote) log->Outcome(row, cells);
        return succeeded ? RowEnd::Succeeded : RowEnd::Failed;
    }

    // Settles one row. Until the intent is logged nothing has been sent to change the shop, so the
    // early returns for a stop, an expired login or unusable details can leave without undoing
    // anything.
    RowEnd CreateForRow(int row, double discount) {
        const StopToken stop = CurrentStopToken();
        std::vector<std::string> cells = RowCells(window, row);
        const std::string itemId = cells[kProductId];
        const std::string before = cells[kProductStatus];
        if (itemId.empty()) return Finish(row, cells, "商品ID为空，未创建秒杀", false);
        if (log != nullptr && log->Resumed()) {
            // Only a resumed log makes an old status count. Without one, a row already marked as
            // created is sent again.
            if (StartsWith(before, kCreated)) return RowEnd::Skipped;
            if (StartsWith(before, kOutcomeUnknown)) {
                // An interrupted run may have created it: ask before anything is sent.
                const std::string earlier = log->EarlierSales(row).value_or(EarlierSalesOf(running, itemId));
                // The log's own list is preferred because this run's snapshot may already hold the
                // sale the interrupted run made. If that run created sale 7 and 7 were taken as
                // earlier, the check would overlook it and the product would be sent again.
                const WriteCheck check = CheckCreated(config, session, itemId, earlier);
                if (stop.StopRequested()) return RowEnd::Abort;
                if (check.loginExpired) return RowEnd::LoginExpired;
                if (check.kind == WriteCheck::Kind::Done) {
                    return Finish(row, cells, std::string(kCreated) + check.id + std::string(kCheckedNote), true);
                }
                // Without an answer a second send could create a duplicate, so the row stays
                // unknown. NotDone falls through and is treated like a fresh row.
                if (check.kind == WriteCheck::Kind::CannotAsk) {
                    return Finish(row, cells, std::string(kOutcomeUnknown) + ": 无法核对（" + check.problem + "）",
                                  true);
                }
            }
        }
        const ConsoleAnswer detail = ReadConsoleAnswer(
            [&](int& status) { return ProductDetailRequest(config, session, itemId, status); }, config.retryPauseMs);
        if (stop.StopRequested()) return RowEnd::Abort;
        if (detail.LoginExpired()) return RowEnd::LoginExpired;
        std::string problem = detail.Problem();
        const std::string detailId = detail.document.GetJson("data.itemId");
        if (problem.empty() && detailId.empty()) problem = "商品不存在";
        if (problem.empty() && detailId != itemId) problem = "响应中的商品ID（" + detailId + "）与本行不符";
        if (!problem.empty()) {
            // Sending a sale with empty or foreign fields could only be refused or wrong.
            return Finish(row, cells, "读取商品详情失败: " + problem, false);
        }
        const Offer offer = OfferFromDetail(detail.document, discount);
        // Either the product listed no SKU at all or each one was priced at 0 or less; `leftOut`
        // tells the two apart.
        if (offer.skus.empty()) {
            return Finish(row, cells, offer.leftOut.empty() ? "商品没有SKU，未创建秒杀" : LeftOutNote(offer), false);
        }
        // Built once, outside the send callback, so a repeated send carries the same body.
        const std::string body = FlashSaleCreateBody(offer.itemId, offer.title, offer.stock, offer.skus);
        // The same list goes into the intent and into the check, so a later run can judge a lost
        // answer by the same measure.
        const std::string earlier = EarlierSalesOf(running, itemId);
        if (log != nullptr) {
            std::vector<std::string> intent = cells;
            intent[kProductStatus] = kOutcomeUnknown;
            // If the intent cannot be logged, nothing is sent and the run ends, because an
            // interruption would leave no trace of the request.
            if (!log->Intent(row, intent, earlier)) return RowEnd::Abort;
        }
        const ShopWriteResult result =
            SendShopWrite([&](int& status) { return FlashSaleCreateRequest(config, session, body, status); },
                          [&] { return CheckCreated(config, session, itemId, earlier); }, config.retryPauseMs);
        std::string status;
        switch (result.kind) {
            case ShopWriteResult::Kind::Answered:
                if (result.answer.LoginExpired()) {
                    // Refused before anything was done: the row stays as it was.
                    if (log != nullptr) log->Outcome(row, cells);
                    return RowEnd::LoginExpired;
                }
                // Also reached by a failure known to have changed nothing; CreationStatus reports
                // its `failure` text first.
                status = CreationStatus(result.answer);
                break;
            case ShopWriteResult::Kind::Checked:
                status = std::string(kCreated) + result.checkedId + std::string(kCheckedNote);
                break;
            case ShopWriteResult::Kind::Unknown:
                status = std::string(kOutcomeUnknown) + ": " + result.why;
                break;
        }
        // Appended at the end so that the kCreated prefix, which Finish tests, stays in front.
        if (!offer.leftOut.empty()) status += "；" + LeftOutNote(offer);
        return Finish(row, cells, std::move(status), true);
    }
};

LoginResumePoint& CreationResumePoint() {
    // Lives as long as the process, so a point set by one run is there for the next.
    static LoginResumePoint point;
    return point;
}

}  // namespace

std::optional<int> DiscountPercent(std::string_view box) {
    while (!box.empty() && (box.front() == ' ' || box.front() == '\t')) box.remove_prefix(1);
    while (!box.empty() && (box.back() == ' ' || box.back() == '\t')) box.remove_suffix(1);
    // With at most two characters left after trimming, the sum below cannot overflow, and "95%"
    // and "100" are already refused. " 95 " passes as 95 and "05" as 5.
    if (box.empty() || box.size() > 2) return std::nullopt;
    int percent = 0;
    for (const char c : box) {
        if (c < '0' || c > '9') return std::nullopt;
        percent = percent * 10 + (c - '0');
    }
    // Two digits reach 99 at most, so what is turned away here is "0" or "00".
    if (percent < 1 || percent > 99) return std::nullopt;
    return percent;
}

std::string DiscountMessage(std::string_view box) {
    return "秒杀折扣必须是1到99之间的整数（例如95表示售价的95%），当前为“" + std::string(box) + "”";
}

// Examples: 10000 fen at 0.95 gives 9500. 1000 fen gives 950, a cut of only 50, so the result is
// 900. 100 fen gives 95 and then 0, and the SKU is left out.
long long FlashSalePrice(long long salePrice, double discount) {
    // Written with 13 significant digits before the cut, so 100 x 0.57 counts as 57, not 56.
    const double discounted = TextToNumber(NumberToText(static_cast<double>(salePrice) * discount));
    // Kept inside the range where the arithmetic below cannot overflow.
    constexpr double kLimit = 4e18;
    // Clamped before the cast, since converting a double outside the range of long long is
    // undefined.
    const long long candidate = static_cast<long long>(std::trunc(std::clamp(discounted, -kLimit, kLimit)));
    salePrice = std::clamp<long long>(salePrice, -4'000'000'000'000'000'000LL, 4'000'000'000'000'000'000LL);
    // A cut of less than 1 yuan is no flash sale: the price goes 1 yuan below the sale price.
    if (static_cast<double>(salePrice) - static_cast<double>(candidate) - 100 < -0.0000001) return salePrice - 100;
    return candidate;
}

// Without a log no row is skipped or checked beforehand, and nothing is recorded outside the
// window.
void FlashSaleCreation(WindowPort& window, const StoreConfig& config, const StoreSession& session) {
    FlashSaleCreation(window, config, session, nullptr);
}

void FlashSaleCreation(WindowPort& window, const StoreConfig& config, const StoreSession& session, StoreWriteLog* log) {
    const StopToken stop = CurrentStopToken();
    const int rows = window.RowCount(kProductList);
    const int first =
        CreationResumePoint().Take(rows, [&](int row) { return window.Cell(kProductList, row, kProductId); });
    // Checked before anything is asked of the console; an empty list needs no valid discount.
    if (const std::string box = window.Text(kDiscountBox); rows > 0 && !DiscountPercent(box)) {
        window.Notify(DiscountMessage(box));
        window.SetCaption(kCreateButton, std::string(kCreateCaption));
        return;
    }
    CreationRun run{window, config, session, log, {}};
    // `first` is either below `rows` or 0, so this is false only for an empty list, which then
    // costs no request.
    if (rows > first) {
        // The sales already running: a sale found after a lost answer counts only if it is new.
        std::string problem;
        bool loginExpired = false;
        auto running = ReadRunningSales(config, session, &problem, &loginExpired);
        if (stop.StopRequested()) return;
        if (!running) {
            if (loginExpired) {
                // Take has already forgotten the old point, so it is set again; otherwise the next
                // run would begin at row 0.
                CreationResumePoint().Set(first, rows, window.Cell(kProductList, first, kProductId));
                window.NotifyOffering(LoginExpiredNotice(first), kLoginButtonCreatePage);
            } else {
                window.Notify("未创建秒杀：" + problem);
            }
            window.SetCaption(kCreateButton, std::string(kCreateCaption));
            return;
        }
        run.running = std::move(*running);
    }
    int succeeded = 0, failed = 0;
    for (const int row : RowsToActOn(window, kProductList)) {
        if (row < first) continue;
        if (stop.StopRequested()) break;
        // Read for every row: an edit during a run applies from the next row.
        const std::string box = window.Text(kDiscountBox);
        // The box may have become invalid since the first check. The run then ends, but still
        // shows the summary of the rows done.
        const std::optional<int> percent = DiscountPercent(box);
        if (!percent) {
            window.Notify(DiscountMessage(box));
            break;
        }
        // Divided by 100.0 because integer division would turn 95 percent into 0.
        const RowEnd end = run.CreateForRow(row, *percent / 100.0);
        if (end == RowEnd::Succeeded) ++succeeded;
        if (end == RowEnd::Failed) ++failed;
        if (end == RowEnd::LoginExpired) {
            CreationResumePoint().Set(row, rows, window.Cell(kProductList, row, kProductId));
            window.NotifyOffering(LoginExpiredNotice(row), kLoginButtonCreatePage);
            break;
        }
        if (end == RowEnd::Abort || stop.StopRequested()) break;
        // The pause is read after each row, so a change applies at once. Rows that end the run do
        // not wait.
        Delay(TextToInteger(window.Text(kCreationPauseBox)));
    }
    window.ShowStatus(WriteSummary("创建", succeeded, failed));
    // After a stop the summary is still passed on, but the button's caption is left alone.
    if (stop.StopRequested()) return;
    window.SetCaption(kCreateButton, std::string(kCreateCaption));
}

}  // namespace corvanta
