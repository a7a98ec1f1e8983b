/*
 * Runs the keyword collection against the simulated pool and checks the requests it sends, the
 * rows it collects and the status it leaves on each keyword. The fixture fills the setting boxes
 * with a valid one-page search; a test adds keywords, changes the boxes it cares about and calls
 * RunWorker. Pool pages come from the app host and shop product counts from the mini program host,
 * so faults can hit one and spare the other. Unlike the product analysis, a finished keyword is
 * collected again on the next run, which lets tests run the same row repeatedly.
 */
#include "collect/SelectionPoolRun.h"

#include <set>

#include "CollectorFixture.h"
#include "collect/SelectionPoolControls.h"
#include "net/EncodeUriText.h"

namespace corvanta::testing {
namespace {

namespace tab = selection_pool;
using selection_pool::ResultList;
using selection_pool::TaskList;

constexpr const char* kPoolPath = "/distribute/wireless/selection/home/queryItemList";
constexpr const char* kShelfPath = "/rest/app/gmp/main/ks/program/shelf/list";

class SelectionPoolTest : public CollectorTest {
protected:
    // The base class sets up first because window_ and PoolToken come from it. The zeros written
    // below are what appears as priceStart=0 through rateEnd=0 in the exact request body.
    void SetUp() override {
        CollectorTest::SetUp();
        window_.SetCurrentIndex(tab::kSortOrder, tab::kSortGeneral);
        for (const std::string_view box :
             {tab::kPriceStart, tab::kPriceEnd, tab::kRateStart, tab::kRateEnd, tab::kSalesStop}) {
            window_.SetText(box, "0");
        }
        window_.SetText(tab::kPages, "1");
        window_.SetText(tab::kToken, PoolToken());
    }
    // The empty first cell is the row number column, so the keyword lands in column 1.
    void AddKeyword(const std::string& keyword) { window_.AppendRow(TaskList::kName, {"", keyword}); }
    std::string Status(int row) { return window_.Cell(TaskList::kName, row, TaskList::kStatus); }
};

TEST_F(SelectionPoolTest, CollectsPagesWithTheCursorAndTheExactRequest) {
    AddKeyword("连衣裙 夏");
    window_.SetText(tab::kPages, "2");
    RunWorker(SelectionPoolRun);

    EXPECT_EQ(Status(0), "采集完成");
    // Two pages of 20 items each give the 40 rows, and the numbering runs on across pages, so the
    // last row is 40 and not 20.
    EXPECT_EQ(window_.Cell(TaskList::kName, 0, TaskList::kTotal), "40");
    const auto rows = window_.Rows(ResultList::kName);
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_EQ(rows[39][ResultList::kNumber], "40");
    EXPECT_EQ(rows[0][ResultList::kKeyword], "连衣裙 夏");
    EXPECT_EQ(rows[0][ResultList::kCommissionRate].back(), '%');
    EXPECT_EQ(rows[0][ResultList::kLink].rfind(
                  "https://" + config_.appHost + "/page/kwaishop-goods-detail-h5-vue/detail?id=", 0),
              0u);

    const auto requests = RequestsTo(kPoolPath);
    ASSERT_EQ(requests.size(), 2u);
    // The expected encoding is spelled out on the next line, so a change in EncodeUriText cannot
    // alter both sides of the body comparison unnoticed. The space must become %20, not "+".
    const std::string encoded = EncodeUriText("连衣裙 夏", 1);
    EXPECT_EQ(encoded, "%E8%BF%9E%E8%A1%A3%E8%A3%99%20%E5%A4%8F");
    EXPECT_EQ(requests[0].body, "channelId=99&pcursor=0&hasCoupon=0&keyWord=" + encoded +
                                    "&orderType=0&sourceType=&pageSource=1&priceStart=0&priceEnd=0&rateStart=0"
                                    "&rateEnd=0&requestType=1_1");
    // The second page asks from the cursor 20, while the first started at 0.
    EXPECT_EQ(requests[1].FormParam("pcursor"), "20");
    EXPECT_EQ(requests[0].HeaderValue("Cookie"), PoolToken());
    // The fixed block goes out in its order; its Content-Length is the body's real length.
    std::vector<std::string> names;
    for (const auto& header : requests[0].headers) names.push_back(header.name);
    // libcurl puts the Host line first, where HTTP/1.1 clients send it; the rest keep the block's order.
    EXPECT_EQ(requests[0].headers.front().name, "Host");
    EXPECT_EQ(requests[0].headers.front().value, config_.appHost);
    const std::vector<std::string> blockOrder = {"Accept",
                                                 "Accept-Language",
                                                 "Content-Length",
                                                 "Content-Type",
                                                 "Sec-Fetch-Dest",
                                                 "Sec-Fetch-Mode",
                                                 "Sec-Fetch-Site",
                                                 "Trace-Id",
                                                 "User-Agent",
                                                 "X-Requested-With",
                                                 "kpf",
                                                 "kpn"};
    // Headers outside the block, such as Host and Cookie, are filtered out while the sent order is
    // kept. Comparing the remainder as a whole catches a missing, repeated or misplaced header.
    std::vector<std::string> seen;
    for (const auto& name : names) {
        if (std::find(blockOrder.begin(), blockOrder.end(), name) != blockOrder.end()) seen.push_back(name);
    }
    EXPECT_EQ(seen, blockOrder);
    EXPECT_EQ(requests[0].HeaderValue("Content-Length"), std::to_string(requests[0].body.size()));
    EXPECT_EQ(requests[0].HeaderValue("Connection"), "");  // "Connection: keep-alive" is not sent
}

// Zero pages counts as finished, not as a failure and not as "no limit".
TEST_F(SelectionPoolTest, PageCountZeroSendsNothing) {
    AddKeyword("a");
    window_.SetText(tab::kPages, "0");
    RunWorker(SelectionPoolRun);
    EXPECT_EQ(Status(0), "采集完成");
    EXPECT_TRUE(RequestsTo(kPoolPath).empty());
}

TEST_F(SelectionPoolTest, SalesStopOnlyWithTheSalesSort) {
    AddKeyword("手机壳");
    window_.SetText(tab::kPages, "3");
    // No keyword sale count is meant to reach this limit, so the sales sort ends after the first
    // of three pages. The limit stays in the box for the second run, where the commission sort
    // must ignore it and fetch all three.
    window_.SetText(tab::kSalesStop, "999999999");
    window_.SetCurrentIndex(tab::kSortOrder, tab::kSortSales);
    RunWorker(SelectionPoolRun);
    EXPECT_EQ(RequestsTo(kPoolPath).size(), 1u);
    EXPECT_EQ(RequestsTo(kPoolPath)[0].FormParam("orderType"), "6");
    EXPECT_EQ(Status(0), "采集完成");

    Server().ClearRequests();
    window_.SetCurrentIndex(tab::kSortOrder, tab::kSortCommission);
    RunWorker(SelectionPoolRun);
    EXPECT_EQ(RequestsTo(kPoolPath).size(), 3u);
    EXPECT_EQ(RequestsTo(kPoolPath)[0].FormParam("orderType"), "4");
}

TEST_F(SelectionPoolTest, ShopCountAsksTheShelfWithoutCookie) {
    AddKeyword("袜子");
    window_.SetChecked(tab::kCountShopProducts, true);
    RunWorker(SelectionPoolRun);
    const auto rows = window_.Rows(ResultList::kName);
    const auto shelves = RequestsTo(kShelfPath);
    std::size_t withShop = 0;
    for (const auto& row : rows) {
        // An item whose shop is unknown keeps an empty count and causes no shelf request.
        if (row[ResultList::kShopId].empty()) {
            EXPECT_EQ(row[ResultList::kShopProductCount], "");
            continue;
        }
        ++withShop;
        const auto shop = Sim().Goods().FindShop(row[ResultList::kShopId]);
        ASSERT_TRUE(shop);
        EXPECT_EQ(row[ResultList::kShopProductCount], std::to_string(shop->productCount));
    }
    // Equal numbers mean one shelf request per row with a shop: none for the others, and no retry
    // when the first attempt succeeds.
    EXPECT_EQ(shelves.size(), withShop);
    ASSERT_FALSE(shelves.empty());
    EXPECT_EQ(shelves[0].HeaderValue("Cookie"), "");
    // The first request is matched with the first row, so this relies on that row having a shop
    // id.
    EXPECT_EQ(shelves[0].query, "userId=" + rows[0][ResultList::kShopId] + "&page=1");
}

TEST_F(SelectionPoolTest, WrongTokenAndFaultsFailTheKeywordInsteadOfRepeatingIt) {
    AddKeyword("a");
    window_.SetText(tab::kPages, "3");
    window_.SetText(tab::kToken, "token=wrong; userId=1");
    RunWorker(SelectionPoolRun);
    EXPECT_EQ(Status(0).rfind("采集失败: ", 0), 0u) << Status(0);
    // Three pages were allowed, yet a refused token ends the keyword at the first request; neither
    // a retry nor the next page follows.
    EXPECT_EQ(RequestsTo(kPoolPath).size(), 1u);

    window_.SetText(tab::kToken, PoolToken());
    for (const sim::FaultKind kind : FailingFaults()) {
        SCOPED_TRACE(FaultName(kind));
        // The fault stays in force for the whole run. After it is cleared, the same keyword must
        // complete, which shows that a failed status does not block a later run.
        Server().AddFault({.kind = kind, .host = config_.appHost});
        RunWorker(SelectionPoolRun);
        EXPECT_EQ(Status(0).rfind("采集失败", 0), 0u) << Status(0);
        Server().ClearFaults();
        RunWorker(SelectionPoolRun);
        EXPECT_EQ(Status(0), "采集完成");
    }
    // One page is enough for the slow rules, which apply to every request to the host while they
    // stand.
    window_.SetText(tab::kPages, "1");
    for (sim::FaultRule rule : SlowFaults()) {
        SCOPED_TRACE(FaultName(rule.kind));
        rule.host = config_.appHost;
        Server().AddFault(rule);
        RunWorker(SelectionPoolRun);
        EXPECT_EQ(Status(0), "采集完成");
        Server().ClearFaults();
    }
}

TEST_F(SelectionPoolTest, AnExhaustedPoolEndsTheKeyword) {
    // The platform's own end: "no_more" after the last page.
    AddKeyword("a");
    window_.SetText(tab::kPages, "50");
    RunWorker(SelectionPoolRun);
    EXPECT_EQ(Status(0), "采集完成");
    const auto rows = window_.Rows(ResultList::kName);
    const std::size_t pages = RequestsTo(kPoolPath).size();
    EXPECT_LT(pages, 50u);
    // Rounds up to whole pages of 20: 45 rows need (45 + 19) / 20 = 3 requests and 40 rows need 2.
    // A full last page therefore must not be followed by an empty one.
    EXPECT_EQ(pages, (rows.size() + 19) / 20);
    std::set<std::string> links;
    for (const auto& row : rows) links.insert(row[ResultList::kLink]);
    // A set drops duplicates, so equal sizes mean that no item was collected twice, as would
    // happen if a page were fetched again.
    EXPECT_EQ(links.size(), rows.size());

    // A cursor that does not move forward, and an empty list with a fresh cursor.
    const std::string item = R"({"relItemId":1,"itemTitle":"t","reservePrice":1})";
    // The first answer returns the cursor 0 that was just sent; the second moves on to 20 but
    // brings no items. The second literal is wrapped in std::string because both elements of the
    // braced list must have one type.
    for (const std::string& answer : {R"({"result":1,"pcursor":"0","itemList":[)" + item + "]}",
                                      std::string(R"({"result":1,"pcursor":"20","itemList":[]})")}) {
        SCOPED_TRACE(answer);
        Server().ClearRequests();
        Server().ClearFaults();
        // With no use limit, a further request would get the same answer, and the page box still
        // says 50. A single request shows that the keyword ended on the answer itself.
        Server().AddFault({.kind = sim::FaultKind::FixedAnswer, .pathPrefix = kPoolPath, .body = answer});
        RunWorker(SelectionPoolRun);
        EXPECT_EQ(Status(0), "采集完成");
        EXPECT_EQ(RequestsTo(kPoolPath).size(), 1u);
    }
}

TEST_F(SelectionPoolTest, AMissingTokenIsSaidBeforeAnyRequest) {
    AddKeyword("a");
    AddKeyword("b");
    // A token of spaces counts as missing, and both keywords get the message, not just the first.
    for (const char* token : {"", "  "}) {
        window_.SetText(tab::kToken, token);
        RunWorker(SelectionPoolRun);
        EXPECT_EQ(Status(0), "采集失败: 未设置token");
        EXPECT_EQ(Status(1), "采集失败: 未设置token");
    }
    // Checked after the loop, so it covers both tokens.
    EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(SelectionPoolTest, ShopCountsThatFailAreRetriedAndCounted) {
    AddKeyword("袜子");
    window_.SetChecked(tab::kCountShopProducts, true);
    // Only the shelf's host fails. The pool pages still arrive, so the keyword finishes and the
    // failures show in the rows and in the status.
    Server().AddFault({.kind = sim::FaultKind::ServerError, .host = config_.miniProgramHost});
    RunWorker(SelectionPoolRun);
    int failed = 0;
    for (const auto& row : window_.Rows(ResultList::kName)) {
        if (row[ResultList::kShopId].empty()) continue;
        EXPECT_EQ(row[ResultList::kShopProductCount], "获取失败");
        ++failed;
    }
    ASSERT_GT(failed, 0);
    // A count is tried three times before it is given up: 5 failing rows would make 15 requests
    // and the status would name 5.
    EXPECT_EQ(RequestsTo(kShelfPath).size(), 3u * static_cast<std::size_t>(failed));
    EXPECT_EQ(Status(0), "采集完成，" + std::to_string(failed) + "个商品数获取失败");

    // One failure that a retry mends leaves a clean run.
    Server().ClearFaults();
    // A single reset spoils one attempt and the next one succeeds, so the status must carry no
    // failure count.
    Server().AddFault({.kind = sim::FaultKind::ConnectionReset, .host = config_.miniProgramHost, .times = 1});
    RunWorker(SelectionPoolRun);
    EXPECT_EQ(Status(0), "采集完成");
}

TEST_F(SelectionPoolTest, NumbersSentAsStringsShowWithoutQuotes) {
    AddKeyword("a");
    window_.SetChecked(tab::kCountShopProducts, true);
    // Both the pool page and the shelf answer send their numbers as strings. "no_more" ends the
    // keyword after this one item, so the single use of the rule is enough.
    Server().AddFault({.kind = sim::FaultKind::FixedAnswer,
                       .pathPrefix = kPoolPath,
                       .times = 1,
                       .body = R"({"result":1,"pcursor":"no_more","itemList":[{"relItemId":"77","itemTitle":"t",)"
                               R"("reservePrice":"79.90","commissionRate":"20","profitAmount":"1.50","promoterNum":"",)"
                               R"("soldCountThirtyDays":"150","itemImgUrl":"https://img/product/item-42-x.jpg"}]})"});
    Server().AddFault({.kind = sim::FaultKind::FixedAnswer,
                       .pathPrefix = kShelfPath,
                       .times = 1,
                       .body = R"({"result":1,"itemSize":"7","products":[]})"});
    RunWorker(SelectionPoolRun);
    const auto rows = window_.Rows(ResultList::kName);
    ASSERT_EQ(rows.size(), 1u);
    // The pool's price is shown as sent, with its trailing zero; it is not divided by 100 as the
    // price in the product detail is.
    EXPECT_EQ(rows[0][ResultList::kPrice], "79.90");
    EXPECT_EQ(rows[0][ResultList::kCommissionRate], "20%");
    EXPECT_EQ(rows[0][ResultList::kProfit], "1.50");
    // An empty number stays an empty cell and does not turn into 0.
    EXPECT_EQ(rows[0][ResultList::kPromoters], "");
    EXPECT_EQ(rows[0][ResultList::kSales30Days], "150");
    EXPECT_EQ(rows[0][ResultList::kShopProductCount], "7");
    // The last six characters are "?id=77", which proves that the quotes around relItemId did not
    // get into the link.
    EXPECT_EQ(rows[0][ResultList::kLink].substr(rows[0][ResultList::kLink].size() - 6), "?id=77");
}

TEST_F(SelectionPoolTest, NothingChangesAfterAStop) {
    AddKeyword("a");
    AddKeyword("b");
    window_.SetText(tab::kPages, "50");
    window_.SetChecked(tab::kCountShopProducts, true);
    // The stop comes once more than three rows exist, while 50 pages with a shop count per row
    // keep the run going long enough to be interrupted.
    const auto outcome = StopMidway(SelectionPoolRun, ResultList::kName, TaskList::kName,
                                    [&] { return window_.RowCount(ResultList::kName) > 3; });
    // Without rows at the stop, the comparison below would hold between two empty lists and prove
    // nothing.
    EXPECT_FALSE(outcome.atStop.empty());
    EXPECT_EQ(outcome.afterEnd, outcome.atStop);
    // The task list is compared too, because a status or total written late would not show in the
    // result rows.
    EXPECT_EQ(outcome.tasksAfterEnd, outcome.tasksAtStop);
}

}  // namespace
}  // namespace corvanta::testing
