/*
 * Tests the creation of flash sales from the rows of the product list, from the price rule up to
 * whole runs against a simulated shop. A run checks the discount, asks the console for the sales
 * already running, then takes the rows in order: it reads the product's detail, builds a JSON
 * body, sends it and writes the result into the row's status cell. The tests compare what the
 * server recorded, what the simulator holds and what the window shows. All three carry over from
 * one run to the next, so a count taken after a later run must allow for the earlier ones.
 */
#include <cmath>

#include "StoreFixture.h"
#include "store/FlashSaleCreation.h"
#include "store/ShopWrite.h"
#include "store/StoreProductListing.h"

namespace corvanta::testing {
namespace {

using namespace store;
using nlohmann::json;

// Prices are in cents. The discounted price is rounded down, and a cut of less than 100 cents is
// raised to 100: 1990 x 0.95 is 1890.5, a cut of 99.5, so the price is 1890, while 999 x 0.80 is
// 799.2 and gives 799. The result is not clamped: 50 gives -50, so a caller has to leave out
// prices that are not above zero.
TEST(FlashSalePriceTest, WorkedValues) {
    struct Case {
        long long sale;
        double discount;
        long long price;
    };
    for (const Case& c : {Case{1990, 0.95, 1890}, Case{1000, 0.95, 900}, Case{100, 0.95, 0}, Case{50, 0.95, -50},
                          Case{999, 0.80, 799}, Case{10000, 0.57, 5700}, Case{0, 0.95, -100}}) {
        EXPECT_EQ(FlashSalePrice(c.sale, c.discount), c.price) << c.sale << " at " << c.discount;
    }
    // 100 x 0.57 is 56.99999... in binary; written with 13 digits it is 57, a cut of 43.
    EXPECT_EQ(FlashSalePrice(100, 0.57), 0);
    // The cut of 8600 is far above the minimum here, so this case shows whether the binary form of
    // 0.57 costs a cent in the rounding.
    EXPECT_EQ(FlashSalePrice(20000, 0.57), 11400);
}

TEST(DiscountPercentTest, OnlyWholePercentsFromOneToNinetyNine) {
    EXPECT_EQ(DiscountPercent("95"), 95);
    EXPECT_EQ(DiscountPercent(" 80 "), 80);
    EXPECT_EQ(DiscountPercent("1"), 1);
    EXPECT_EQ(DiscountPercent("99"), 99);
    // Outer spaces are dropped, but anything else beside the digits refuses the whole text. "０9"
    // starts with a full-width zero, and "095" is refused although a plain number parser would
    // read it as 95.
    for (const char* refused : {"", "abc", "95%", "95.5", "0", "100", "-5", "9 5", "０9", "095"}) {
        EXPECT_FALSE(DiscountPercent(refused).has_value()) << refused;
    }
}

class FlashSaleCreationTest : public StoreTest {
protected:
    // The body of every creation request, parsed.
    std::vector<json> CreationBodies() {
        std::vector<json> bodies;
        for (const sim::SimRequest& request : RequestsTo(kCreatePath)) {
            // With exceptions off, a body that does not parse becomes a discarded value and still
            // takes its place, so index i goes on matching request i.
            bodies.push_back(json::parse(request.body, nullptr, false));
            EXPECT_FALSE(bodies.back().is_discarded()) << request.body;
        }
        return bodies;
    }
    // A product with enough stock for a sale and no SKU under 1 yuan.
    static int StockedProduct() {
        // Product 2 is passed over because its first SKU is too cheap to join a sale. A stock of 2
        // is the least that leaves one piece after halving. The loop has no upper bound and relies
        // on the simulated shop holding such a product.
        for (int i = 0;; ++i) {
            if (i != 2 && Sim().MerchantProduct(i)->stock >= 2) return i;
        }
    }
};

TEST_F(FlashSaleCreationTest, CreatesASaleForEveryRowWithPricesAndStockOnTheWire) {
    for (int i = 0; i < 6; ++i) AddProductRow(std::to_string(Sim().MerchantProduct(i)->itemId));
    Run(FlashSaleCreation);

    const auto bodies = CreationBodies();
    // An assertion rather than an expectation, since the loop below indexes the bodies by row.
    ASSERT_EQ(bodies.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const sim::Product p = *Sim().MerchantProduct(i);
        // Rows are worked through in list order, so the body at i belongs to the product added at
        // i.
        const json& item = bodies[static_cast<std::size_t>(i)]["data"]["seckillItemList"][0];
        EXPECT_EQ(item["itemId"], p.itemId);
        EXPECT_EQ(item["uniqueKey"], std::to_string(p.itemId));
        EXPECT_EQ(item["itemTitle"], p.title);
        // Half the stock goes into the sale, rounded down: 7 pieces would give 3. The limit per
        // buyer is the same number.
        EXPECT_EQ(item["originalStock"], p.stock / 2);
        EXPECT_EQ(item["purchasePerLimit"], p.stock / 2);
        // JSON arrays compare in order, so the SKUs have to be sent in the order of the product,
        // with those priced at zero or below left out.
        json expected = json::array();
        for (const sim::Sku& sku : p.skus) {
            const long long price = FlashSalePrice(sku.priceCents, 0.95);
            if (price > 0) expected.push_back({{"skuId", sku.skuId}, {"marketingPrice", price}});
        }
        EXPECT_EQ(item["seckillSkuVos"], expected);
        const std::string status = ProductStatus(i);
        // A request goes out for every one of these rows, but only a product with at least 2 in
        // stock is required to end in a sale. Searching backwards from position 0 can match only
        // at the start, which makes this a prefix test; the sale's id follows the prefix.
        if (p.stock >= 2) {
            EXPECT_EQ(status.rfind(kCreated, 0), 0u) << status;
        }
    }
    // The title with a double quote travels escaped; the SKU under 1 yuan is left out and named.
    EXPECT_NE(Sim().MerchantProduct(1)->title.find('"'), std::string::npos);
    const sim::Product cheap = *Sim().MerchantProduct(2);
    EXPECT_EQ(bodies[2]["data"]["seckillItemList"][0]["seckillSkuVos"].size(), cheap.skus.size() - 1);
    EXPECT_NE(ProductStatus(2).find(std::to_string(cheap.skus[0].skuId)), std::string::npos) << ProductStatus(2);
    EXPECT_NE(ProductStatus(2).find("未参加秒杀"), std::string::npos);
    EXPECT_EQ(bodies[0]["data"]["effectTimeType"], 1);
    EXPECT_EQ(bodies[0]["data"]["seckillTime"], 86400000);
    EXPECT_EQ(bodies[0]["data"]["itemChannelType"], "");
    // The two channel fields differ on the wire: the type is an empty string, the id an explicit
    // null. Reading a const json with [] needs the key to exist, so the field has to be sent.
    EXPECT_TRUE(bodies[0]["data"]["seckillItemList"][0]["itemChannelId"].is_null());

    const auto created = RequestsTo(kCreatePath);
    // The whole list is compared, so the order of the headers counts as well as their presence.
    EXPECT_EQ(HeaderNames(created[0]),
              (std::vector<std::string>{"Host", "Accept", "Connection", "Content-Type", "KS-CSRF-Token", "Referer",
                                        "User-Agent", "Accept-Language", "Cookie", "Content-Length"}));
    EXPECT_EQ(created[0].HeaderValue("KS-CSRF-Token"), CsrfToken(session_.Cookie()));
    EXPECT_EQ(created[0].HeaderValue("Content-Type"), "application/json;charset=UTF-8");
    EXPECT_EQ(created[0].HeaderValue("Cookie"), session_.Cookie());
    const auto details = RequestsTo(kDetailPath);
    ASSERT_EQ(details.size(), 6u);
    EXPECT_EQ(details[0].method, "GET");
    EXPECT_EQ(details[0].query, "itemId=" + std::to_string(Sim().MerchantProduct(0)->itemId) + "&purpose=detail");
    // The detail read carries no token value, unlike the creation, while both carry the session's
    // cookie.
    EXPECT_EQ(details[0].HeaderValue("KS-CSRF-Token"), "");
    EXPECT_EQ(details[0].HeaderValue("Kpf"), "PC_WEB");
    EXPECT_EQ(details[0].HeaderValue("Cookie"), session_.Cookie());
}

TEST_F(FlashSaleCreationTest, TheWholeListedShopAndASecondRunThatSendsEveryRowAgain) {
    Run(StoreProductListing);
    ASSERT_EQ(window_.RowCount(kProductList), 120);
    Run(FlashSaleCreation);
    int created = 0;
    for (int row = 0; row < 120; ++row) {
        const std::string status = ProductStatus(row);
        EXPECT_FALSE(status.empty()) << row;
        if (status.rfind(kCreated, 0) == 0) ++created;
    }
    // Ties the window to the simulator: a row marked as created without a sale, or a sale whose
    // row says otherwise, breaks the equality.
    EXPECT_EQ(static_cast<std::size_t>(created), Sim().FlashSales().size());
    EXPECT_GT(created, 100);

    // A second run sends rows marked "成功" again; the console refuses a second sale.
    Server().ClearRequests();
    Run(FlashSaleCreation);
    EXPECT_EQ(RequestsTo(kCreatePath).size(), 120u);
    // Uses a product index as a row number, which holds because the listing fills the rows in the
    // simulator's product order.
    EXPECT_EQ(ProductStatus(StockedProduct()), "该商品已有进行中的秒杀活动");
}

TEST_F(FlashSaleCreationTest, TheStatusTellsFailureReasonAndErrorMessageApart) {
    const sim::Product p = *Sim().MerchantProduct(StockedProduct());
    AddProductRow(std::to_string(p.itemId));
    // The same product twice in one run: the first row creates the sale that makes the console
    // refuse the second.
    AddProductRow(std::to_string(p.itemId));
    Run(FlashSaleCreation);
    EXPECT_EQ(ProductStatus(0).rfind(kCreated, 0), 0u);
    // Request ID and failure reason together: the reason stays.
    EXPECT_EQ(ProductStatus(1), "该商品已有进行中的秒杀活动");

    // Without the CSRF cookie the line goes out empty; the console refuses the list of running
    // sales the run starts with, so nothing is created and one notice says why.
    std::string cookie = session_.Cookie();
    const std::string token = "KS-CSRF-Token=" + CsrfToken(cookie);
    // If the cookie did not hold the pair, find would return npos and erase would throw, so the
    // test cannot go on with the token still in place.
    cookie.erase(cookie.find(token), token.size());
    session_.Replace(cookie);
    Server().ClearRequests();
    Run(FlashSaleCreation);
    ASSERT_EQ(window_.Notices().size(), 1u);
    EXPECT_NE(window_.Notices()[0].find("安全校验失败，请刷新页面后重试"), std::string::npos) << window_.Notices()[0];
    EXPECT_TRUE(RequestsTo(kCreatePath).empty());
    const auto listed = RequestsTo(kManagePath);
    ASSERT_FALSE(listed.empty());
    // Position 5 shows that the header line itself is still sent; the next check shows that its
    // value is empty.
    EXPECT_EQ(HeaderNames(listed[0])[5], "KS-CSRF-Token");  // after Host, Accept, Connection, Content-*
    EXPECT_EQ(listed[0].HeaderValue("KS-CSRF-Token"), "");
    // A "result" other than 1 is a failure whatever else the answer holds.
    session_.Replace(Sim().MerchantLogin());
    // The sale made by the first run would otherwise still be running. The fixed answer has no
    // error text, so the status falls back to the result number.
    Sim().ClearFlashSales();
    Server().AddFault(
        {.kind = sim::FaultKind::FixedAnswer, .pathPrefix = kCreatePath, .body = R"({"result":109,"requestId":"R1"})"});
    Run(FlashSaleCreation);
    EXPECT_EQ(ProductStatus(0), "创建失败: result 109");
    EXPECT_EQ(ProductStatus(1), "创建失败: result 109");
}

TEST_F(FlashSaleCreationTest, AnUnusableDiscountIsRefusedBeforeAnythingIsSent) {
    AddProductRow(std::to_string(Sim().MerchantProduct(0)->itemId), "成功old");
    for (const char* box : {"", "abc", "95%", "95.5", "0", "100"}) {
        window_.SetText(kDiscountBox, box);
        Run(FlashSaleCreation);
        ASSERT_FALSE(window_.Notices().empty());
        EXPECT_EQ(window_.Notices().back(), DiscountMessage(box));
    }
    // Not even the listing of running sales goes out, and the old status stays, so the discount
    // has to be checked before a row is touched.
    EXPECT_TRUE(Server().Requests().empty());
    EXPECT_EQ(ProductStatus(0), "成功old");
}

TEST_F(FlashSaleCreationTest, RowsWithoutAProductAreNotSent) {
    AddProductRow("");
    AddProductRow("1");  // no product of this shop
    // Picks any shop but the merchant's own, so that the id is a real product that this login may
    // not read.
    const std::size_t otherShop = Sim().MerchantShop().ordinal == 0 ? 1 : 0;
    AddProductRow(std::to_string(Sim().Goods().ProductOf(Sim().Goods().Shops()[otherShop], 0)->itemId));
    Run(FlashSaleCreation);
    EXPECT_EQ(ProductStatus(0), "商品ID为空，未创建秒杀");
    EXPECT_EQ(ProductStatus(1).rfind("读取商品详情失败: ", 0), 0u) << ProductStatus(1);
    EXPECT_EQ(ProductStatus(2).rfind("读取商品详情失败: ", 0), 0u) << ProductStatus(2);
    EXPECT_TRUE(RequestsTo(kCreatePath).empty());
    // Two detail reads for three rows: the row without an id is settled without a request.
    EXPECT_EQ(RequestsTo(kDetailPath).size(), 2u);

    // An answer that is not JSON, and an expired login, say so on the row.
    window_.PortFor()->ClearRows(kProductList);
    AddProductRow(std::to_string(Sim().MerchantProduct(0)->itemId));
    // The fault covers only the app host, so the sale listing at the start of the run, which goes
    // to the merchant host, still succeeds.
    Server().AddFault({.kind = sim::FaultKind::HtmlInsteadOfJson, .host = store_.appHost});
    Run(FlashSaleCreation);
    EXPECT_EQ(ProductStatus(0), "读取商品详情失败: 响应不是JSON");
    Server().ClearFaults();
    Sim().ExpireMerchantSessions();
    Run(FlashSaleCreation);
    // This text is the same as after the previous run, so the notice below is what tells an
    // expired login from a bad answer.
    EXPECT_EQ(ProductStatus(0), "读取商品详情失败: 响应不是JSON");
    EXPECT_EQ(window_.Notices().back(), LoginExpiredNotice(0));
    EXPECT_TRUE(RequestsTo(kCreatePath).empty());
}

TEST_F(FlashSaleCreationTest, AFailedCreationIsShownAndTransientOnesAreRetried) {
    AddProductRow(std::to_string(Sim().MerchantProduct(StockedProduct())->itemId), "成功old");
    // Without a times value the rule holds until it is cleared, so all three attempts fail. It
    // answers without making a sale, which is why the next run can succeed on the same row.
    Server().AddFault({.kind = sim::FaultKind::ServerError, .pathPrefix = kCreatePath, .status = 503});
    Run(FlashSaleCreation);
    EXPECT_EQ(ProductStatus(0), "创建失败: HTTP 503");
    EXPECT_EQ(RequestsTo(kCreatePath).size(), 3u);

    Server().ClearFaults();
    // The rule matches the whole host, so the listing at the start of the run can meet the two
    // refusals before any creation does.
    Server().AddFault({.kind = sim::FaultKind::TooManyRequests, .host = store_.merchantHost, .times = 2});
    Run(FlashSaleCreation);
    EXPECT_EQ(ProductStatus(0).rfind(kCreated, 0), 0u) << ProductStatus(0);
}

TEST_F(FlashSaleCreationTest, NothingChangesAfterAStop) {
    for (int i = 0; i < 20; ++i) AddProductRow(std::to_string(Sim().MerchantProduct(i)->itemId));
    // A pause of 50 ms after each product leaves time for the stop to arrive long before row 19.
    window_.SetText(kCreationPauseBox, "50");
    const auto outcome = StopStore(FlashSaleCreation, kProductList, [&] { return !ProductStatus(0).empty(); });
    const std::size_t sent = SettledRequestCount(kCreatePath);
    EXPECT_EQ(outcome.afterEnd, outcome.atStop);
    EXPECT_LT(sent, 20u);
    EXPECT_EQ(outcome.atStop[19][kProductStatus], "");
    // Four pauses long, enough for a worker that was still going to send another request.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(RequestsTo(kCreatePath).size(), sent);
}

// Answers the real console never gives, from a detail endpoint of the test's own.
class FlashSaleOddAnswersTest : public WithOwnRoutes<FlashSaleCreationTest> {};

TEST_F(FlashSaleOddAnswersTest, FiveHundredSkusAndOddTitlesStillMakeOneValidBody) {
    const sim::Product p = *Sim().MerchantProduct(0);
    const std::string title = R"(引号" 反斜杠\ [秒杀库存] [skulist] 😍)";
    Server().Route(store_.appHost, "GET", kDetailPath, [&](const sim::SimRequest&) {
        json skus = json::array();
        for (int i = 0; i < 500; ++i) {
            // Multiplying by 1000 leaves room for 500 distinct ids. The stock adds up to 500 x 3 =
            // 1500, of which half, 750, is offered below.
            skus.push_back({{"skuId", p.itemId * 1000 + i}, {"skuSalePrice", 1000 + i}, {"skuStock", 3}});
        }
        return sim::SimResponse::Json(
            json{{"result", 1}, {"data", {{"itemId", p.itemId}, {"title", title}, {"skuList", skus}}}}.dump());
    });
    AddProductRow(std::to_string(p.itemId));
    Run(FlashSaleCreation);
    const auto bodies = CreationBodies();
    ASSERT_EQ(bodies.size(), 1u);
    const json& item = bodies[0]["data"]["seckillItemList"][0];
    EXPECT_EQ(item["itemTitle"], title);
    EXPECT_EQ(item["seckillSkuVos"].size(), 500u);
    EXPECT_EQ(item["originalStock"], 750);
    EXPECT_EQ(item["seckillSkuVos"][499]["marketingPrice"], FlashSalePrice(1499, 0.95));
    // The SKUs are made up by the route above, so the test does not fix what the console says
    // about them, only that the row says something.
    EXPECT_FALSE(ProductStatus(0).empty());
}

// The minimum cut of 100 cents turns 99 into -1 and 100 into 0, and neither is above zero. With no
// SKU left there is nothing to send, but the old status is still replaced by the reason.
TEST_F(FlashSaleOddAnswersTest, AProductWhoseEverySkuWouldSellAtZeroIsNotSent) {
    const sim::Product p = *Sim().MerchantProduct(0);
    Server().Route(store_.appHost, "GET", kDetailPath, [&](const sim::SimRequest&) {
        const json skus = json::array({{{"skuId", 11}, {"skuSalePrice", 99}, {"skuStock", 4}},
                                       {{"skuId", 12}, {"skuSalePrice", 100}, {"skuStock", 4}}});
        return sim::SimResponse::Json(
            json{{"result", 1}, {"data", {{"itemId", p.itemId}, {"title", "t"}, {"skuList", skus}}}}.dump());
    });
    AddProductRow(std::to_string(p.itemId), "成功old");
    Run(FlashSaleCreation);
    EXPECT_TRUE(RequestsTo(kCreatePath).empty());
    EXPECT_EQ(ProductStatus(0), "SKU 11,12 售价不高于1元，秒杀价不大于0，未参加秒杀");
}

}  // namespace
}  // namespace corvanta::testing
