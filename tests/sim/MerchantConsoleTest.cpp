/*
 * Drives the simulator's merchant console over its HTTP interface: login, token refresh, product
 * list and detail, and flash sales from creation to cancelling. The fixture starts a simulator and
 * logs in for each test, and its helpers send calls with the session cookies and, for console
 * calls, the CSRF token cut from them. Refusals come back as JSON, so the tests read result codes
 * and error texts instead of the HTTP status. Tests may expire sessions or add sales freely,
 * because no simulator is shared between them.
 */
#include <gtest/gtest.h>

#include <optional>

#include "tests/sim/SimClient.h"

namespace corvanta::sim {
namespace {

// Finds a cookie in text of the form name=value; name=value, and gives an empty string when it is
// absent. The separator is put before both the text and the name, so a name matches only as a
// whole and not as the tail of a longer one.
std::string CookieValue(const std::string& cookieText, const std::string& name) {
    const auto at = ("; " + cookieText).find("; " + name + "=");
    if (at == std::string::npos) return {};
    // The position was found in the text with two characters in front, and the match starts with
    // two separator characters, so both shifts cancel out. For b in "a=1; b=2" the match is at 5
    // and the value starts at 5 + 1 + 1 = 7. For the last cookie find gives npos, and substr then
    // runs to the end.
    const auto start = at + name.size() + 1;
    return cookieText.substr(start, cookieText.find(';', start) - start);
}

// The search parameters are a JSON text inside a JSON string, hence the escaped quotes; the offset
// has to be spliced in at the inner level. The limit of 50 is the step the paging test uses.
std::string FilterBody(long long offset) {
    return R"({"productSearchParam":"{\"itemId\":0,\"title\":\"\",\"skuNick\":\"\",\"categoryId\":0,\"productStatus\":1,)"
           R"(\"maxPrice\":0,\"minPrice\":0,\"limit\":50,\"offset\":)" +
           std::to_string(offset) +
           R"(,\"sortType\":1,\"offlineQueryType\":1,\"searchType\":1,\"duplicationStatus\":-1}","sortKey":0})";
}

// Here data is a plain object, unlike the nested text of the filter body. The cancel calls send
// this body too, but name their sale in the query.
std::string ManageBody(long long offset) {
    return R"({"data":{"itemChannelType":"","seckillStatus":1,"offset":)" + std::to_string(offset) + R"(,"limit":20}})";
}

class MerchantConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimulatorOptions options;
        options.shopCount = 20;
        sim_ = std::make_unique<Simulator>(options);
        std::string error;
        // The simulator must be running before the login below; a failed ASSERT leaves SetUp and
        // the test body is not run.
        ASSERT_TRUE(sim_->Start(&error)) << error;
        session_ = sim_->MerchantLogin();
    }

    std::string Url(HostRole role, const std::string& path) const { return sim_->BaseUrl(role) + path; }

    // A console call as the store features send it: session cookie text plus the CSRF header.
    json Console(const std::string& path, const std::string& body, const std::string& session,
                 const std::string& csrf) const {
        return Send(*sim_, {"POST",
                            Url(HostRole::Merchant, path),
                            body,
                            session,
                            {"Content-Type: application/json;charset=UTF-8", "KS-CSRF-Token: " + csrf}})
            .Json();
    }
    // The usual call: the token is read from the login cookies, so after a token refresh a test
    // has to use the longer form and pass the new one.
    json Console(const std::string& path, const std::string& body) const {
        return Console(path, body, session_, CookieValue(session_, "KS-CSRF-Token"));
    }
    // Reads one product from the app host, with the session cookies but without a CSRF header.
    json Detail(long long itemId) const {
        return Send(*sim_, {"GET",
                            Url(HostRole::App, "/rest/pc/product/reuse/duplication/get?itemId=" +
                                                   std::to_string(itemId) + "&purpose=detail"),
                            "",
                            session_,
                            {}})
            .Json();
    }

    std::unique_ptr<Simulator> sim_;
    // Cookie text as the login gave it. Nothing here updates it when the server sets new cookies.
    std::string session_;
};

