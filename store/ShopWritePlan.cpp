/*
 * Turns the rows and boxes of the flash-sale tab into one yes/no question before a run starts.
 * Each Confirm function resolves its rows through RowsToActOn, reports an empty list with a
 * message, then builds the question and returns the user's answer. Creation also needs a usable
 * discount and quotes the price of the first row it would act on, whose cell is parsed digit by
 * digit into whole fen.
 */
#include "store/ShopWritePlan.h"

#include <optional>

#include "net/TextNumbers.h"
#include "store/FlashSaleCreation.h"
#include "store/StoreControls.h"

namespace corvanta {

namespace {

// A price cell as the product list writes it ("46.89", "20", "0.5") in fen; nothing for
// anything else.
std::optional<long long> FenOf(std::string_view cell) {
    while (!cell.empty() && cell.front() == ' ') cell.remove_prefix(1);
    while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
    const std::size_t dot = cell.find('.');
    const std::string_view whole = cell.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : cell.substr(dot + 1);
    // Twelve digits are the limit for the yuan part, so fen * 100 below stays far inside long
    // long. A dot must be followed by one or two digits: "20." and "46.895" are refused.
    if (whole.empty() || whole.size() > 12 || fraction.size() > 2 ||
        (dot != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    long long fen = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        fen = fen * 10 + (c - '0');
    }
    long long cents = 0;
    // Two places are read whatever the cell holds, a missing one counting as 0: "0.5" gives 50,
    // and "46.89" gives 46 * 100 + 89 = 4689.
    for (std::size_t i = 0; i < 2; ++i) {
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (c < '0' || c > '9') return std::nullopt;
        cents = cents * 10 + (c - '0');
    }
    return fen * 100 + cents;
}

// Expects a non-negative amount. The inserted zero keeps 4405 from reading as ¥44.5.
std::string YuanOf(long long fen) {
    std::string cents = std::to_string(fen % 100);
    if (cents.size() < 2) cents.insert(0, "0");
    return "¥" + std::to_string(fen / 100) + "." + cents;
}

std::string Rows(int count, bool selected, std::string_view noun) {
    if (selected) return "选中的 " + std::to_string(count) + " 个" + std::string(noun) + "（只处理选中的行）";
    return "全部 " + std::to_string(count) + " 个" + std::string(noun);
}

}  // namespace

std::vector<int> RowsToActOn(WindowPort& window, std::string_view list, bool* selected) {
    const int count = window.RowCount(list);
    std::vector<int> rows;
    // Selected indexes outside the current list are dropped, so callers can read cells at each
    // returned row. The flag follows what is left after that.
    for (const int row : window.SelectedRows(list)) {
        if (row >= 0 && row < count) rows.push_back(row);
    }
    if (selected) *selected = !rows.empty();
    if (!rows.empty()) return rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) rows.push_back(row);
    return rows;
}

std::string FlashSalePriceExample(std::string_view priceCell, int percent) {
    const std::optional<long long> fen = FenOf(priceCell);
    if (!fen) return {};
    // Dividing by 100.0 keeps the fraction, 95 becoming 0.95; with an int 100 it would be 0.
    const long long price = FlashSalePrice(*fen, percent / 100.0);
    if (price <= 0) return "售价 " + YuanOf(*fen) + " → 秒杀价不大于0，不参加秒杀";
    return "售价 " + YuanOf(*fen) + " → 秒杀价 " + YuanOf(price);
}

std::string CreationQuestion(int products, bool selected, int percent, std::string_view example, long long pauseMs) {
    std::string text = "将为" + Rows(products, selected, "商品") + "创建秒杀活动。\n";
    text += "秒杀折扣：" + std::to_string(percent) + "%";
    // An empty example means that the first row's price cell could not be read as a price.
    text += example.empty() ? std::string("（第一行没有价格，无法举例）") : "，例如第一行 " + std::string(example);
    text += "\n";
    // 49 warns, 50 does not.
    if (percent < kLowDiscountPercent) text += std::string(kLowDiscountWarning) + "\n";
    text += "每个商品之后暂停 " + std::to_string(pauseMs) + " 毫秒。\n是否开始？";
    return text;
}

std::string CancellationQuestion(int sales, bool selected, long long pauseMs) {
    return "将取消" + Rows(sales, selected, "秒杀活动") + "。\n每个活动之后暂停 " + std::to_string(pauseMs) +
           " 毫秒。\n是否开始？";
}

bool ConfirmCreation(WindowPort& window) {
    using namespace store;
    bool selected = false;
    const std::vector<int> rows = RowsToActOn(window, kProductList, &selected);
    if (rows.empty()) {
        window.Notify(kNoProductsMessage);
        return false;
    }
    // The box is read once, so the parsed discount and the message about it concern the same text.
    const std::string box = window.Text(kDiscountBox);
    const std::optional<int> percent = DiscountPercent(box);
    if (!percent) {
        window.Notify(DiscountMessage(box));
        return false;
    }
    // rows is not empty here, which front() needs.
    const std::string example = FlashSalePriceExample(window.Cell(kProductList, rows.front(), kProductPrice), *percent);
    return window.AskYesNo(CreationQuestion(static_cast<int>(rows.size()), selected, *percent, example,
                                            TextToInteger(window.Text(kCreationPauseBox))));
}

bool ConfirmCancellation(WindowPort& window) {
    using namespace store;
    bool selected = false;
    const std::vector<int> rows = RowsToActOn(window, kFlashSaleList, &selected);
    if (rows.empty()) {
        window.Notify(kNoSalesMessage);
        return false;
    }
    return window.AskYesNo(CancellationQuestion(static_cast<int>(rows.size()), selected,
                                                TextToInteger(window.Text(kCancellationPauseBox))));
}

}  // namespace corvanta
