/*
 * Runs the product listing against the simulated shop and checks the rows in the window, the
 * requests on the wire and the notices to the user. Each test sets up faults or session state
 * first, calls Run or StopStore, then reads the window and the simulator's request log. The
 * expected rows come from the simulator's own product records, so the checks follow its catalogue.
 * The failure tests separate three outcomes: a short fault is retried unseen, a lasting one keeps
 * the pages already read and gives one notice, and a stop leaves everything as it stood.
 */
#include "StoreFixture.h"
#include "net/FormatTimestamp.h"
#include "store/ConsoleRequests.h"
#include "store/StoreProductListing.h"

namespace corvanta::testing {
namespace {

using namespace store;

class StoreProductListingTest : public StoreTest {};

TEST_F(StoreProductListingTest, ListsTheWholeShopInPagesOfFiftyWithTheRequestsOnTheWire) {
    // A leftover row: the list must be emptied first, or there would be 121 rows.
    window_.AppendRow(kProductList, {"", "old"});
    Run(StoreProductListing);

    const auto rows = window_.Rows(kProductList);
    ASSERT_EQ(rows.size(), 120u);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][kProductNumber], std::to_string(i + 1));
    for (int i : {0, 1, 2, 3, 119}) {
        SCOPED_TRACE(i);
        const sim::Product p = *Sim().MerchantProduct(i);
        const auto& row = rows[static_cast<std::size_t>(i)];
        // A product with several SKUs shows the price of its cheapest one.
        long long cheapest = p.skus[0].priceCents;
        for (const sim::Sku& sku : p.skus) cheapest = std::min(cheapest, sku.priceCents);
        EXPECT_EQ(row[kProductId], std::to_string(p.itemId));
        EXPECT_EQ(row[kProductTitle], p.title);
        EXPECT_EQ(row[kProductSales], std::to_string(p.sold));
        EXPECT_EQ(row[kProductSales30], std::to_string(p.soldThirtyDays));
        EXPECT_EQ(row[kProductPrice], YuanText(std::to_string(cheapest)));
        EXPECT_EQ(row[kProductCreated], FormatTimestamp(std::to_string(p.createTime)));
        EXPECT_EQ(row[kProductStatus], "");
    }
    // A literal price, since the loop above takes its expected text from YuanText itself: 50 fen
    // must read 0.5.
    EXPECT_EQ(rows[2][kProductPrice], "0.5");
    EXPECT_TRUE(window_.Notices().empty());

    const auto requests = RequestsTo(kFilterPath);
    // 120 products fill the pages at offsets 0, 50 and 100; the fourth request, at 150, lies past
    // the last one, so a short third page does not end the listing.
    ASSERT_EQ(requests.size(), 4u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].method, "POST");
        EXPECT_EQ(requests[i].body, ProductFilterBody(static_cast<long long>(i) * 50));
    }
    const sim::SimRequest& first = requests[0];
    EXPECT_EQ(HeaderNames(first),
              (std::vector<std::string>{"Host", "Accept", "Accept-Language", "Cache-Control", "Content-Length",
                                        "Content-Type", "Origin", "Referer", "User-Agent", "Cookie"}));
    // The console's block says 259; the wire carries the body's length.
    EXPECT_EQ(first.HeaderValue("Content-Length"), "256");
    // Offset 150 has two digits more than offset 0, hence 258 against 256.
    EXPECT_EQ(requests[3].HeaderValue("Content-Length"), "258");
    EXPECT_EQ(first.HeaderValue("Cookie"), session_.Cookie());
    EXPECT_EQ(first.HeaderValue("Referer"), "https://" + store_.merchantHost + "/zone/goods/list");
    EXPECT_EQ(first.HeaderValue("Origin"), "https://" + store_.merchantHost);
}