TEST_F(MerchantConsoleTest, LoginFormSetsSessionCookiesAndOnlyRedirectsIntoTheConsole) {
    // Percent-encoded by hand, since it goes inside a query and later inside a form body: %3A is a
    // colon and %2F a slash.
    const std::string home =
        "https%3A%2F%2F" + sim_->Hosts().merchant + "%3A" + std::to_string(sim_->Port()) + "%2Fzone%2Fgoods%2Flist";
    const Reply form = Send(*sim_, {"GET", Url(HostRole::Login, "/?biz=zone&redirect_url=" + home), "", "", {}});
    EXPECT_EQ(form.status, 200);
    EXPECT_NE(form.body.find("<form method=\"post\" action=\"/login\">"), std::string::npos);

    // Puts its arguments into the form body as they are, so the redirect must be passed already
    // encoded.
    const auto post = [&](const std::string& password, const std::string& redirect) {
        return Send(*sim_,
                    {"POST",
                     Url(HostRole::Login, "/login"),
                     "account=" + sim_->Creds().merchantUser + "&password=" + password + "&redirect_url=" + redirect,
                     "",
                     {"Content-Type: application/x-www-form-urlencoded"}});
    };
    const Reply wrong = post("wrong", home);
    // A wrong password is not an HTTP error: the page comes back with status 200 and a message,
    // and the missing cookies show that no session began.
    EXPECT_EQ(wrong.status, 200);
    EXPECT_NE(wrong.body.find("账号或密码错误"), std::string::npos);
    EXPECT_EQ(wrong.headers.find("Set-Cookie"), std::string::npos);

    const Reply ok = post(sim_->Creds().merchantPassword, home);
    EXPECT_EQ(ok.status, 302);
    // The carriage return ends the header line, so a longer address that merely starts this way
    // does not match.
    EXPECT_NE(ok.headers.find("Location: " + Url(HostRole::Merchant, "/zone/goods/list\r")), std::string::npos);
    for (const char* cookie :
         {"Set-Cookie: KS-CSRF-Token=", "Set-Cookie: userId=", "Set-Cookie: kuaishou.shop.b_st="}) {
        EXPECT_NE(ok.headers.find(cookie), std::string::npos) << cookie;
    }
    // The cookies are set for the parent domain, because the login, merchant and app hosts differ
    // and a browser would otherwise send them back to the login host alone.
    EXPECT_NE(ok.headers.find("Domain=sim.corvanta.test"), std::string::npos);

    // The password is right, so the login succeeds, but a target outside the console is replaced
    // by the goods list.
    const Reply elsewhere = post(sim_->Creds().merchantPassword, "https%3A%2F%2Fevil.example%2F");
    EXPECT_NE(elsewhere.headers.find("Location: " + Url(HostRole::Merchant, "/zone/goods/list\r")), std::string::npos);
}

TEST_F(MerchantConsoleTest, CsrfRefreshRotatesTheToken) {
    const std::string oldToken = CookieValue(session_, "KS-CSRF-Token");
    const Reply refresh =
        Send(*sim_, {"POST", Url(HostRole::Merchant, "/zt/gateway/csrf/token/refresh"), "", session_, {}});
    const auto at = refresh.headers.find("Set-Cookie: KS-CSRF-Token=");
    ASSERT_NE(at, std::string::npos) << refresh.headers;
    // 26 is the length of the text searched for above: 12 for the header name with its colon and
    // space, 13 for the cookie name and 1 for the equals sign. The value runs from there to the
    // next semicolon.
    const std::string newToken = refresh.headers.substr(at + 26, refresh.headers.find(';', at) - at - 26);
    EXPECT_NE(newToken, oldToken);
    EXPECT_EQ(Console("/rest/app/tts/marketing/seckill/manage", ManageBody(0), session_, oldToken)["result"], 112);
    // The cookie text still holds the old token, so this passes only if the header is checked
    // against the token the server now keeps and not against the cookie.
    EXPECT_EQ(Console("/rest/app/tts/marketing/seckill/manage", ManageBody(0), session_, newToken)["result"], 1);
}

