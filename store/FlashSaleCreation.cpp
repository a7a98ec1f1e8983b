#include "store/FlashSaleCreation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "net/TextNumbers.h"
#include "platform/Delay.h"
#include "platform/StopToken.h"
#include "store/ConsoleAnswer.h"
#include "store/ConsoleRequests.h"
#include "store/ShopWritePlan.h"
#include "store/StoreControls.h"

namespace corvanta {

namespace {

using namespace store;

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

std::string LeftOutNote(const Offer& offer) {
    std::string ids;
    for (const std::string& id : offer.leftOut) {
        if (!ids.empty()) ids += ',';
        ids += id;
    }
    return "SKU " + ids + " 售价不高于1元，秒杀价不大于0，未参加秒杀";
}

// The row's status from the creation answer: a request ID means created, a failure reason
// overrides it, and the console's error message overrides both.
std::string CreationStatus(const ConsoleAnswer& answer) {
    if (!answer.failure.empty()) return "创建失败: " + answer.failure;
    std::string status;
    if (const std::string id = answer.document.GetText("requestId"); !id.empty()) status = std::string(kCreated) + id;
    if (std::string reason = answer.document.GetText("createFailItems[0].failReason"); !reason.empty())
        status = std::move(reason);
    if (std::string message = answer.document.GetText("['error_msg']"); !message.empty()) status = std::move(message);
    if (status.empty()) status = "创建失败: 响应中没有结果";
    return status;
}

void CreateForRow(WindowPort& window, const StoreConfig& config, const StoreSession& session, int row,
                  double discount) {
    const StopToken stop = CurrentStopToken();
    const std::string itemId = window.Cell(kProductList, row, kProductId);
    if (itemId.empty()) {
        window.SetCell(kProductList, row, kProductStatus, "商品ID为空，未创建秒杀");
        return;
    }
    const ConsoleAnswer detail = ReadConsoleAnswer(
        [&](int& status) { return ProductDetailRequest(config, session, itemId, status); }, config.retryPauseMs);
    if (stop.StopRequested()) return;
    std::string problem = detail.Problem();
    if (problem.empty() && detail.document.GetJson("data.itemId").empty()) problem = "商品不存在";
    if (!problem.empty()) {
        // Sending a sale with empty fields could only be refused; say why on the row instead.
        window.SetCell(kProductList, row, kProductStatus, "读取商品详情失败: " + problem);
        return;
    }
    const Offer offer = OfferFromDetail(detail.document, discount);
    if (offer.skus.empty()) {
        window.SetCell(kProductList, row, kProductStatus,
                       offer.leftOut.empty() ? "商品没有SKU，未创建秒杀" : LeftOutNote(offer));
        return;
    }
    const std::string body = FlashSaleCreateBody(offer.itemId, offer.title, offer.stock, offer.skus);
    const ConsoleAnswer created = ReadConsoleAnswer(
        [&](int& status) { return FlashSaleCreateRequest(config, session, body, status); }, config.retryPauseMs);
    if (stop.StopRequested()) return;
    std::string status = CreationStatus(created);
    if (!offer.leftOut.empty()) status += "；" + LeftOutNote(offer);
    window.SetCell(kProductList, row, kProductStatus, std::move(status));
}

}  // namespace

std::optional<int> DiscountPercent(std::string_view box) {
    while (!box.empty() && (box.front() == ' ' || box.front() == '\t')) box.remove_prefix(1);
    while (!box.empty() && (box.back() == ' ' || box.back() == '\t')) box.remove_suffix(1);
    if (box.empty() || box.size() > 2) return std::nullopt;
    int percent = 0;
    for (const char c : box) {
        if (c < '0' || c > '9') return std::nullopt;
        percent = percent * 10 + (c - '0');
    }
    if (percent < 1 || percent > 99) return std::nullopt;
    return percent;
}

std::string DiscountMessage(std::string_view box) {
    return "秒杀折扣必须是1到99之间的整数（例如95表示售价的95%），当前为“" + std::string(box) + "”";
}

long long FlashSalePrice(long long salePrice, double discount) {
    // Written with 13 significant digits before the cut, so 100 x 0.57 counts as 57, not 56.
    const double discounted = TextToNumber(NumberToText(static_cast<double>(salePrice) * discount));
    // Kept inside the range where the arithmetic below cannot overflow.
    constexpr double kLimit = 4e18;
    const long long candidate = static_cast<long long>(std::trunc(std::clamp(discounted, -kLimit, kLimit)));
    salePrice = std::clamp<long long>(salePrice, -4'000'000'000'000'000'000LL, 4'000'000'000'000'000'000LL);
    // A cut of less than 1 yuan is no flash sale: the price goes 1 yuan below the sale price.
    if (static_cast<double>(salePrice) - static_cast<double>(candidate) - 100 < -0.0000001) return salePrice - 100;
    return candidate;
}

void FlashSaleCreation(WindowPort& window, const StoreConfig& config, const StoreSession& session) {
    const StopToken stop = CurrentStopToken();
    for (const int row : RowsToActOn(window, kProductList)) {
        if (stop.StopRequested()) break;
        // Read for every row: an edit during a run applies from the next row.
        const std::string box = window.Text(kDiscountBox);
        const std::optional<int> percent = DiscountPercent(box);
        if (!percent) {
            window.Notify(DiscountMessage(box));
            break;
        }
        CreateForRow(window, config, session, row, *percent / 100.0);
        if (stop.StopRequested()) return;
        Delay(TextToInteger(window.Text(kCreationPauseBox)));
    }
    if (stop.StopRequested()) return;
    window.SetCaption(kCreateButton, std::string(kCreateCaption));
}

}  // namespace corvanta
