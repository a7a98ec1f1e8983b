/*
 * Reads the shop's products one page at a time and appends each page to the window's list as it
 * arrives. The loop has three ways out: a requested stop, which is silent; an empty page, which is
 * the normal end; and a problem, which is reported together with the number of rows already added.
 */
#include "store/StoreProductListing.h"

#include <vector>

#include "net/FormatTimestamp.h"
#include "net/TextNumbers.h"
#include "platform/StopToken.h"
#include "store/ConsoleAnswer.h"
#include "store/ConsoleRequests.h"
#include "store/StoreControls.h"

namespace corvanta {

namespace {

using namespace store;

// The number and status cells stay empty here. minPrice arrives in fen and is turned into yuan.
std::vector<std::string> ProductRow(const JsonDocument& page, int index) {
    const std::string at = "productPcViewList[" + std::to_string(index) + "].";
    std::vector<std::string> cells(kProductColumnCount);
    cells[kProductId] = page.GetJson(at + "itemId");
    cells[kProductTitle] = page.GetText(at + "title");
    cells[kProductSales] = page.GetJson(at + "volume");
    cells[kProductSales30] = page.GetJson(at + "daysVolume");
    cells[kProductPrice] = YuanText(page.GetJson(at + "minPrice"));
    cells[kProductCreated] = FormatTimestamp(page.GetJson(at + "createTime"));
    return cells;
}

}  // namespace

std::string YuanText(std::string_view fen) { return NumberToText(TextToNumber(fen) / 100); }

void StoreProductListing(WindowPort& window, const StoreConfig& config, const StoreSession& session) {
    const StopToken stop = CurrentStopToken();
    window.ClearRows(kProductList);
    std::string problem;
    int added = 0;
    for (long long offset = 0; !stop.StopRequested(); offset += kProductPageSize) {
        ConsoleAnswer answer = ReadConsoleAnswer(
            [&](int& status) { return ProductFilterRequest(config, session, offset, status); }, config.retryPauseMs);
        // Checked before the answer is looked at, so a request cut short by the stop is not
        // reported as a failure.
        if (stop.StopRequested()) return;
        problem = answer.Problem();
        // A missing array is told apart from an empty one; otherwise an unexpected answer could
        // pass for the end of the list.
        if (problem.empty() && answer.document.TypeOf("productPcViewList") != JsonDocument::kTypeArray) {
            problem = "响应中没有商品列表";
        }
        if (!problem.empty()) break;
        const int count = answer.document.Count("productPcViewList");
        if (count == 0) break;
        std::vector<std::vector<std::string>> rows;
        rows.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) rows.push_back(ProductRow(answer.document, i));
        window.AppendRows(kProductList, std::move(rows));
        added += count;
    }
    if (stop.StopRequested() || problem.empty()) return;
    window.Notify("读取商品未完成（已读取" + std::to_string(added) + "个商品）：" + problem);
}

}  // namespace corvanta
