#include "collect/SelectionPoolRun.h"

#include <optional>

#include "collect/MakeRow.h"
#include "collect/SelectionPoolControls.h"
#include "json/JsonDocument.h"
#include "json/NativeJsonDocument.h"
#include "json/NumberOrStringText.h"
#include "json/UnreadableJson.h"
#include "net/EncodeUriText.h"
#include "net/HeaderBlock.h"
#include "net/PageFetch.h"
#include "net/TextBetween.h"
#include "net/TextNumbers.h"
#include "net/WebRequest.h"
#include "platform/StopToken.h"

namespace corvanta {

namespace {

using namespace selection_pool;
constexpr std::string_view kTasks = TaskList::kName;
constexpr std::string_view kResults = ResultList::kName;

// Sort codes sent to the service, by the sort box's index.
constexpr std::string_view kSalesOrderType = "6";
std::string OrderTypeFor(int comboIndex) {
    switch (comboIndex) {
        case kSortSales:
            return std::string(kSalesOrderType);
        case kSortCommission:
            return "4";
        default:
            return "0";
    }
}

struct KeywordInputs {
    std::string keyword;
    std::string orderType;
    std::string token;
    long long pages = 0;
    long long priceStart = 0, priceEnd = 0, rateStart = 0, rateEnd = 0;
};

KeywordInputs ReadInputs(WindowPort& window, int row) {
    KeywordInputs in;
    in.orderType = OrderTypeFor(window.CurrentIndex(kSortOrder));
    in.keyword = window.Cell(kTasks, row, TaskList::kKeyword);
    in.pages = TextToInteger(window.Text(kPages));
    in.priceStart = TextToInteger(window.Text(kPriceStart));
    in.priceEnd = TextToInteger(window.Text(kPriceEnd));
    in.rateStart = TextToInteger(window.Text(kRateStart));
    in.rateEnd = TextToInteger(window.Text(kRateEnd));
    in.token = window.Text(kToken);
    return in;
}

// The shop's product count as the shelf answers it ("itemSize"), or empty when the shelf
// lacks it; nullopt when the answer could not be had.
std::optional<std::string> ShopProductCount(const CollectorConfig& config, const std::string& shopId) {
    const std::string url = "https://" + config.miniProgramHost +
                            "/rest/app/gmp/main/ks/program/shelf/list?userId=" + EncodeUriText(shopId, 1) + "&page=1";
    const FetchResult fetched = FetchWithRetries(
        [&](int& status) {
            std::string noCookie;
            return WebGet(url, /*decodeUtf8=*/true, &noCookie, /*receivedCookies=*/nullptr, /*headerBlock=*/{},
                          /*responseHeaders=*/nullptr, &status);
        },
        config.retryPauseMs);
    if (!fetched.Ok()) return std::nullopt;
    NativeJsonDocument shelf;
    if (!shelf.ParseText(fetched.body)) return std::nullopt;
    if (!PlatformErrorReason(shelf.NodeValueText("error_msg"), shelf.NodeJson("result")).empty()) return std::nullopt;
    return NumberOrStringText(shelf.NodeJson("itemSize"));
}

struct PageItems {
    std::string lastSales;  // the 30-day sales of the page's last item (empty if none)
    int countsMissing = 0;  // shop counts that could not be read
};

// Appends the page's items, all at once: a stop in the middle of the page (its shop counts take
// a request each) leaves none of them, so a run that goes on from the page's cursor repeats none.
PageItems AppendItems(WindowPort& window, const CollectorConfig& config, const JsonDocument& page, int count,
                      const std::string& keyword) {
    const StopToken stop = CurrentStopToken();
    const bool countShops = window.IsChecked(kCountShopProducts);
    PageItems outcome;
    std::vector<std::vector<std::string>> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count && !stop.StopRequested(); ++i) {
        const std::string item = "itemList[" + std::to_string(i) + "].";
        // The number columns take a number or a string alike (NumberOrStringText).
        const auto number = [&](const char* field) { return NumberOrStringText(page.GetJson(item + field)); };
        const std::string itemId = number("relItemId");
        std::string title = page.GetText(item + "itemTitle");
        std::string promoters = number("promoterNum");
        std::string sales = number("soldCountThirtyDays");
        std::string price = number("reservePrice");
        std::string rate = number("commissionRate");
        std::string profit = number("profitAmount");
        std::string image = page.GetText(item + "itemImgUrl");
        outcome.lastSales = sales;

        std::string shopId = ShopIdFromImageUrl(image);
        std::string shopCount;
        if (countShops && !shopId.empty()) {
            std::optional<std::string> counted = ShopProductCount(config, shopId);
            if (stop.StopRequested()) break;
            if (counted) {
                shopCount = std::move(*counted);
            } else {
                shopCount = std::string(kCountFailed);
                ++outcome.countsMissing;
            }
        }

        rows.push_back(MakeRow(std::string(), std::move(title), ProductPageLink(config, itemId), std::move(price),
                               std::move(sales), rate + "%", std::move(profit), std::move(promoters), std::move(shopId),
                               std::move(shopCount), std::move(image), keyword));
    }
    if (!stop.StopRequested() && !rows.empty()) window.AppendRows(kResults, std::move(rows));
    return outcome;
}

// The cursor of the next page, or nullopt when the pool has no more: the platform says so
// ("no_more", or no number at all), or the cursor does not move forward.
std::optional<long long> NextCursor(const std::string& text, long long cursor) {
    const std::string_view digits = TrimBlanks(text);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos || digits.size() > 18)
        return std::nullopt;
    const long long next = TextToInteger(digits);
    if (next <= cursor) return std::nullopt;
    return next;
}

