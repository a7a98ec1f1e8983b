/*
 * Runs the product analysis against the simulated server and reads back both the list rows and the
 * recorded requests. A test puts links on the clipboard, PasteProductLinks turns them into rows,
 * and RunWorker then works through the rows. The title cell is the state that carries over between
 * runs: a row with a title is passed over, and one without is tried again, so a failure must leave
 * it empty. Faults and recorded requests stay on the server until cleared, which is why tests with
 * several phases clear them in between.
 */
#include "collect/ProductAnalysis.h"

#include "CollectorFixture.h"
#include "collect/ProductAnalysisControls.h"
#include "net/WebDeviceCookie.h"

namespace corvanta::testing {
namespace {

using product_analysis::ProductList;

constexpr const char* kDetailPath = "/rest/app/kwaishop/product/wechat/detail";

class ProductAnalysisTest : public CollectorTest {
protected:
    // The id is followed by another parameter, so extraction has to stop at the "&" instead of
    // taking the rest of the link.
    std::string LinkOf(long long itemId) {
        return "https://" + config_.appHost + "/page/kwaishop-goods-detail-h5-vue/detail?id=" + std::to_string(itemId) +
               "&from=share";
    }
    // The lookup result is dereferenced unchecked, so the shop and the index must exist in the
    // simulated goods.
    sim::Product ProductAt(int shop, int index) {
        return *Sim().Goods().ProductOf(Sim().Goods().Shops()[static_cast<std::size_t>(shop)], index);
    }
};

TEST_F(ProductAnalysisTest, FillsTheRowFromTheProductDetail) {
    const sim::Product even = ProductAt(0, 0);
    const sim::Product odd = ProductAt(0, 1);
    window_.SetClipboardText(LinkOf(even.itemId) + "\r\n" + LinkOf(odd.itemId) + "\r\n");
    PasteProductLinks(*window_.PortFor());
    RunWorker(ProductAnalysis);

    const auto rows = window_.Rows(ProductList::kName);
    ASSERT_EQ(rows.size(), 2u);
    const auto shop = Sim().Goods().FindShop(even.userId);
    EXPECT_EQ(rows[0][ProductList::kLink], std::to_string(even.itemId));
    EXPECT_EQ(rows[0][ProductList::kTitle], even.title);
    EXPECT_EQ(rows[0][ProductList::kReviews], std::to_string(even.commentCount));
    EXPECT_EQ(rows[1][ProductList::kReviews], std::to_string(odd.commentCount));  // from "共N条商品评价"
    EXPECT_EQ(rows[0][ProductList::kShopProducts], std::to_string(shop->productCount));
    EXPECT_EQ(rows[0][ProductList::kShopName], shop->shopName);
    EXPECT_EQ(rows[0][ProductList::kShopType], shop->shopTypeName);
    EXPECT_EQ(rows[0][ProductList::kShopId], even.userId);
    // A sold-out product still fills its row; stock 0 changes the status alone, so the expected
    // text follows the simulated stock.
    EXPECT_EQ(rows[0][ProductList::kStatus], even.stock == 0 ? "商品已售罄" : "正常");

    const auto requests = RequestsTo(kDetailPath);
    ASSERT_EQ(requests.size(), 2u);
    // The body is compared at its two ends: carrierId must come first, and itemId last as a number
    // without quotes. The members in between are left open.
    EXPECT_EQ(requests[0].body.rfind(R"({"carrierId":"1",)", 0), 0u);
    const std::string tail = R"(,"itemId":)" + std::to_string(even.itemId) + "}";
    EXPECT_EQ(requests[0].body.substr(requests[0].body.size() - tail.size()), tail);
    EXPECT_EQ(requests[0].HeaderValue("Cookie"), WebDeviceCookie());
    EXPECT_EQ(requests[0].HeaderValue("Referer"),
              "https://" + config_.miniProgramFrameHost + "/wx79a83b1a1e8a7978/641/page-frame.html");

    // A second run finds every title set and sends nothing.
    Server().ClearRequests();
    RunWorker(ProductAnalysis);
    EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(ProductAnalysisTest, LinksWithoutIdAndUnknownProductsAreMarkedNotAnalysed) {
    // The first link has digits but no usable id, because the run 0123 begins with a zero. The
    // second has a well-formed id that the simulated shops do not hold, so it fails only after the
    // server has answered.
    window_.SetClipboardText("https://x/detail?id=0123&y=1\r\n" + LinkOf(999999999999));
    PasteProductLinks(*window_.PortFor());
    RunWorker(ProductAnalysis);
    const auto rows = window_.Rows(ProductList::kName);
    EXPECT_EQ(rows[0][ProductList::kStatus], "链接中没有商品ID");
    EXPECT_EQ(rows[1][ProductList::kTitle], "");
    EXPECT_EQ(rows[1][ProductList::kStatus].rfind("分析失败: ", 0), 0u) << rows[1][ProductList::kStatus];
    // Two rows but one request: the row without an id is settled before anything is sent.
    EXPECT_EQ(RequestsTo(kDetailPath).size(), 1u);
}

TEST_F(ProductAnalysisTest, FaultsLeaveTheRowForTheNextRun) {
    for (const sim::FaultKind kind : FailingFaults()) {
        SCOPED_TRACE(FaultName(kind));
        // The list is emptied on every pass because the checks read row 0, which would otherwise
        // still be the finished row of the previous fault.
        window_.PortFor()->ClearRows(ProductList::kName);
        window_.SetClipboardText(LinkOf(ProductAt(1, 2).itemId));
        PasteProductLinks(*window_.PortFor());
        // The rule has no times limit, so it holds until ClearFaults and a repeated request within
        // the run cannot succeed. The second run, with the fault gone, must then fill the same row
        // without pasting again.
        Server().AddFault({.kind = kind, .host = config_.miniProgramHost});
        RunWorker(ProductAnalysis);
        EXPECT_EQ(window_.Cell(ProductList::kName, 0, ProductList::kTitle), "");
        Server().ClearFaults();
        RunWorker(ProductAnalysis);
        EXPECT_NE(window_.Cell(ProductList::kName, 0, ProductList::kTitle), "");
    }
    // The rule is taken by value because its host is set below. Unlike the failing faults, these
    // must end with a title in the same run.
    for (sim::FaultRule rule : SlowFaults()) {
        SCOPED_TRACE(FaultName(rule.kind));
        window_.PortFor()->ClearRows(ProductList::kName);
        window_.SetClipboardText(LinkOf(ProductAt(1, 3).itemId));
        PasteProductLinks(*window_.PortFor());
        rule.host = config_.miniProgramHost;
        Server().AddFault(rule);
        RunWorker(ProductAnalysis);
        EXPECT_NE(window_.Cell(ProductList::kName, 0, ProductList::kTitle), "");
        Server().ClearFaults();
    }
}

TEST_F(ProductAnalysisTest, EmptyAndStringNumbersReadLikeTheFieldsTheyStandFor) {
    const struct {
        const char* comment;  // commentInfo members
        const char* price;
        const char* reviews;
        const char* shownPrice;
    } cases[] = {
        {R"("commentColumn":"","halfJumpIconName":"共12条商品评价")", R"("1990")", "12", "19.9"},
        {R"("commentColumn":"345")", "2000", "345", "20"},
        {R"("commentColumn":678)", R"("")", "678", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comment);
        window_.PortFor()->ClearRows(ProductList::kName);
        // The id need not exist in the simulated shops, since the fixed answer below replaces the
        // server's own.
        window_.SetClipboardText(LinkOf(12345678));
        PasteProductLinks(*window_.PortFor());
        // The limit of one use means the answer is spent by this case's request and cannot serve
        // the next case.
        Server().AddFault(
            {.kind = sim::FaultKind::FixedAnswer,
             .pathPrefix = kDetailPath,
             .times = 1,
             .body = std::string(R"({"result":1,"data":{"itemInfo":{"title":"t","sellerId":"42","price":)") + c.price +
                     R"(},"commentInfo":{)" + c.comment + "}}}"});
        RunWorker(ProductAnalysis);
        const auto row = window_.Rows(ProductList::kName).at(0);
        EXPECT_EQ(row[ProductList::kReviews], c.reviews);
        EXPECT_EQ(row[ProductList::kPrice], c.shownPrice);
        EXPECT_EQ(row[ProductList::kShopId], "42");
    }
}

TEST_F(ProductAnalysisTest, AnAnswerWithoutAProductIsAFailureNotNormal) {
    window_.SetClipboardText(LinkOf(ProductAt(1, 4).itemId));
    PasteProductLinks(*window_.PortFor());
    // The answer reports success with result 1 but has no itemInfo, so success must be judged by
    // the title as well. The rule is used up by the first run, which lets the second reach the
    // real detail.
    Server().AddFault({.kind = sim::FaultKind::FixedAnswer,
                       .pathPrefix = kDetailPath,
                       .times = 1,
                       .body = R"({"result":1,"data":{"bottomTips":{"content":""}}})"});
    RunWorker(ProductAnalysis);
    const auto row = window_.Rows(ProductList::kName).at(0);
    EXPECT_EQ(row[ProductList::kTitle], "");
    EXPECT_EQ(row[ProductList::kStatus], "分析失败: 答复中没有商品标题");
    RunWorker(ProductAnalysis);  // the row is tried again and the product arrives
    EXPECT_NE(window_.Cell(ProductList::kName, 0, ProductList::kTitle), "");
}

TEST_F(ProductAnalysisTest, NothingChangesAfterAStop) {
    std::string links;
    for (int i = 0; i < 30; ++i) links += LinkOf(ProductAt(2, i).itemId) + "\r\n";
    window_.SetClipboardText(links);
    PasteProductLinks(*window_.PortFor());
    config_.analysisPauseMs = 20;
    // The stop is triggered once the second of 30 rows has its title, so plenty of rows are still
    // waiting.
    const auto outcome = StopMidway(ProductAnalysis, ProductList::kName, ProductList::kName,
                                    [&] { return !window_.Cell(ProductList::kName, 1, ProductList::kTitle).empty(); });
    EXPECT_EQ(outcome.afterEnd, outcome.atStop);
    // The last row without a title proves the run was cut short. Had it finished first, the two
    // equal snapshots would say nothing about the stop.
    EXPECT_EQ(outcome.atStop.back()[ProductList::kTitle], "");
}

// The first usable run wins, not the first run: 0123456 is passed over for its leading zero and
// 98765 is taken, while 1234 is too short. Length alone does not decide, since 98765 after "id="
// is accepted but 99999 in the path is not.
TEST(ExtractItemIdTest, FirstLongRunOfDigits) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://h/detail?id=12345678901&x=1", "12345678901"},
        {"https://h/item/12345678/", "12345678"},
        {"https://h/item/1234/", ""},
        {"https://h/a?x=0123456&id=98765", "98765"},
        {"https://h/a/99999?id=0", ""},
        {"", ""},
    };
    for (const auto& [link, id] : cases) EXPECT_EQ(ExtractItemId(link), id) << link;
}

}  // namespace
}  // namespace corvanta::testing
