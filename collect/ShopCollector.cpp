#include "collect/ShopCollector.h"

#include <array>
#include <vector>

#include "collect/MakeRow.h"
#include "collect/SalesRange.h"
#include "collect/WholeShopControls.h"
#include "json/NativeJsonDocument.h"
#include "json/NumberOrStringText.h"
#include "json/UnreadableJson.h"
#include "net/EncodeUriText.h"
#include "net/PageFetch.h"
#include "net/TextNumbers.h"
#include "net/WebRequest.h"
#include "platform/Delay.h"
#include "platform/StopToken.h"

namespace corvanta {

namespace {

using namespace whole_shop;
constexpr std::string_view kTasks = TaskList::kName;
constexpr std::string_view kResults = ResultList::kName;

constexpr int kAllPages = 99999;

constexpr std::array<std::string_view, 4> kRangeBoxes = {kPriceLow, kPriceHigh, kSalesLow, kSalesHigh};

struct ShopCounters {
    long long seen = 0;
    long long rejected = 0;
    long long kept = 0;
};

// Reads one page and appends its products; returns the product count, or -1 with `failure` set.
int CollectPage(WindowPort& window, const CollectorConfig& config, int row, const std::string& userId, int page,
                NativeJsonDocument& document, ShopCounters& counters, std::string& shopCount, std::string& failure) {
    FetchResult fetched = FetchWithRetries([&](int& status) { return ShopPageRequest(config, userId, page, status); },
                                           config.retryPauseMs);
    if (!fetched.Ok()) {
        failure = fetched.failure;
        return -1;
    }
    const bool empty = fetched.body.empty();
    int code = 0;
    if (!document.ParseTextInPlace(std::move(fetched.body), kJsonDecodeUnicode, &code)) {
        failure = UnreadableJsonText(empty, code == kNativeJsonTooDeep, code == kNativeJsonOutOfMemory);
        return -1;
    }
    failure = PlatformErrorReason(document.NodeValueText("error_msg"), document.NodeJson("result"));
    if (!failure.empty()) return -1;

    const int listType = document.NodeType("products");
    if (listType != kJsonMissing && listType != kJsonNull && listType != kJsonArray) {
        failure = kBadProductList;
        return -1;
    }
    const int count = document.NodeCount("products");
    counters.seen += count;
    window.SetCell(kTasks, row, TaskList::kSeen, std::to_string(counters.seen));
    // The shop count is remembered per product; it is the same on the whole page.
    if (count > 0) shopCount = NumberOrStringText(document.NodeJson("itemSize"));
    const NativeJsonNode products = document.Find("products");
    std::array<std::string, kRangeBoxes.size()> ranges;
    RangeBounds priceRange;
    RangeBounds salesRange;
    std::vector<std::vector<std::string>> kept;
    kept.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (products.Element({}, static_cast<std::size_t>(i)).NodeType({}) != kJsonObject) {
            failure = kBadProductList;
            return -1;
        }
    }
    for (int i = 0; i < count; ++i) {
        const NativeJsonNode item = products.Element({}, static_cast<std::size_t>(i));
        std::string title = item.NodeValueText("productTitle");
        // A price sent as a string is shown, and compared, as the number it spells.
        const std::string itemId = NumberOrStringText(item.NodeJson("itemId"));
        std::string price = NumberOrStringText(item.NodeJson("productPrice"));
        std::string image = item.NodeValueText("imageUrl");
        std::string sales = SalesTextToNumber(item.NodeValueText("volumeDesc"));
        // The ranges are read for every product: an edit during a run applies from the next one.
        window.ReadTexts(kRangeBoxes, ranges);
        priceRange.Update(ranges[0], ranges[1]);
        salesRange.Update(ranges[2], ranges[3]);
        const bool keep = priceRange.Contains(price) && salesRange.Contains(sales);
        if (!keep) {
            ++counters.rejected;
            continue;
        }
        ++counters.kept;
        kept.push_back(MakeRow(std::string(), std::move(title), ProductPageLink(config, itemId), std::move(sales),
                               std::move(price), userId, std::move(image)));
    }
    // The counters go before the rows and the page's status after them: the journal commits a
    // page where the task list is written after its rows, so a page is recorded whole (counters,
    // rows, the page count a resumed run goes on from) or not at all.
    window.SetCell(kTasks, row, TaskList::kRejected, std::to_string(counters.rejected));
    window.SetCell(kTasks, row, TaskList::kKept, std::to_string(counters.kept));
    window.SetCell(kTasks, row, TaskList::kShopCount, shopCount);
    // The page's rows in one trip to the window, in product order.
    if (!kept.empty()) window.AppendRows(kResults, std::move(kept));
    if (count > 0) window.SetCell(kTasks, row, TaskList::kStatus, PagesDoneStatus(page));
    return count;
}

void CollectShop(WindowPort& window, const CollectorConfig& config, int row) {
    const StopToken stop = CurrentStopToken();
    const long long done = PagesDone(window.Cell(kTasks, row, TaskList::kStatus));
    // Written also when going on (as it is): the journal files the rows that follow under the
    // task whose status was written last.
    window.SetCell(kTasks, row, TaskList::kStatus, done == 0 ? std::string(kCollecting) : PagesDoneStatus(done));
    const std::string userId = window.Cell(kTasks, row, TaskList::kUserId);
    if (!IsValidUserId(userId)) {
        window.SetCell(kTasks, row, TaskList::kStatus, std::string(kInvalidUserId));
        return;
    }
    long long limit = TextToInteger(window.Text(kPages));
    if (limit == 0) limit = kAllPages;

    // One document per shop, parsed again for every page (it keeps its memory between pages).
    NativeJsonDocument document;
    ShopCounters counters;
    std::string shopCount;
    std::string failure;
    if (done > 0) {
        // Going on where an interrupted run stopped: its counters count the rows it left.
        counters.seen = TextToInteger(window.Cell(kTasks, row, TaskList::kSeen));
        counters.rejected = TextToInteger(window.Cell(kTasks, row, TaskList::kRejected));
        counters.kept = TextToInteger(window.Cell(kTasks, row, TaskList::kKept));
        shopCount = window.Cell(kTasks, row, TaskList::kShopCount);
    } else {
        window.SetCell(kTasks, row, TaskList::kShopCount, std::string());
    }
    for (long long page = done + 1; page <= limit; ++page) {
        if (stop.StopRequested()) return;
        const int count =
            CollectPage(window, config, row, userId, static_cast<int>(page), document, counters, shopCount, failure);
        if (count < 1) break;
        Delay(config.shelfPagePauseMs);
    }
    if (stop.StopRequested()) return;  // the row keeps "采集中", so the next run collects it again
    // A failed page is not a finished shop: the next run collects it again.
    window.SetCell(kTasks, row, TaskList::kStatus,
                   failure.empty() ? std::string(kDone) : std::string(kFailedPrefix) + failure);
}

}  // namespace