TEST_F(MerchantConsoleTest, ProductsPageByOffsetAndDetailCarriesSkus) {
    const Shop& shop = sim_->MerchantShop();
    long long offset = 0, rows = 0;
    // With 120 products the pages hold 50, 50, 20 and 0 rows. The loop breaks on the empty page at
    // offset 150, before another step is added, which is the value checked below.
    for (;; offset += 50) {
        // Ends the test if the console keeps returning rows.
        ASSERT_LE(offset, 1000);
        const json page = Console("/rest/pc/product/reuse/item/filter", FilterBody(offset));
        ASSERT_TRUE(page["productPcViewList"].is_array()) << page.dump();
        // Must come before the key checks, which read the first row.
        if (page["productPcViewList"].empty()) break;
        rows += static_cast<long long>(page["productPcViewList"].size());
        for (const char* key : {"itemId", "title", "minPrice", "volume", "daysVolume", "createTime"}) {
            EXPECT_TRUE(page["productPcViewList"][0].contains(key)) << key;
        }
    }
    EXPECT_EQ(shop.productCount, 120);
    EXPECT_EQ(rows, shop.productCount);
    EXPECT_EQ(offset, 150);

    const Product product = *sim_->MerchantProduct(0);
    const json detail = Detail(product.itemId);
    EXPECT_EQ(detail["data"]["title"], product.title);
    ASSERT_EQ(detail["data"]["skuList"].size(), product.skus.size());
    EXPECT_EQ(detail["data"]["skuList"][0]["skuSalePrice"], product.skus[0].priceCents);
    // Picks a shop that is not the merchant's: the first one, or the second if the merchant's is
    // the first.
    const Shop& other = sim_->Goods().Shops()[shop.ordinal == 0 ? 1 : 0];
    const json foreign = Detail(sim_->Goods().ProductOf(other, 0)->itemId);
    EXPECT_FALSE(foreign.value("error_msg", "").empty());
    EXPECT_FALSE(foreign.contains("data"));
    // Past the console's 120 products the shop's shelf goes on, but not in the console.
    const auto unlisted = sim_->Goods().ProductOf(sim_->Goods().Shops()[static_cast<std::size_t>(shop.ordinal)], 120);
    // The shelf may have no product at index 120; the check is then skipped.
    if (unlisted) {
        EXPECT_FALSE(Detail(unlisted->itemId).contains("data"));
    }
}

TEST_F(MerchantConsoleTest, OwnProductsHaveOneToThreeSkusAndTheAwkwardCases) {
    for (int i = 0; i < 120; ++i) {
        const auto p = sim_->MerchantProduct(i);
        ASSERT_TRUE(p.has_value());
        EXPECT_GE(p->skus.size(), 1u);
        EXPECT_LE(p->skus.size(), 3u);
    }
    EXPECT_FALSE(sim_->MerchantProduct(120).has_value());
    // These awkward cases sit at fixed indexes: a double quote at 1, a price under 100 cents at 2
    // and an emoji at 3. Tests can rely on them without searching.
    EXPECT_NE(sim_->MerchantProduct(1)->title.find('"'), std::string::npos);
    EXPECT_NE(sim_->MerchantProduct(3)->title.find("😍"), std::string::npos);
    const auto cheap = *sim_->MerchantProduct(2);
    EXPECT_LT(cheap.skus.front().priceCents, 100);
    EXPECT_GE(cheap.skus.size(), 2u);
    const json detail = Detail(cheap.itemId);
    EXPECT_EQ(detail["data"]["skuList"][0]["skuSalePrice"], cheap.skus.front().priceCents);
}

