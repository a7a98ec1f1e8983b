/*
 * Fills a list of pasted product links with product and shop figures, asking for one product per
 * row. PasteProductLinks adds the rows; ProductAnalysis walks them in order and hands those
 * without a title to AnalyseRow, which finds the item ID, posts the request, checks the answer and
 * writes either the figures or a failure status. The title cell is the mark of a finished row: it
 * stays empty until an answer has passed all the checks, so a later run takes up the failed rows
 * by itself.
 */
#include "collect/ProductAnalysis.h"

#include <vector>

#include "collect/ProductAnalysisControls.h"
#include "json/JsonDocument.h"
#include "json/NumberOrStringText.h"
#include "json/UnreadableJson.h"
#include "net/PageFetch.h"
#include "net/PastedLines.h"
#include "net/RegexMatcher.h"
#include "net/TextNumbers.h"
#include "net/WebDeviceCookie.h"
#include "net/WebRequest.h"
#include "platform/Delay.h"
#include "platform/StopToken.h"

namespace corvanta {

namespace {

using namespace product_analysis;
constexpr std::string_view kProducts = ProductList::kName;

// The search goes on from the place of the last cut, so a match that forms across the cut is left:
// removing "ab" from "aabb" leaves "ab". The removed text must not be empty, as an empty one is
// found again at the same place without end.
std::string Removed(std::string text, std::string_view what) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.erase(at, what.size());
    }
    return text;
}

std::string OrDefault(std::string text, std::string_view fallback) {
    return text.empty() ? std::string(fallback) : text;
}

// The columns after the row number of an analysed row, from the product-detail answer.
std::vector<std::string> RowFromDetail(const JsonDocument& detail, const std::string& itemId) {
    // An empty text counts as missing, so the fall-back text applies to it as well.
    std::string reviews = NumberOrStringText(detail.GetJson("data.commentInfo.commentColumn"));
    if (reviews.empty()) {
        // The fall-back is a phrase around the figure: "共123条商品评价" is stripped to "123".
        reviews = Removed(Removed(detail.GetText("data.commentInfo.halfJumpIconName"), "共"), "条商品评价");
    }
    // The answer gives the price in hundredths, so 1990 becomes 19.9; dividing as double keeps the
    // fraction.
    const double price =
        static_cast<double>(TextToInteger(NumberOrStringText(detail.GetJson("data.itemInfo.price")))) / 100.0;
    // The order must follow ProductList::Column from kLink to kStatus, twelve cells in all.
    // AnalyseRow copies them by position, so a cell left out here would shift the later ones and
    // let its loop read past the end.
    return {
        itemId,
        detail.GetText("data.itemInfo.title"),
        Removed(Removed(detail.GetText("data.itemInfo.salesInfoDesc"), "已售"), "件"),
        reviews,
        NumberToText(price),
        detail.GetText("data.expressInfo.deliveryText"),
        Removed(detail.GetText("data.shopInfo.soldAmountDesc"), "总销量"),
        Removed(detail.GetText("data.shopInfo.onlineNum"), "在售商品"),
        detail.GetText("data.shopInfo.shopTitle.shopName"),
        OrDefault(detail.GetText("data.shopInfo.shopTitle.shopTypeName"), "个人店"),
        NumberOrStringText(detail.GetJson("data.itemInfo.sellerId")),
        OrDefault(detail.GetText("data.bottomTips.content"), kNormal),
    };
}

// Returns false when no request was sent (so no pause is due).
bool AnalyseRow(WindowPort& window, const CollectorConfig& config, int row) {
    const std::string link = window.Cell(kProducts, row, ProductList::kLink);
    if (!window.Cell(kProducts, row, ProductList::kTitle).empty()) return false;
    // After a failed attempt the link cell holds the bare item ID. That has no "=", so
    // ExtractItemId finds it again on the next run.
    const std::string itemId = ExtractItemId(link);
    if (itemId.empty()) {
        // A request with an empty id can only fail; say why on the row instead.
        window.SetCell(kProducts, row, ProductList::kStatus, std::string(kNoItemId));
        return false;
    }
    const std::string url = "https://" + config.miniProgramHost + "/rest/app/kwaishop/product/wechat/detail";
    const std::string body = ProductDetailBody(config, itemId);
    const std::string headers = ProductDetailHeaders(config);
    // The request sits in a lambda because it may be sent more than once. URL, body and headers
    // are built once and outlive the call, while the cookie is asked for anew at each attempt.
    const FetchResult fetched = FetchWithRetries(
        [&](int& status) {
            std::string cookie = WebDeviceCookie();
            return WebPost(url, body, /*decodeUtf8=*/true, &cookie, headers, /*receivedCookies=*/nullptr,
                           /*responseHeaders=*/nullptr, &status);
        },
        config.retryPauseMs);
    // Checked before anything is written: a row caught by a stop keeps its link and its empty
    // title, and is not marked as failed because of the stop.
    if (CurrentStopToken().StopRequested()) return true;

    JsonDocument detail;
    // Carries the first problem found through the checks below: fetching, unreadable JSON, an
    // error reported by the platform, a missing title. A later check runs only while this is
    // empty, so it can rely on the earlier ones having passed.
    std::string failure = fetched.failure;
    ScriptError error;
    if (failure.empty() && !detail.Parse(fetched.body, /*asLiteral=*/false, &error)) {
        failure = UnreadableJsonText(fetched.body.empty(), error.number == kJsonTooDeep, error.number == kJsonTooLarge);
    }
    if (failure.empty()) failure = PlatformErrorReason(detail.GetText("['error_msg']"), detail.GetJson("result"));
    if (failure.empty() && detail.GetText("data.itemInfo.title").empty()) failure = kNoProductInAnswer;
    if (!failure.empty()) {
        // The title stays empty, so the next run tries this row again.
        window.SetCell(kProducts, row, ProductList::kLink, itemId);
        window.SetCell(kProducts, row, ProductList::kStatus, std::string(kFailedPrefix) + failure);
        return true;
    }
    std::vector<std::string> cells = RowFromDetail(detail, itemId);
    static_assert(ProductList::kNumber == 0, "the analysed cells follow the row number");
    // Column 1 takes cells[0], and so on up to the status; the row number in column 0 is left
    // alone. Writing the title here is what makes later runs pass over the row.
    for (int column = 1; column < ProductList::kCount; ++column) {
        window.SetCell(kProducts, row, column, std::move(cells[static_cast<std::size_t>(column - 1)]));
    }
    return true;
}

}  // namespace