std::string ShopPageRequest(const CollectorConfig& config, std::string_view userId, int page, int& status) {
    const std::string url =
        "https://" + config.miniProgramHost +
        "/rest/app/gmp/main/ks/program/shelf/list?__NS_sig3=" + EncodeUriText(config.shelfSignature, 1) +
        "&userId=" + EncodeUriText(userId, 1) + "&page=" + std::to_string(page);
    std::string cookie = config.miniProgramCookie;
    return WebGet(url, /*decodeUtf8=*/true, &cookie, /*receivedCookies=*/nullptr, /*headerBlock=*/{},
                  /*responseHeaders=*/nullptr, &status);
}

bool IsValidUserId(std::string_view userId) {
    if (userId.empty() || EncodeUriText(userId, 1).empty()) return false;  // empty, or not UTF-8
    for (const char c : userId) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    // The no-break and the ideographic blank, as a pasted text may carry them.
    return userId.find("\xC2\xA0") == std::string_view::npos && userId.find("\xE3\x80\x80") == std::string_view::npos;
}

std::string PagesDoneStatus(long long pages) {
    return std::string(kPagesDonePrefix) + std::to_string(pages) + std::string(kPagesDoneSuffix);
}

long long PagesDone(std::string_view status) {
    if (!status.starts_with(kPagesDonePrefix) || !status.ends_with(kPagesDoneSuffix)) return 0;
    status.remove_prefix(kPagesDonePrefix.size());
    status.remove_suffix(kPagesDoneSuffix.size());
    if (status.empty() || status.size() > 9) return 0;
    long long pages = 0;
    for (const char c : status) {
        if (c < '0' || c > '9') return 0;
        pages = pages * 10 + (c - '0');
    }
    return pages;
}

bool ShopTaskKeepsRows(const std::vector<std::string>& task) {
    const std::string_view status =
        static_cast<std::size_t>(TaskList::kStatus) < task.size() ? task[TaskList::kStatus] : std::string_view();
    return status == kDone || PagesDone(status) > 0;
}

void ShopCollector(WindowPort& window, const CollectorConfig& config) {
    const StopToken stop = CurrentStopToken();
    const int rows = window.RowCount(kTasks);
    // The results of an interrupted run belong to the run that goes on now: clearing them would
    // lose pages that are not collected again.
    bool interrupted = false;
    for (int row = 0; row < rows && !interrupted; ++row)
        interrupted = window.Cell(kTasks, row, TaskList::kStatus).starts_with(kCollecting);
    if (!interrupted && window.RowCount(kResults) > 0 && window.AskYesNo(kAskClear)) window.ClearRows(kResults);
    window.SetProgressMaximum(kProgress, rows);
    // Without the session the platform refuses every shelf request; say so once per row and
    // send nothing.
    const std::string missing = ShelfCredentialsProblem(config);
    for (int row = 0; row < rows && !stop.StopRequested(); ++row) {
        window.SetProgress(kProgress, row + 1);
        if (window.Cell(kTasks, row, TaskList::kStatus) == kDone) continue;
        if (!missing.empty()) {
            window.SetCell(kTasks, row, TaskList::kStatus, std::string(kFailedPrefix) + missing);
            continue;
        }
        CollectShop(window, config, row);
    }
}

}  // namespace corvanta