// The creation body as the flash-sale feature fills its template.
std::string CreateBody(const Product& product, const std::string& title, long long priceCut, long long stock) {
    // Lowers the price of each SKU by the same cut: 250 cents with a cut of 100 gives 150. A cut
    // of 0 leaves the sale price as it is, which the console refuses. The title goes in without
    // escaping, so a quote in it breaks the JSON, as one test needs.
    std::string skus;
    for (const Sku& sku : product.skus) {
        if (!skus.empty()) skus += ",";
        skus += R"({"skuId":)" + std::to_string(sku.skuId) + R"(,"marketingPrice":)" +
                std::to_string(sku.priceCents - priceCut) + "}";
    }
    const std::string id = std::to_string(product.itemId);
    return R"({"data":{"effectTimeType":1,"seckillTime":86400000,"seckillItemList":[{"itemId":)" + id +
           R"(,"itemTitle":")" + title + R"(","itemChannelId":null,"uniqueKey":")" + id +
           R"(","itemGoodsType":0,"originalStock":)" + std::to_string(stock) + R"(,"purchasePerLimit":)" +
           std::to_string(stock) + R"(,"seckillSkuVos":[)" + skus + R"(]}],"itemChannelType":""}})";
}

TEST_F(MerchantConsoleTest, FlashSaleCreateShowsInManageAndCancelRemovesIt) {
    const Shop& shop = sim_->MerchantShop();
    std::optional<Product> product;
    for (int i = 0; !product && i < shop.productCount; ++i) {
        // Takes the first product that suits the calls below: with a price above 200 cents a cut
        // of 100 leaves the first SKU more than 100, and with a stock of at least 2 half of it is
        // not zero.
        if (auto p = sim_->MerchantProduct(i); p->stock >= 2 && p->skus[0].priceCents > 200) product = p;
    }
    ASSERT_TRUE(product.has_value());
    const std::string create = "/rest/app/tts/marketing/seckill/create";
    const std::string manage = "/rest/app/tts/marketing/seckill/manage";

    // Refused items still get a request id; the reason is in createFailItems.
    struct Refusal {
        const char* name;
        std::string body;
    };
    // Each body breaks one rule and keeps the other values valid, so the refusal can be put down
    // to that rule.
    for (const Refusal& r :
         {Refusal{"price not below the sale price", CreateBody(*product, "t", 0, 1)},
          Refusal{"no stock", CreateBody(*product, "t", 100, 0)},
          Refusal{"more stock than the product has", CreateBody(*product, "t", 100, product->stock + 1)}}) {
        const json answer = Console(create, r.body);
        EXPECT_FALSE(answer.value("requestId", "").empty()) << r.name;
        EXPECT_FALSE(answer["createFailItems"][0].value("failReason", "").empty()) << r.name;
    }
    // A title with a bare double quote breaks the body's JSON.
    EXPECT_FALSE(Console(create, CreateBody(*product, "a\"b", 100, 1)).value("error_msg", "").empty());
    // None of the refused calls may have left a sale behind; the single entry expected further
    // down depends on it.
    EXPECT_TRUE(Console(manage, ManageBody(0))["data"].empty());

    const json created = Console(create, CreateBody(*product, "t", 100, product->stock / 2));
    EXPECT_FALSE(created.value("requestId", "").empty());
    EXPECT_TRUE(created["createFailItems"].empty()) << created.dump();
    // Half the stock is still free, for example 3 of 5 after a sale of 2, so asking for 1 is
    // refused because the item already has a sale.
    EXPECT_FALSE(Console(create, CreateBody(*product, "t", 100, 1))["createFailItems"].empty())
        << "second sale of one item";

    const json listed = Console(manage, ManageBody(0));
    ASSERT_EQ(listed["data"].size(), 1u);
    EXPECT_EQ(listed["data"][0]["productInfo"]["relItemId"], product->itemId);
    // The sale was created with the title "t", yet the list shows the product's own title.
    EXPECT_EQ(listed["data"][0]["productInfo"]["itemTitle"], product->title);
    // Dumps the id as JSON text so that it can be appended to the cancel query whatever its
    // integer width.
    const std::string mrId = listed["data"][0]["mrId"].dump();

    EXPECT_EQ(Console("/rest/app/tts/marketing/seckill/cancel?id=" + mrId, ManageBody(1280))["result"], 1);
    EXPECT_TRUE(Console(manage, ManageBody(0))["data"].empty());
    // A cancelled sale leaves the console's list but stays in the simulator's record with status
    // 3.
    EXPECT_EQ(sim_->FlashSales().at(0).status, 3);
    // Cancelling the same sale again is an error, and so is a cancel that names no sale.
    EXPECT_FALSE(
        Console("/rest/app/tts/marketing/seckill/cancel?id=" + mrId, ManageBody(1280)).value("error_msg", "").empty());
    EXPECT_FALSE(
        Console("/rest/app/tts/marketing/seckill/cancel?id=", ManageBody(1280)).value("error_msg", "").empty());
}