// Empty text counts as zero, and a single fen is padded to two decimals.
TEST(YuanTextTest, FenToYuanWithoutTrailingZeros) {
    for (const auto& [fen, yuan] : std::vector<std::pair<std::string, std::string>>{
             {"1990", "19.9"}, {"2000", "20"}, {"1", "0.01"}, {"0", "0"}, {"", "0"}, {"123456", "1234.56"}}) {
        EXPECT_EQ(YuanText(fen), yuan) << fen;
    }
}

TEST_F(StoreProductListingTest, AnExpiredLoginSaysSoInsteadOfAnEmptyShop) {
    Sim().ExpireMerchantSessions();
    Run(StoreProductListing);
    EXPECT_EQ(window_.RowCount(kProductList), 0);
    ASSERT_EQ(window_.Notices().size(), 1u);
    EXPECT_NE(window_.Notices()[0].find("登录已失效"), std::string::npos) << window_.Notices()[0];
    // One request only: an expired login is neither retried nor followed by another page.
    EXPECT_EQ(RequestsTo(kFilterPath).size(), 1u);
}

TEST_F(StoreProductListingTest, AFailedPageKeepsTheRowsBeforeItAndSaysSo) {
    for (const sim::FaultKind kind : FailingFaults()) {
        SCOPED_TRACE(FaultName(kind));
        // Rules left from the previous kind would hit the first page of this run.
        Server().ClearFaults();
        // The first page goes through; every later one fails.
        window_.SetObserver([&](const MemoryWindow::Change& change) {
            if (change.kind == MemoryWindow::Change::Kind::RowAppended && change.control == kProductList) {
                Server().AddFault({.kind = kind, .host = store_.merchantHost, .times = 3, .status = 503});
            }
        });
        // The window is shared by all kinds, so notices pile up and only the difference counts.
        const std::size_t noticesBefore = window_.Notices().size();
        Run(StoreProductListing);
        // The observer refers to this iteration's `kind`, so it must go before the iteration ends.
        window_.SetObserver(nullptr);
        EXPECT_EQ(window_.RowCount(kProductList), 50);
        ASSERT_EQ(window_.Notices().size(), noticesBefore + 1);
        EXPECT_NE(window_.Notices().back().find("已读取50个商品"), std::string::npos) << window_.Notices().back();
    }
}

TEST_F(StoreProductListingTest, TransientFailuresAndSlowAnswersStillListEverything) {
    std::vector<sim::FaultRule> rules = {{.kind = sim::FaultKind::ServerError, .times = 2, .status = 502},
                                         {.kind = sim::FaultKind::TooManyRequests, .times = 1},
                                         {.kind = sim::FaultKind::ConnectionReset, .times = 1}};
    rules.insert(rules.end(), SlowFaults().begin(), SlowFaults().end());
    // Taken by value, because each rule gets its host filled in before use.
    for (sim::FaultRule rule : rules) {
        SCOPED_TRACE(FaultName(rule.kind));
        rule.host = store_.merchantHost;
        Server().AddFault(rule);
        Run(StoreProductListing);
        Server().ClearFaults();
        EXPECT_EQ(window_.RowCount(kProductList), 120);
    }
    EXPECT_TRUE(window_.Notices().empty());
}

TEST_F(StoreProductListingTest, NothingChangesAfterAStop) {
    // Slow answers leave time for the stop to land between pages.
    Server().AddFault({.kind = sim::FaultKind::Delay, .host = store_.merchantHost, .delayMs = 100});
    const auto outcome =
        StopStore(StoreProductListing, kProductList, [&] { return window_.RowCount(kProductList) > 0; });
    const std::size_t requestsAtEnd = SettledRequestCount(kFilterPath);
    EXPECT_FALSE(outcome.atStop.empty());
    EXPECT_LT(outcome.atStop.size(), 120u);
    EXPECT_EQ(outcome.afterEnd, outcome.atStop);
    // Twice the delay of an answer, so a worker still paging would show up as a further request.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(RequestsTo(kFilterPath).size(), requestsAtEnd);
    EXPECT_TRUE(window_.Notices().empty());
}

}  // namespace
}  // namespace corvanta::testing
