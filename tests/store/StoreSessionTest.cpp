/*
 * Checks how the merchant session's cookies are read, replaced, refreshed and sent. The plain
 * tests need no simulator: they cover finding the token in a cookie string, reading the session
 * while another thread replaces it, and building the login address. The fixture tests send real
 * requests and compare the Cookie and token headers in the log with the session's value at that
 * moment.
 */
#include <atomic>
#include <thread>

#include "StoreFixture.h"
#include "store/ConsoleRequests.h"
#include "store/FlashSaleCreation.h"

namespace corvanta::testing {
namespace {

TEST(CsrfTokenTest, TakesTheCookieWhereverItStands) {
    struct Case {
        const char* cookie;
        const char* token;
    };
    // The name must match in case, the value ends at a semicolon or at the end of the text, and
    // the first of two wins. A missing cookie and an empty one both give empty text.
    for (const Case& c :
         {Case{"a=1; KS-CSRF-Token=abc; b=2", "abc"}, Case{"a=1; KS-CSRF-Token=last", "last"},
          Case{"KS-CSRF-Token=first; ", "first"}, Case{"a=1; b=2", ""}, Case{"a=1; ks-csrf-token=lower", ""},
          Case{"", ""}, Case{"KS-CSRF-Token=; b=2", ""}, Case{"KS-CSRF-Token=one; KS-CSRF-Token=two", "one"}}) {
        EXPECT_EQ(CsrfToken(c.cookie), c.token) << c.cookie;
    }
}

TEST(StoreSessionTest, ReadersAlwaysSeeAWholeValue) {
    const std::string initial = "a=" + std::string(1000, 'x');
    StoreSession session(initial);
    // Every value written is one letter repeated, then "=1".
    const auto whole = [&](const std::string& text) {
        // The initial value has its long run after the "=", so the pattern below would reject it,
        // yet a reader may see it before the first write.
        if (text == initial) return true;
        const std::size_t equals = text.find('=');
        // The first character unlike text[0] must be the "=" itself: "ccc=1" passes with 3 on both
        // sides, while a mix such as "ccd=1" gives 2 against 3.
        return equals != std::string::npos && equals > 0 && text.substr(equals) == "=1" &&
               text.find_first_not_of(text[0]) == equals;
    };
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Letter and length change together from write to write: i = 9 gives "ccc=1", i = 10
        // "dddd=1".
        for (int i = 0; i < 2000; ++i) session.Replace(std::string(1 + i % 7, static_cast<char>('a' + i % 7)) + "=1");
        done = true;
    });
    // Counted, not asserted in the loop, so nothing leaves the test before the join; destroying a
    // joinable thread ends the program.
    int torn = 0;
    while (!done) {
        // Kept in a named variable because `text` refers into it while the writer goes on
        // replacing.
        const auto snapshot = session.Snapshot();
        const std::string& text = *snapshot;
        if (!whole(text)) ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}

class StoreSessionRefreshTest : public StoreTest {};
class StoreSessionOwnConsoleTest : public WithOwnRoutes<StoreTest> {};

TEST_F(StoreSessionOwnConsoleTest, RefreshMergesTheAnswersCookiesIntoTheSession) {
    // A console that sets a=9, on a host of its own so the real console stays as it is.
    std::string setCookie = "a=9; Path=/";
    // The handler reads `setCookie` by reference, so clearing it later changes the next answer.
    Server().Route(Sim().Hosts().login, "POST", "/zt/gateway/csrf/token/refresh", [&](const sim::SimRequest&) {
        sim::SimResponse response = sim::SimResponse::Json(R"({"result":1})");
        if (!setCookie.empty()) response.AddHeader("Set-Cookie", setCookie);
        return response;
    });
    StoreConfig config = store_;
    config.merchantHost = Sim().Hosts().login;

    StoreSession session("a=1; b=2; ");
    // The new value takes the old one's place in the order, Path is not stored as a cookie, and
    // the trailing separator goes.
    EXPECT_EQ(RefreshStoreSession(session, config), "a=9; b=2");
    EXPECT_EQ(session.Cookie(), "a=9; b=2");
    const auto requests = RequestsTo("/zt/gateway/csrf/token/refresh");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "");
    // The request still carries a=1, as the merge can only follow the answer.
    EXPECT_EQ(requests[0].HeaderValue("Cookie").rfind("a=1; b=2", 0), 0u);

    // An answer without Set-Cookie leaves both cookies as they were.
    setCookie.clear();
    session.Replace("a=1; b=2; ");
    EXPECT_EQ(RefreshStoreSession(session, config), "a=1; b=2");
}

TEST_F(StoreSessionRefreshTest, RefreshOnTheConsoleRotatesTheTokenAndKeepsTheSessionWorking) {
    const std::string before = CsrfToken(session_.Cookie());
    RefreshStoreSession(session_, store_);
    const std::string after = CsrfToken(session_.Cookie());
    EXPECT_FALSE(after.empty());
    EXPECT_NE(after, before);
    int status = 0;
    // The rotated token has to be accepted by a real console request, not merely differ from the
    // old one.
    const std::string answer = FlashSaleManageRequest(store_, session_, 0, status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(answer.find("error_msg"), std::string::npos) << answer;
}

TEST_F(StoreSessionRefreshTest, ALoginDuringARunAppliesFromTheNextRequest) {
    for (int i = 4; i < 7; ++i) AddProductRow(std::to_string(Sim().MerchantProduct(i)->itemId));
    const std::string first = session_.Cookie();
    const std::string second = Sim().MerchantLogin();
    // The login lands as soon as the first row has its status.
    window_.SetObserver([&](const MemoryWindow::Change& change) {
        // Row 0 has sent its detail and creation requests by the time its status is set, so both
        // carry the first login and row 1 starts with the second.
        if (change.kind == MemoryWindow::Change::Kind::CellSet) session_.Replace(second);
    });
    Run(FlashSaleCreation);
    window_.SetObserver(nullptr);
    const auto details = RequestsTo(kDetailPath);
    const auto creations = RequestsTo(kCreatePath);
    ASSERT_EQ(details.size(), 3u);
    ASSERT_EQ(creations.size(), 3u);
    EXPECT_EQ(details[0].HeaderValue("Cookie"), first);
    EXPECT_EQ(creations[0].HeaderValue("Cookie"), first);
    EXPECT_EQ(details[1].HeaderValue("Cookie"), second);
    // The token header must change along with the cookie it is taken from.
    EXPECT_EQ(creations[1].HeaderValue("KS-CSRF-Token"), CsrfToken(second));
}

TEST(StoreLoginUrlTest, SendsTheLoginBackToTheConsolesProductList) {
    StoreConfig config;
    config.loginHost = "login.example";
    config.merchantHost = "shop.example";
    // The return address is percent-encoded so that it stays a single query value.
    EXPECT_EQ(StoreLoginUrl(config),
              "https://login.example/?biz=zone&redirect_url=https%3A%2F%2Fshop.example%2Fzone%2Fgoods%2Flist");
}

}  // namespace
}  // namespace corvanta::testing
