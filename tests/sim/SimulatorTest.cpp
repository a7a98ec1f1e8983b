/*
 * Sends requests to a running Simulator through Send and compares the answers with the data the
 * same Simulator holds in memory, so product values are not written down by hand. The helpers
 * build a well-formed URL or body, and the tests then spoil a piece of it to see the refusal. One
 * instance serves the whole suite; the tests only query it, so they do not depend on their order.
 * Refusals are mostly recognised by the JSON result and error_msg, not by the HTTP status.
 */
#include <gtest/gtest.h>

#include "tests/sim/SimClient.h"

namespace corvanta::sim {
namespace {

// The cookie text of the mini-program session without its "Cookie: " label.
std::string SessionCookie(const Simulator& sim) { return sim.Creds().miniProgramCookie.substr(8); }

// With signature false the __NS_sig3 parameter is left out altogether, not sent empty. The page
// stays last so that a test can append a character and turn page=1 into page=1x.
std::string ShelfUrl(const Simulator& sim, const std::string& userId, int page, bool signature = true) {
    return sim.BaseUrl(HostRole::MiniProgram) + "/rest/app/gmp/main/ks/program/shelf/list?" +
           (signature ? "__NS_sig3=" + sim.Creds().shelfSignature + "&" : "") + "userId=" + userId +
           "&page=" + std::to_string(page);
}

// The itemId is pasted in without quotes: 12345678 becomes a JSON number, while an empty string
// leaves nothing after the colon and makes the whole body invalid JSON.
std::string DetailBody(const Simulator& sim, const std::string& itemId) {
    return R"({"carrierId":"1","carrierType":"24","cc":"share_wxms","endpointChannel":"998","fid":"658833392",)"
           R"("followRefer":"151","id":"4945028184935","kpn":"KUAISHOU","layoutType":"4","needCart":"1",)"
           R"("originShareId":"17468192722912","shareId":"17468192722912","shareMethod":"MINI_PROGRAM","shareMode":"APP",)"
           R"("shareObjectId":"4945028184935","shareToken":")" +
           sim.Creds().shareToken +
           R"(","shareUrlOpened":"0","subBiz":"GOODS_DETAILS_OF_NATIVE","timestamp":"1684152467049","itemId":)" +
           itemId + "}";
}

// The keyword goes in as it is, so callers pass it percent-encoded; a raw & would start a new form
// field.
std::string PoolBody(const std::string& keyword, long long cursor, int orderType = 0) {
    return "channelId=99&pcursor=" + std::to_string(cursor) + "&hasCoupon=0&keyWord=" + keyword +
           "&orderType=" + std::to_string(orderType) +
           "&sourceType=&pageSource=1&priceStart=0&priceEnd=0&rateStart=0&rateEnd=0&requestType=1_1";
}

// Holds one Simulator for all tests of the suite, started before the first and deleted after the
// last. A test that changed its state would affect the ones after it.
class SimulatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SimulatorOptions options;
        // MiniProgramCookieHasTheSessionShape repeats this count, because it compares the
        // credentials with those of a second instance built from equal options.
        options.shopCount = 40;
        sim_ = new Simulator(options);
        std::string error;
        ASSERT_TRUE(sim_->Start(&error)) << error;
    }
    static void TearDownTestSuite() {
        delete sim_;
        sim_ = nullptr;
    }
    static Simulator* sim_;
};
Simulator* SimulatorTest::sim_ = nullptr;

