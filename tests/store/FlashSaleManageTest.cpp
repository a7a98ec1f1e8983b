/*
 * Tests the listing of running flash sales and their cancellation against a simulated console. The
 * listing asks for pages of twenty and appends their sales to the window's list; the cancellation
 * then reads the sale ids back from those rows, sends one request for each and writes the outcome
 * into the row. Most checks therefore list first and cancel second. In the simulator a sale has
 * status 1 while it runs and 3 once it is cancelled, which shows whether a row's text is true.
 */
#include "StoreFixture.h"
#include "store/ConsoleRequests.h"
#include "store/FlashSaleCancellation.h"
#include "store/FlashSaleListing.h"

namespace corvanta::testing {
namespace {

using namespace store;

class FlashSaleManageTest : public StoreTest {};

TEST_F(FlashSaleManageTest, ListsRunningSalesTwentyAtATimeNumberedFromZero) {
    struct Case {
        int running;
        std::vector<long long> offsets;
    };
    // A page with fewer than twenty sales ends the listing. 45 sales end on the page at offset 40,
    // which holds 5; 40 sales fill two pages exactly, so a third, empty page is needed to find the
    // end.
    for (const Case& c : {Case{45, {0, 20, 40}}, Case{40, {0, 20, 40}}, Case{0, {0}}}) {
        SCOPED_TRACE(c.running);
        Sim().ClearFlashSales();
        Sim().AddRunningFlashSales(c.running);
        Server().ClearRequests();
        // Puts the button in the state it has during a run, so that the caption check below proves
        // that the run restores it.
        window_.SetText(kListSalesButton, "停止");
        Run(FlashSaleListing);

        const auto rows = window_.Rows(kFlashSaleList);
        // The window is kept between the cases, so this count also shows that a run replaces the
        // rows of the one before: 40, not 85.
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.running));
        const auto sales = Sim().FlashSales();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i][kSaleNumber], std::to_string(i));
            EXPECT_EQ(rows[i][kSaleId], std::to_string(sales[i].mrId));
            EXPECT_EQ(rows[i][kSaleProductId], std::to_string(sales[i].itemId));
            EXPECT_EQ(rows[i][kSaleTitle], sales[i].itemTitle);
            EXPECT_EQ(rows[i][kSaleStatus], "");
        }
        const auto requests = RequestsTo(kManagePath);
        ASSERT_EQ(requests.size(), c.offsets.size());
        for (std::size_t i = 0; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].body, FlashSaleManageBody(c.offsets[i]));
            EXPECT_EQ(requests[i].HeaderValue("Content-Length"), std::to_string(requests[i].body.size()));
        }
        // Here Content-Length comes before Content-Type, whereas a creation sends it last.
        EXPECT_EQ(HeaderNames(requests[0]),
                  (std::vector<std::string>{"Host", "Accept", "Connection", "Content-Length", "Content-Type",
                                            "KS-CSRF-Token", "Referer", "User-Agent", "Accept-Language", "Cookie"}));
        EXPECT_EQ(requests[0].HeaderValue("KS-CSRF-Token"), CsrfToken(session_.Cookie()));
        EXPECT_EQ(window_.Caption(kListSalesButton), kListSalesCaption);
    }
    EXPECT_TRUE(window_.Notices().empty());
}

TEST_F(FlashSaleManageTest, AnExpiredLoginOrAFailedPageSaysSoAfterTheRowsItGot) {
    Sim().AddRunningFlashSales(30);
    Sim().ExpireMerchantSessions();
    Run(FlashSaleListing);
    EXPECT_EQ(window_.RowCount(kFlashSaleList), 0);
    ASSERT_EQ(window_.Notices().size(), 1u);
    EXPECT_NE(window_.Notices()[0].find("登录已失效"), std::string::npos) << window_.Notices()[0];

    session_.Replace(Sim().MerchantLogin());
    // 30 sales make two pages. The fault is set only when a row appears, so the first page has
    // already been answered and the second is the one that fails.
    window_.SetObserver([&](const MemoryWindow::Change& change) {
        if (change.kind == MemoryWindow::Change::Kind::RowAppended) {
            Server().AddFault({.kind = sim::FaultKind::HtmlInsteadOfJson, .host = store_.merchantHost, .times = 1});
        }
    });
    Run(FlashSaleListing);
    window_.SetObserver(nullptr);
    EXPECT_EQ(window_.RowCount(kFlashSaleList), 20);
    // The first notice is left from the expired login, so the second run adds exactly one.
    ASSERT_EQ(window_.Notices().size(), 2u);
    EXPECT_NE(window_.Notices()[1].find("响应不是JSON"), std::string::npos) << window_.Notices()[1];
}