TEST_F(MerchantConsoleTest, ManagePagesTwentyAtATime) {
    sim_->AddRunningFlashSales(45);
    std::vector<std::size_t> sizes;
    for (long long offset : {0, 20, 40, 60})
        sizes.push_back(Console("/rest/app/tts/marketing/seckill/manage", ManageBody(offset))["data"].size());
    // 45 sales at 20 a page give two full pages, a rest of 5 and then an empty page, not an error.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{20, 20, 5, 0}));
    sim_->ClearFlashSales();
    EXPECT_TRUE(Console("/rest/app/tts/marketing/seckill/manage", ManageBody(0))["data"].empty());
}

TEST_F(MerchantConsoleTest, CallsWithoutAValidSessionOrTokenAreRefused) {
    const std::string csrf = CookieValue(session_, "KS-CSRF-Token");
    // The session and token are genuine and just the user id is changed, so the server has to
    // compare that cookie with the session's owner.
    const std::string foreignUser =
        "kuaishou.shop.b_st=" + CookieValue(session_, "kuaishou.shop.b_st") + "; userId=1; KS-CSRF-Token=" + csrf;
    struct Case {
        const char* name;
        std::string path, body, session, csrf;
        int result;
    };
    // 109 stands for a missing or unfit session and 112 for a missing or wrong token. With both
    // missing the answer is 109, so the session is decided first. The wrong token is reported even
    // though the body is an empty object.
    const std::vector<Case> cases = {
        {"filter without cookies", "/rest/pc/product/reuse/item/filter", FilterBody(0), "", "", 109},
        {"filter for another user", "/rest/pc/product/reuse/item/filter", FilterBody(0), foreignUser, csrf, 109},
        {"manage without token", "/rest/app/tts/marketing/seckill/manage", ManageBody(0), session_, "", 112},
        {"create with a wrong token", "/rest/app/tts/marketing/seckill/create", "{}", session_, csrf + "x", 112},
        {"cancel without cookies", "/rest/app/tts/marketing/seckill/cancel?id=1", "", "", csrf, 109},
        {"refresh without cookies", "/zt/gateway/csrf/token/refresh", "", "", "", 109},
    };
    for (const Case& c : cases) {
        const json answer = Console(c.path, c.body, c.session, c.csrf);
        EXPECT_EQ(answer["result"], c.result) << c.name;
        EXPECT_FALSE(answer.value("error_msg", "").empty()) << c.name;
    }
    // Comes last because session_ is useless from here on. The token sent is still the one from
    // the login, so 109 shows that the session itself has ended, for console calls and for the
    // product detail alike.
    sim_->ExpireMerchantSessions();
    EXPECT_EQ(Console("/rest/app/tts/marketing/seckill/manage", ManageBody(0))["result"], 109);
    EXPECT_EQ(Detail(sim_->Goods().ProductOf(sim_->MerchantShop(), 0)->itemId)["result"], 109);
}

}  // namespace
}  // namespace corvanta::sim