void PasteProductLinks(WindowPort& window) {
    // A "no" keeps the rows, and the new links go below them.
    if (window.RowCount(kProducts) > 0 && window.AskYesNo(kAskClear)) window.ClearRows(kProducts);
    for (const std::string& line : PastedLines(window.ClipboardText())) {
        // The row gets its full width at once. Its empty title is what tells the worker that it is
        // still to be analysed.
        std::vector<std::string> cells(ProductList::kCount);
        cells[ProductList::kLink] = line;
        window.AppendRow(kProducts, std::move(cells));
    }
}

void ProductAnalysis(WindowPort& window, const CollectorConfig& config) {
    const StopToken stop = CurrentStopToken();
    // Counted once, so links pasted while the worker runs wait for the next run.
    const int rows = window.RowCount(kProducts);
    for (int row = 0; row < rows && !stop.StopRequested(); ++row) {
        if (!window.Cell(kProducts, row, ProductList::kTitle).empty()) continue;
        // The pause spaces out requests, so a row without an item ID is passed over with no wait.
        if (AnalyseRow(window, config, row)) Delay(config.analysisPauseMs);
    }
}

std::string ExtractItemId(std::string_view link) {
    // In a link with an "=", the number must come directly after one: "10001?id=2345678" gives
    // "2345678", not "10001", and "item/12345678?from=share" gives an empty text. The match
    // includes the "=", which is removed at the end.
    const bool afterEquals = link.find('=') != std::string_view::npos;
    RegexMatcher matcher;
    if (!matcher.Execute(afterEquals ? "=[1-9][0-9]{4,}" : "[1-9][0-9]{4,}", link, false, false, true)) return {};
    return Removed(matcher.GetMatch(1), "=");
}

// Both values go in as they stand: itemId has to be a run of digits, as ExtractItemId returns it,
// and the share token has to be text that needs no escaping inside a JSON string.
std::string ProductDetailBody(const CollectorConfig& config, std::string_view itemId) {
    // Only itemId changes from product to product; it goes in bare, as a JSON number.
    return R"({"carrierId":"1","carrierType":"24","cc":"share_wxms","endpointChannel":"998","fid":"658833392",)"
           R"("followRefer":"151","id":"4945028184935","kpn":"KUAISHOU","layoutType":"4","needCart":"1",)"
           R"("originShareId":"17468192722912","shareId":"17468192722912","shareMethod":"MINI_PROGRAM",)"
           R"("shareMode":"APP","shareObjectId":"4945028184935","shareToken":")" +
           config.shareToken +
           R"(","shareUrlOpened":"0","subBiz":"GOODS_DETAILS_OF_NATIVE","timestamp":"1684152467049","itemId":)" +
           std::string(itemId) + "}";
}

// CR LF stands between the fields and not after the last one, so a field added at the end needs a
// CR LF put in front of it.
std::string ProductDetailHeaders(const CollectorConfig& config) {
    return "Accept: */*\r\n"
           "Accept-Language: zh-CN,zh\r\n"
           "Connection: Keep-Alive\r\n"
           "Content-Length: 464\r\n"
           "Content-Type: application/json; Charset=UTF-8\r\n"
           "Host: " +
           config.miniProgramHost +
           "\r\n"
           "Referer: https://" +
           config.miniProgramFrameHost +
           "/wx79a83b1a1e8a7978/641/page-frame.html\r\n"
           "Sec-Fetch-Dest: empty\r\n"
           "Sec-Fetch-Mode: cors\r\n"
           "Sec-Fetch-Site: cross-site\r\n"
           "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
           "Chrome/98.0.4758.102 Safari/537.36 MicroMessenger/7.0.20.1781(0x6700143B) NetType/WIFI "
           "MiniProgramEnv/Windows WindowsWechat/WMPF XWEB/6939\r\n"
           "xweb_xhr: 1";
}

}  // namespace corvanta