TEST_F(FlashSaleManageTest, CancelsEveryRowAndMarksOnlyWhatTheConsoleDid) {
    Sim().AddRunningFlashSales(3);
    Run(FlashSaleListing);
    ASSERT_EQ(window_.RowCount(kFlashSaleList), 3);
    const std::string cancelledBefore = window_.Cell(kFlashSaleList, 2, kSaleId);
    int status = 0;
    // Ends the third sale behind the window's back, so its row still looks cancellable when the
    // run reaches it.
    FlashSaleCancelRequest(store_, session_, cancelledBefore, status);
    AddSaleRow("1");  // no such sale
    AddSaleRow("");
    window_.SetText(kCancelButton, "停止");
    Run(FlashSaleCancellation);

    EXPECT_EQ(SaleStatus(0), kCancelled);
    EXPECT_EQ(SaleStatus(1), kCancelled);
    EXPECT_EQ(SaleStatus(2), "取消失败: 活动不存在或已结束");
    EXPECT_EQ(SaleStatus(3), "取消失败: 活动不存在或已结束");
    EXPECT_EQ(SaleStatus(4), "活动ID为空，未取消");
    EXPECT_EQ(window_.Caption(kCancelButton), kCancelCaption);
    for (const sim::FlashSaleInfo& sale : Sim().FlashSales()) EXPECT_EQ(sale.status, 3);

    const auto requests = RequestsTo(kCancelPath);
    ASSERT_EQ(requests.size(), 5u);  // the one sent by hand, then rows 0 to 3
    EXPECT_EQ(requests[1].query, "id=" + window_.Cell(kFlashSaleList, 0, kSaleId));
    // The body is the listing's with a constant offset; the sale to cancel is named by the query
    // alone.
    EXPECT_EQ(requests[1].body, FlashSaleManageBody(1280));
    EXPECT_EQ(requests[1].HeaderValue("Content-Length"), "74");
    // Compared with a constant: the id in the Referer does not follow the row's sale.
    EXPECT_EQ(requests[1].HeaderValue("Referer"),
              "https://" + store_.merchantHost + "/rest/app/tts/marketing/seckill/cancel?id=1366823159999");
    EXPECT_EQ(requests[1].HeaderValue("KS-CSRF-Token"), CsrfToken(session_.Cookie()));
    EXPECT_EQ(requests[1].HeaderValue("Accept-Language"), "");

    // A new run starts at the first row again.
    Run(FlashSaleCancellation);
    // Five requests from before plus rows 0 to 3 again; the row without an id is never sent. Row 0
    // then loses its success text, because its sale has already ended.
    EXPECT_EQ(RequestsTo(kCancelPath).size(), 9u);
    EXPECT_EQ(SaleStatus(0), "取消失败: 活动不存在或已结束");
}

TEST_F(FlashSaleManageTest, AnEmptyListEndsAtOnceAndAFailedRequestIsNoSuccess) {
    window_.SetText(kCancelButton, "停止");
    Run(FlashSaleCancellation);
    EXPECT_EQ(window_.Caption(kCancelButton), kCancelCaption);
    EXPECT_TRUE(Server().Requests().empty());

    Sim().AddRunningFlashSales(1);
    Run(FlashSaleListing);
    Server().AddFault({.kind = sim::FaultKind::ServerError, .pathPrefix = kCancelPath, .status = 500});
    // The status code must reach the row as a failure, and the sale must still be running
    // afterwards.
    Run(FlashSaleCancellation);
    EXPECT_EQ(SaleStatus(0), "取消失败: HTTP 500");
    EXPECT_EQ(Sim().FlashSales()[0].status, 1);
}

TEST_F(FlashSaleManageTest, NothingChangesAfterAStop) {
    Sim().AddRunningFlashSales(60);
    // Slows each page by 100 ms, so that the stop, triggered by the first row, comes before all 60
    // sales are listed.
    Server().AddFault({.kind = sim::FaultKind::Delay, .host = store_.merchantHost, .delayMs = 100});
    const auto listed =
        StopStore(FlashSaleListing, kFlashSaleList, [&] { return window_.RowCount(kFlashSaleList) > 0; });
    EXPECT_EQ(listed.afterEnd, listed.atStop);
    EXPECT_LT(listed.atStop.size(), 60u);
    Server().ClearFaults();

    // The stopped listing left only part of the sales, so a full one is needed before the
    // cancellation.
    Run(FlashSaleListing);
    ASSERT_EQ(window_.RowCount(kFlashSaleList), 60);
    window_.SetText(kCancellationPauseBox, "50");
    const auto cancelled = StopStore(FlashSaleCancellation, kFlashSaleList, [&] { return !SaleStatus(0).empty(); });
    const std::size_t sent = SettledRequestCount(kCancelPath);
    EXPECT_EQ(cancelled.afterEnd, cancelled.atStop);
    EXPECT_LT(sent, 60u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(RequestsTo(kCancelPath).size(), sent);
    int running = 0;
    for (const sim::FlashSaleInfo& sale : Sim().FlashSales()) running += sale.status == 1 ? 1 : 0;
    // Each request sent must have ended exactly one sale, including one under way at the stop:
    // after 2 requests, 58 sales are still running.
    EXPECT_EQ(static_cast<std::size_t>(running), 60u - sent);
}

}  // namespace
}  // namespace corvanta::testing