void CollectKeyword(WindowPort& window, const CollectorConfig& config, int row, bool goingOn) {
    const StopToken stop = CurrentStopToken();
    const KeywordInputs in = ReadInputs(window, row);
    // Pages 0: from the first page.
    const PoolResumePoint resume =
        goingOn ? PoolResumeFrom(window.Cell(kTasks, row, TaskList::kStatus)).value_or(PoolResumePoint{})
                : PoolResumePoint{};
    const std::string url = "https://" + config.appHost + "/distribute/wireless/selection/home/queryItemList";
    const std::string headers = SelectionPoolHeaders(config);
    if (in.pages > 0 && TrimBlanks(in.token).empty()) {
        // The platform would only answer "not logged in", page after page.
        window.SetCell(kTasks, row, TaskList::kStatus, std::string(kFailedPrefix) + std::string(kNoToken));
        return;
    }
    long long cursor = 0;
    long long total = 0;
    long long lastSales = 0;
    int countsMissing = 0;
    long long first = 1;
    if (resume.pages > 0) {
        // Going on where an interrupted run stopped: its count counts the rows it left.
        first = resume.pages + 1;
        cursor = resume.cursor;
        total = TextToInteger(window.Cell(kTasks, row, TaskList::kTotal));
        // Written again as it is: the rows that follow belong to this keyword.
        window.SetCell(kTasks, row, TaskList::kStatus, PagesDoneStatus(resume.pages, resume.cursor));
    } else {
        window.SetCell(kTasks, row, TaskList::kStatus, std::string(kPagePrefix) + "1");
    }
    for (long long page = first; page <= in.pages; ++page) {
        if (stop.StopRequested()) return;
        const std::string body =
            SelectionPoolBody(cursor, in.keyword, in.orderType, in.priceStart, in.priceEnd, in.rateStart, in.rateEnd);
        const FetchResult fetched = FetchWithRetries(
            [&](int& status) {
                std::string cookie = in.token;
                return WebPost(url, body, /*decodeUtf8=*/true, &cookie, headers, /*receivedCookies=*/nullptr,
                               /*responseHeaders=*/nullptr, &status);
            },
            config.retryPauseMs);
        JsonDocument document;
        std::string failure = fetched.failure;
        ScriptError error;
        if (failure.empty() && !document.Parse(fetched.body, /*asLiteral=*/false, &error)) {
            failure =
                UnreadableJsonText(fetched.body.empty(), error.number == kJsonTooDeep, error.number == kJsonTooLarge);
        }
        if (failure.empty())
            failure = PlatformErrorReason(document.GetText("['error_msg']"), document.GetJson("result"));
        if (!failure.empty()) {
            // Asking again from cursor 0 would only repeat the first page: the keyword failed.
            window.SetCell(kTasks, row, TaskList::kStatus, std::string(kFailedPrefix) + failure);
            return;
        }
        const int count = document.Count("itemList");
        bool listOfObjects = document.TypeOf("itemList") == JsonDocument::kTypeArray ||
                             document.TypeOf("itemList") == JsonDocument::kTypeMissing;
        for (int i = 0; listOfObjects && i < count; ++i) {
            listOfObjects = document.TypeOf("itemList[" + std::to_string(i) + "]") == JsonDocument::kTypeObject;
        }
        if (!listOfObjects) {
            window.SetCell(kTasks, row, TaskList::kStatus, std::string(kFailedPrefix) + kBadProductList);
            return;
        }
        const std::optional<long long> next = NextCursor(document.GetText("pcursor"), cursor);
        // The count before the page's rows and the page's status after them: the journal commits a
        // page where the task list is written after its rows, so a page is recorded whole (count,
        // rows, the cursor a resumed run goes on from) or not at all.
        window.SetCell(kTasks, row, TaskList::kTotal, std::to_string(total + count));
        const PageItems items = AppendItems(window, config, document, count, in.keyword);
        if (stop.StopRequested()) return;
        total += count;
        countsMissing += items.countsMissing;
        if (count > 0) lastSales = TextToInteger(items.lastSales);
        // An exhausted pool would otherwise be collected again from its start.
        if (!next || count == 0) break;
        cursor = *next;
        window.SetCell(kTasks, row, TaskList::kStatus, PagesDoneStatus(page, cursor));
        // The sales stop only makes sense when the pool is sorted by sales.
        if (in.orderType == kSalesOrderType && TextToInteger(window.Text(kSalesStop)) > lastSales) break;
    }
    if (stop.StopRequested()) return;
    window.SetCell(kTasks, row, TaskList::kStatus, CountsMissingStatus(countsMissing));
}

}  // namespace