TEST_F(SimulatorTest, MiniProgramCookieHasTheSessionShape) {
    const Credentials& creds = sim_->Creds();
    EXPECT_EQ(creds.miniProgramCookie.size(), 2048u);
    EXPECT_TRUE(creds.miniProgramCookie.starts_with("Cookie: sid="));
    EXPECT_EQ(creds.shelfSignature.size(), 56u);
    // No position outside the listed characters means the signature is lower-case hex throughout.
    EXPECT_EQ(creds.shelfSignature.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Same seed, same credentials: the tool's credentials file stays valid across restarts.
    SimulatorOptions same;
    same.shopCount = 40;
    // This second instance is never started, so the credentials must exist as soon as the
    // constructor has run.
    EXPECT_EQ(Simulator(same).Creds().miniProgramCookie, creds.miniProgramCookie);
}

TEST_F(SimulatorTest, ShelfAnswersTheSessionAndRejectsBrokenCredentials) {
    const Shop& shop = sim_->Goods().Shops()[2];
    const json page = Send(*sim_, {"GET", ShelfUrl(*sim_, shop.userId, 1), "", SessionCookie(*sim_), {}}).Json();
    EXPECT_EQ(page["itemSize"], shop.productCount);
    // A shop with fewer products than kShelfPageSize shows them all on page 1; a larger one fills
    // the page exactly.
    EXPECT_EQ(page["products"].size(), static_cast<std::size_t>(std::min(shop.productCount, kShelfPageSize)));
    // Beyond the parsed fields, the body has to match the catalogue's own page text byte for byte.
    EXPECT_EQ(Send(*sim_, {"GET", ShelfUrl(*sim_, shop.userId, 1), "", SessionCookie(*sim_), {}}).body,
              sim_->Goods().ShelfPage(shop.userId, 1));

    std::string wrongSession = SessionCookie(*sim_);
    // Swapping the last character keeps the length, so only the content is wrong. A final 1
    // becomes 2 and anything else becomes 1, which guarantees a change.
    wrongSession.back() = wrongSession.back() == '1' ? '2' : '1';  // another userId
    std::string wrongSig = ShelfUrl(*sim_, shop.userId, 1);
    // The 10 skips the characters of "__NS_sig3=" and lands on the first signature digit. Choosing
    // b when that digit is a, and a otherwise, makes sure it differs and is still hex.
    wrongSig.replace(wrongSig.find("__NS_sig3=") + 10, 1, sim_->Creds().shelfSignature[0] == 'a' ? "b" : "a");
    struct Case {
        const char* name;
        std::string url, cookie;
    };
    // In the first case Send adds its own label, so the header carries "Cookie: " twice. The
    // visitor case drops both cookie and signature, which is accepted for page 1 further down but
    // refused for page 2.
    for (const Case& c :
         {Case{"label left in the cookie text", ShelfUrl(*sim_, shop.userId, 1), sim_->Creds().miniProgramCookie},
          Case{"other session", ShelfUrl(*sim_, shop.userId, 1), wrongSession},
          Case{"signature without cookie", ShelfUrl(*sim_, shop.userId, 1), ""},
          Case{"wrong signature", wrongSig, SessionCookie(*sim_)},
          Case{"visitor past page 1", ShelfUrl(*sim_, shop.userId, 2, false), ""},
          Case{"page not a number", ShelfUrl(*sim_, shop.userId, 1) + "x", SessionCookie(*sim_)}}) {
        const json answer = Send(*sim_, {"GET", c.url, "", c.cookie, {}}).Json();
        EXPECT_NE(answer["result"], 1) << c.name;
        EXPECT_FALSE(answer.value("error_msg", "").empty()) << c.name;
        EXPECT_FALSE(answer.contains("products")) << c.name;
    }
    // The selection pool's shop-count lookup comes without cookie and signature and reads itemSize.
    const json visitor = Send(*sim_, {"GET", ShelfUrl(*sim_, shop.userId, 1, false), "", "", {}}).Json();
    EXPECT_EQ(visitor["itemSize"], shop.productCount);
    // Unlike the broken requests above, the userId abc counts as a success: result is 1 and the
    // product list is empty.
    const json nobody = Send(*sim_, {"GET", ShelfUrl(*sim_, "abc", 1), "", SessionCookie(*sim_), {}}).Json();
    EXPECT_EQ(nobody["result"], 1);
    EXPECT_TRUE(nobody["products"].empty());
}

TEST_F(SimulatorTest, ProductDetailNeedsDeviceCookieAndKnownItem) {
    const Shop& shop = sim_->Goods().Shops()[1];
    // Position 1 is odd, which decides where the review count is expected below.
    const Product product = *sim_->Goods().ProductOf(shop, 1);
    const std::string url = sim_->BaseUrl(HostRole::MiniProgram) + "/rest/app/kwaishop/product/wechat/detail";
    const std::string device = "_did=web_0A1B2C3D4E5F6G7H; did=web_vpabcdefghij0123456789abcdefghij";
    const std::vector<std::string> json_type = {"Content-Type: application/json; Charset=UTF-8"};

    const json detail =
        Send(*sim_, {"POST", url, DetailBody(*sim_, std::to_string(product.itemId)), device, json_type}).Json();
    // Stops here on a refusal, because the nested lookups that follow index a const json, where a
    // missing key is undefined behaviour.
    ASSERT_EQ(detail["result"], 1) << detail.dump();
    EXPECT_EQ(detail["data"]["itemInfo"]["title"], product.title);
    EXPECT_EQ(detail["data"]["itemInfo"]["price"], product.priceCents);
    // dump() turns the JSON number into its digits for comparison with the userId string. A
    // sellerId sent as a JSON string would keep its quotes and fail.
    EXPECT_EQ(detail["data"]["itemInfo"]["sellerId"].dump(), shop.userId);
    EXPECT_EQ(detail["data"]["shopInfo"]["shopTitle"]["shopName"], shop.shopName);
    EXPECT_EQ(detail["data"]["shopInfo"]["onlineNum"], "在售商品" + std::to_string(shop.productCount));
    // Odd shelf positions carry the review count only in the half-jump label.
    EXPECT_EQ(detail["data"]["commentInfo"]["halfJumpIconName"],
              "共" + std::to_string(product.commentCount) + "条商品评价");
    EXPECT_TRUE(detail["data"]["itemInfo"]["salesInfoDesc"].get<std::string>().starts_with("已售"));

    struct Case {
        const char* name;
        std::string body, cookie;
    };
    // The first two cases keep a good body and vary the cookie; the last two keep the good cookie
    // and vary the item.
    for (const Case& c :
         {Case{"no device cookie", DetailBody(*sim_, std::to_string(product.itemId)), ""},
          Case{"malformed device id", DetailBody(*sim_, std::to_string(product.itemId)), "_did=web_abc"},
          Case{"empty item id", DetailBody(*sim_, ""), device},
          Case{"unknown item", DetailBody(*sim_, "12345678"), device}}) {
        const json answer = Send(*sim_, {"POST", url, c.body, c.cookie, json_type}).Json();
        EXPECT_NE(answer["result"], 1) << c.name;
        EXPECT_FALSE(answer.value("error_msg", "").empty()) << c.name;
        EXPECT_FALSE(answer.contains("data")) << c.name;
    }
}

TEST_F(SimulatorTest, SelectionPoolPagesWithTheTokenOnly) {
    const std::string url = sim_->BaseUrl(HostRole::App) + "/distribute/wireless/selection/home/queryItemList";
    const std::vector<std::string> form = {"Content-Type: application/x-www-form-urlencoded"};
    // "保温杯" as encodeURIComponent writes it.
    const std::string keyword = "%E4%BF%9D%E6%B8%A9%E6%9D%AF";
    const json first = Send(*sim_, {"POST", url, PoolBody(keyword, 0, 6), sim_->Creds().poolToken, form}).Json();
    ASSERT_EQ(first["itemList"].size(), std::size_t{kPoolPageSize}) << first.dump();
    // The cursor comes back as a string, although it is a number in the request; its 20 is what
    // the second request sends to continue.
    EXPECT_EQ(first["pcursor"], "20");
    // The keyword was sent percent-encoded but is looked up here in plain text, so equality shows
    // the server decoded it. Parsing and dumping both sides removes differences in spacing.
    EXPECT_EQ(first.dump(), json::parse(sim_->Goods().PoolPage({"保温杯", 6, 0})).dump());
    const json second = Send(*sim_, {"POST", url, PoolBody(keyword, 20, 6), sim_->Creds().poolToken, form}).Json();
    EXPECT_NE(second["itemList"][0]["relItemId"], first["itemList"][0]["relItemId"]);

    // A missing cookie and one with a made-up token must get the same result code.
    for (const std::string& token :
         {std::string(), std::string("kuaishou.sid=kuaishou.server.web; userId=1; token=00")}) {
        const json answer = Send(*sim_, {"POST", url, PoolBody(keyword, 0), token, form}).Json();
        EXPECT_EQ(answer["result"], 109);
        EXPECT_FALSE(answer.contains("itemList"));
    }
    // The token is good here, so the error has to come from the cursor x, which is not a number.
    const json badCursor =
        Send(*sim_, {"POST", url, "channelId=99&pcursor=x&orderType=0", sim_->Creds().poolToken, form}).Json();
    EXPECT_FALSE(badCursor.value("error_msg", "").empty());
}

TEST_F(SimulatorTest, ShortLinksRedirectWithTheUserIdAndUnknownCodesAreMissing) {
    bool sawLast = false, sawMiddle = false;
    // Works on a copy of the first three links; the list must hold at least that many.
    for (const ShortLinkInfo& link :
         std::vector<ShortLinkInfo>(sim_->ShortLinks().begin(), sim_->ShortLinks().begin() + 3)) {
        const Reply reply = Send(*sim_, {"GET", sim_->BaseUrl(HostRole::ShortLink) + "/" + link.code, "", "", {}});
        EXPECT_EQ(reply.status, 302);
        // Including the character after the id prevents a prefix match: 123 must not be found in
        // 1234. As the last key the id is ended by the header line's carriage return, otherwise by
        // the next &.
        const std::string marker = "shareObjectId=" + link.userId + (link.idIsLastKey ? "\r" : "&");
        const auto location =
            reply.headers.find("Location: " + sim_->BaseUrl(HostRole::App) + "/fw/user/" + link.userId + "?");
        ASSERT_NE(location, std::string::npos) << reply.headers;
        const std::string line = reply.headers.substr(location, reply.headers.find('\r', location) - location);
        // The substring stopped before the carriage return, so one is put back for the last-key
        // marker to match.
        EXPECT_NE((line + "\r").find(marker), std::string::npos) << line;
        (link.idIsLastKey ? sawLast : sawMiddle) = true;
    }
    // Both positions of the key must occur among the three links, or one form of the marker would
    // go untested.
    EXPECT_TRUE(sawLast && sawMiddle);
    EXPECT_EQ(Send(*sim_, {"GET", sim_->BaseUrl(HostRole::ShortLink) + "/NoSuchCode", "", "", {}}).status, 404);
}

}  // namespace
}  // namespace corvanta::sim