void SelectionPoolRun(WindowPort& window, const CollectorConfig& config) {
    const StopToken stop = CurrentStopToken();
    // Rows pasted during the run belong to the next run.
    const int rows = window.RowCount(kTasks);
    std::vector<std::string> statuses;
    statuses.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) statuses.push_back(window.Cell(kTasks, row, TaskList::kStatus));
    // A list left by an interrupted run: a keyword cut short, or some keywords done and others not.
    bool cutShort = false, someDone = false, someNotDone = false;
    for (const std::string& status : statuses) {
        const bool done = status.starts_with(kDone);
        cutShort = cutShort || status.starts_with(kPagePrefix) || PoolResumeFrom(status).has_value();
        someDone = someDone || done;
        someNotDone = someNotDone || !done;
    }
    const bool goingOn = cutShort || (someDone && someNotDone);
    for (int row = 0; row < rows && !stop.StopRequested(); ++row) {
        if (goingOn && statuses[static_cast<std::size_t>(row)].starts_with(kDone)) continue;
        CollectKeyword(window, config, row, goingOn);
    }
}

std::string PagesDoneStatus(long long pages, long long cursor) {
    return std::string(kPagesDonePrefix) + std::to_string(pages) + std::string(kNextCursorMark) +
           std::to_string(cursor);
}

std::optional<PoolResumePoint> PoolResumeFrom(std::string_view status) {
    if (!status.starts_with(kPagesDonePrefix)) return std::nullopt;
    status.remove_prefix(kPagesDonePrefix.size());
    const std::size_t mark = status.find(kNextCursorMark);
    if (mark == std::string_view::npos) return std::nullopt;
    const std::string_view pages = status.substr(0, mark);
    const std::string_view cursor = status.substr(mark + kNextCursorMark.size());
    const auto number = [](std::string_view digits) -> std::optional<long long> {
        if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        return TextToInteger(digits);
    };
    const std::optional<long long> pageCount = number(pages), next = number(cursor);
    if (!pageCount || !next || *pageCount < 1) return std::nullopt;
    return PoolResumePoint{*pageCount, *next};
}

bool PoolTaskKeepsRows(const std::vector<std::string>& task) {
    const std::string_view status =
        static_cast<std::size_t>(TaskList::kStatus) < task.size() ? task[TaskList::kStatus] : std::string_view();
    return status.starts_with(kDone) || PoolResumeFrom(status).has_value();
}

std::string SelectionPoolBody(long long cursor, std::string_view keyword, std::string_view orderType,
                              long long priceStart, long long priceEnd, long long rateStart, long long rateEnd) {
    return "channelId=99&pcursor=" + std::to_string(cursor) + "&hasCoupon=0&keyWord=" + EncodeUriText(keyword, 1) +
           "&orderType=" + std::string(orderType.empty() ? "0" : orderType) +
           "&sourceType=&pageSource=1&priceStart=" + std::to_string(priceStart) +
           "&priceEnd=" + std::to_string(priceEnd) + "&rateStart=" + std::to_string(rateStart) +
           "&rateEnd=" + std::to_string(rateEnd) + "&requestType=1_1";
}

std::string SelectionPoolHeaders(const CollectorConfig& config) {
    return "Accept: application/json, text/plain, */*\r\n"
           "Accept-Language: zh-CN,zh;q=0.9,en-US;q=0.8,en;q=0.7\r\n"
           "Connection: keep-alive\r\n"
           "Content-Length: 160\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n"
           "Host: " +
           config.appHost +
           "\r\n"
           "Sec-Fetch-Dest: empty\r\n"
           "Sec-Fetch-Mode: cors\r\n"
           "Sec-Fetch-Site: same-origin\r\n"
           "Trace-Id: 1.0.0.1684152467049.25\r\n"
           "User-Agent: Mozilla/5.0 (Linux; Android 9; LIO-AN00 Build/PQ3B.190801.002; wv) AppleWebKit/537.36 "
           "(KHTML, like Gecko) Version/4.0 Chrome/90.0.4430.226 KsWebView/1.8.90.453 (rel;r;low) Safari/537.36 "
           "Yoda/2.7.8-rc1 Kwai/10.2.30.24518 OS_PRO_BIT/32 MAX_PHY_MEM/3946 AZPREFIX/zw ICFO/0 StatusHT/24 "
           "TitleHT/44 MerchantWeb/1.0 NetType/WIFI ISLP/1 ISDM/0 ISLB/0 locale/zh-cn evaSupported/false CT/0\r\n"
           "X-Requested-With: com.smile.gifmaker\r\n"
           "kpf: PC_WEB\r\n"
           "kpn: undefined";
}

std::string ShopIdFromImageUrl(std::string_view imageUrl) {
    std::string id = TextBetween(imageUrl, "product/item-", "-");
    if (id.empty()) id = TextBetween(imageUrl, "product/ITEM_IMAGE-", "-");
    return id;
}

}  // namespace corvanta
