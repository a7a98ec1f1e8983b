/*
 * Simulates a merchant's web console for one shop: login, product list and detail, and flash sales
 * that can be created, listed and cancelled. Login hands out session cookies, and the handlers
 * behind it first pass the request to Authorise, which returns an error response, or nothing when
 * the request may go on. Sessions, the expiry countdown, the token state and the sales are shared
 * under mutex_. Authorise takes that lock itself, so handlers call it before locking for their own
 * work. Products come from the catalog, while sales are kept in memory. Route binds the handlers
 * to hosts and paths.
 */
#include "sim/platform/MerchantConsole.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "sim/platform/JsonText.h"
#include "sim/platform/MerchantGoods.h"
#include "sim/platform/SimRandom.h"

namespace corvanta::sim {
namespace {

using nlohmann::json;

constexpr std::string_view kSessionCookie = "kuaishou.shop.b_st";
constexpr std::string_view kUserCookie = "userId";
// Names both the cookie that brings the token to the browser and the request header in which
// Authorise expects it back.
constexpr std::string_view kCsrfCookie = "KS-CSRF-Token";
// Home spells the same path percent-encoded in its redirect, so a change here must be made there
// too.
constexpr std::string_view kHomePath = "/zone/goods/list";

// The replace handler turns invalid UTF-8 into a replacement character, where the default one
// would throw while the answer is being written.
std::string Dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// The parent domain both console hosts share, so the login host's cookies reach the console
// (login.x.test and merchant.x.test share "x.test"); empty when they share none.
std::string SharedDomain(std::string_view a, std::string_view b) {
    std::size_t common = 0;
    while (common < a.size() && common < b.size() && a[a.size() - 1 - common] == b[b.size() - 1 - common]) ++common;
    std::string_view suffix = a.substr(a.size() - common);
    // The matching tail may begin inside a label, so it is cut after its first dot: merlin.x.test
    // and login.x.test share "in.x.test", which becomes "x.test". Equal hosts skip the cut and
    // keep the whole name.
    if (common < a.size() || common < b.size()) {
        const std::size_t dot = suffix.find('.');
        suffix = dot == std::string_view::npos ? std::string_view() : suffix.substr(dot + 1);
    }
    // A tail without a dot, such as "test" from a.test and b.test, is a top-level name that
    // browsers refuse as a cookie domain. CookieAttributes then leaves Domain out, and a cookie
    // stays with the host that set it.
    return suffix.find('.') == std::string_view::npos ? std::string() : std::string(suffix);
}

// Covers text and quoted attribute values, so a redirect address put into the form cannot end its
// attribute early. It works in one pass, so the ampersands it writes are not escaped again.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A whole-number member, or `fallback` when it is missing; false when it is there but not one.
bool WholeMember(const json& object, const char* name, long long fallback, long long& value) {
    const auto it = object.find(name);
    if (it == object.end()) {
        value = fallback;
        return true;
    }
    // A fraction, a string or null is refused even if it reads like a whole number, and value is
    // then left as it was.
    if (!it->is_number_integer()) return false;
    value = it->get<long long>();
    return true;
}

// Credential comparison that does not stop at the first differing byte.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

json SaleJson(const FlashSaleInfo& sale) {
    json skus = json::array();
    for (const auto& [skuId, price] : sale.skuPrices) skus.push_back({{"skuId", skuId}, {"marketingPrice", price}});
    return {{"mrId", sale.mrId},
            {"seckillStatus", sale.status},
            {"seckillStock", sale.stock},
            {"productInfo", {{"relItemId", sale.itemId}, {"itemTitle", sale.itemTitle}}},
            {"seckillSkuVos", skus}};
}

}  // namespace

MerchantConsole::MerchantConsole(const PlatformContext& context, std::uint64_t seed)
    : context_(context),
      shop_(MerchantOwnShop(context.catalog)),
      cookieDomain_(SharedDomain(context.hosts.login, context.hosts.merchant)),
      tokenState_(Mix(seed, 0x5e55)) {}

std::optional<Product> MerchantConsole::OwnProduct(int index) const {
    return MerchantOwnProduct(context_.catalog, shop_, index);
}

// The catalog decodes the id, and the owner check turns away items of other shops. The product is
// then fetched by index through OwnProduct, so this lookup and the product list share one source.
std::optional<Product> MerchantConsole::FindOwnProduct(long long itemId) const {
    const auto p = context_.catalog.FindProduct(itemId);
    if (!p || p->userId != shop_.userId) return std::nullopt;
    return OwnProduct(p->index);
}

// Callers hold mutex_, since the counter is shared. The same seed and the same order of calls give
// the same tokens.
std::string MerchantConsole::NewToken(int length) {
    static constexpr std::string_view kChars = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string token;
    for (int i = 0; i < length; ++i) token += kChars[Mix(++tokenState_) % kChars.size()];
    return token;
}

std::string MerchantConsole::CookieAttributes(bool httpOnly) const {
    std::string attributes = "; Path=/";
    if (!cookieDomain_.empty()) attributes += "; Domain=" + cookieDomain_;
    attributes += "; Secure";
    if (httpOnly) attributes += "; HttpOnly";
    return attributes;
}

std::vector<std::string> MerchantConsole::OpenSession() {
    std::lock_guard lock(mutex_);
    const std::string sessionId = NewToken(64);
    Session session{shop_.userId, NewToken(32)};
    // The session id is HttpOnly; the other two stay readable so that page scripts can copy the
    // CSRF token into the request header.
    std::vector<std::string> cookies = {
        std::string(kSessionCookie) + "=" + sessionId + CookieAttributes(true),
        std::string(kUserCookie) + "=" + session.userId + CookieAttributes(false),
        std::string(kCsrfCookie) + "=" + session.csrf + CookieAttributes(false),
    };
    sessions_[sessionId] = std::move(session);
    return cookies;
}

void MerchantConsole::ExpireSessions() {
    std::lock_guard lock(mutex_);
    sessions_.clear();
    // Also cancels a pending countdown, so that it does not end a login made afterwards.
    requestsBeforeExpiry_ = -1;
}

// With 2, the next two Authorise calls count down and the third clears the sessions. 0 clears them
// on the next call, and a negative number switches the countdown off.
void MerchantConsole::ExpireSessionsAfter(int requests) {
    std::lock_guard lock(mutex_);
    requestsBeforeExpiry_ = requests;
}

// An empty result means the request may proceed; otherwise it holds the response to send. Calls
// from LoginPage and Home count towards the expiry too, and although the method is const it
// changes the countdown and the sessions.
std::optional<SimResponse> MerchantConsole::Authorise(const SimRequest& request, Check check) const {
    std::lock_guard lock(mutex_);
    if (requestsBeforeExpiry_ == 0) {
        sessions_.clear();
        requestsBeforeExpiry_ = -1;
    } else if (requestsBeforeExpiry_ > 0) {
        --requestsBeforeExpiry_;
    }
    const auto session = sessions_.find(request.Cookie(kSessionCookie));
    if (session == sessions_.end() || request.Cookie(kUserCookie) != session->second.userId) {
        return PlatformError(kResultNotLoggedIn, "登录已失效，请重新登录");
    }
    // The header is compared with the token stored in the session, not with the cookie. The
    // session check comes first, so an expired login is reported as such and not as a failed
    // token.
    if (check == Check::SessionAndCsrf && !SameText(request.HeaderValue(kCsrfCookie), session->second.csrf)) {
        return PlatformError(kResultCsrfRejected, "安全校验失败，请刷新页面后重试");
    }
    return std::nullopt;
}

SimResponse MerchantConsole::LoginPage(const SimRequest& request, std::string_view message) const {
    // A failed login arrives as a POST with the address in the form; reading it there carries it
    // into the page shown again.
    std::string redirect =
        request.method == "POST" ? request.FormParam("redirect_url") : request.QueryParam("redirect_url");
    std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>快手小店商家登录</title></head><body>"
        "<h1>商家登录</h1>";
    if (!message.empty()) page += "<p class=\"error\">" + HtmlEscape(message) + "</p>";
    // A browser that already carries a working session (demo mode plants one) can just be closed.
    if (!Authorise(request, Check::Session)) page += "<p class=\"session\">已登录，可以直接关闭此窗口。</p>";
    page +=
        "<form method=\"post\" action=\"/login\">"
        "<input type=\"hidden\" name=\"redirect_url\" value=\"" +
        HtmlEscape(redirect) +
        "\">"
        "<label>账号 <input name=\"account\" autocomplete=\"username\"></label>"
        "<label>密码 <input name=\"password\" type=\"password\" autocomplete=\"current-password\"></label>"
        "<button type=\"submit\">登录</button></form>"
        // The simulated merchant's account is no secret: it is shown so that a demo can log in.
        "<p class=\"demo\">演示账号：<span id=\"demo-account\">" +
        HtmlEscape(context_.creds.merchantUser) + "</span>　密码：<span id=\"demo-password\">" +
        HtmlEscape(context_.creds.merchantPassword) + "</span></p></body></html>";
    return SimResponse::Html(std::move(page));
}

SimResponse MerchantConsole::Login(const SimRequest& request) {
    if (!SameText(request.FormParam("account"), context_.creds.merchantUser) ||
        !SameText(request.FormParam("password"), context_.creds.merchantPassword)) {
        return LoginPage(request, "账号或密码错误");
    }
    // Only the console itself is a valid place to return to: anything else would make the
    // login page an open redirect.
    const std::string consolePrefix = "https://" + context_.hosts.merchant + PortSuffix(request) + "/";
    std::string target = request.FormParam("redirect_url");
    // A missing address falls back to the goods list as well. The prefix ends in a slash, so
    // kHomePath gives up its leading one.
    if (target.rfind(consolePrefix, 0) != 0) target = consolePrefix + std::string(kHomePath.substr(1));
    SimResponse response = SimResponse::Redirect(target);
    for (std::string& cookie : OpenSession()) response.AddHeader("Set-Cookie", std::move(cookie));
    return response;
}

SimResponse MerchantConsole::Home(const SimRequest& request) const {
    if (Authorise(request, Check::Session)) {
        // The return address is nested in a query, so its colons and slashes are percent-encoded:
        // a port suffix of ":8443" becomes "%3A8443".
        const std::string port = PortSuffix(request);
        return SimResponse::Redirect("https://" + context_.hosts.login + port +
                                     "/?biz=zone&redirect_url=https%3A%2F%2F" + context_.hosts.merchant +
                                     (port.empty() ? "" : "%3A" + port.substr(1)) + "%2Fzone%2Fgoods%2Flist");
    }
    return SimResponse::Html(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>商品管理</title></head><body><h1>" +
        HtmlEscape(shop_.shopName) + "</h1><p>登录成功，可以关闭此窗口。</p></body></html>");
}

SimResponse MerchantConsole::RefreshCsrf(const SimRequest& request) {
    if (auto error = Authorise(request, Check::Session)) return *error;
    std::lock_guard lock(mutex_);
    const std::string sessionId = request.Cookie(kSessionCookie);
    const auto session = sessions_.find(sessionId);
    // Authorise has released the lock by now and another request may have ended the session in
    // between, so it is looked up again before its token is changed.
    if (session == sessions_.end()) return PlatformError(kResultNotLoggedIn, "登录已失效，请重新登录");
    // A refresh rotates the token: the one sent before stops working.
    session->second.csrf = NewToken(32);
    SimResponse response = SimResponse::Json(R"({"result":1})");
    response.AddHeader("Set-Cookie", std::string(kCsrfCookie) + "=" + session->second.csrf + CookieAttributes(false));
    response.AddHeader("Set-Cookie", std::string(kSessionCookie) + "=" + sessionId + CookieAttributes(true));
    return response;
}

SimResponse MerchantConsole::ProductFilter(const SimRequest& request) const {
    if (auto error = Authorise(request, Check::Session)) return *error;
    // Parsing without exceptions gives a discarded value for bad JSON, which is not an object and
    // so ends as a parameter error.
    const json body = json::parse(request.body, nullptr, false);
    const auto param = body.is_object() ? body.find("productSearchParam") : body.end();
    if (body.is_discarded() || !body.is_object() || param == body.end() || !param->is_string()) {
        return PlatformError(kResultBadParameter, "参数错误");
    }
    // The search parameters are JSON inside a JSON string, hence the second parse.
    const json search = json::parse(param->get<std::string>(), nullptr, false);
    long long offset = 0, limit = 0;
    if (!search.is_object() || !WholeMember(search, "offset", 0, offset) || !WholeMember(search, "limit", 20, limit) ||
        offset < 0 || limit < 1 || limit > 100) {
        return PlatformError(kResultBadParameter, "参数错误");
    }
    json list = json::array();
    // With 130 products, an offset of 120 and a limit of 20 list ten of them, while total still
    // reports 130.
    for (long long i = offset; i < std::min<long long>(offset + limit, shop_.productCount); ++i) {
        const auto p = OwnProduct(static_cast<int>(i));
        // minPrice comes from the SKUs, in cents, and not from the product's own price. The
        // dereference below relies on a product having at least one SKU.
        const auto cheapest = std::min_element(p->skus.begin(), p->skus.end(),
                                               [](const Sku& a, const Sku& b) { return a.priceCents < b.priceCents; });
        list.push_back({{"itemId", p->itemId},
                        {"title", p->title},
                        {"minPrice", cheapest->priceCents},
                        {"volume", p->sold},
                        {"daysVolume", p->soldThirtyDays},
                        {"createTime", p->createTime},
                        {"stock", p->stock},
                        {"productStatus", 1}});
    }
    return SimResponse::Json(Dump({{"result", 1}, {"total", shop_.productCount}, {"productPcViewList", list}}));
}

SimResponse MerchantConsole::ProductDetail(const SimRequest& request) const {
    if (auto error = Authorise(request, Check::Session)) return *error;
    long long itemId = 0;
    if (!ParseWhole(request.QueryParam("itemId"), itemId)) return PlatformError(kResultBadParameter, "商品ID不合法");
    const auto p = FindOwnProduct(itemId);
    if (!p) return PlatformError(kResultNotFound, "商品不存在");
    json skus = json::array();
    for (const Sku& sku : p->skus) {
        skus.push_back({{"skuId", sku.skuId},
                        {"skuName", sku.variant},
                        {"skuSalePrice", sku.priceCents},
                        {"skuStock", sku.stock}});
    }
    return SimResponse::Json(
        Dump({{"result", 1}, {"data", {{"itemId", p->itemId}, {"title", p->title}, {"skuList", skus}}}}));
}

// A body of the wrong shape rejects the whole request. After that the items are judged one by one,
// so a result of 1 can come with some sales created and other items listed in createFailItems.
SimResponse MerchantConsole::CreateFlashSale(const SimRequest& request) {
    if (auto error = Authorise(request, Check::SessionAndCsrf)) return *error;
    const json body = json::parse(request.body, nullptr, false);
    const json* items = nullptr;
    // contains() comes first because operator[] on a const json is undefined for a missing key.
    // items will point into body, so body must outlive its use.
    if (body.is_object() && body.contains("data") && body["data"].is_object()) {
        const json& data = body["data"];
        if (const auto it = data.find("seckillItemList"); it != data.end() && it->is_array() && !it->empty())
            items = &*it;
    }
    if (items == nullptr) return PlatformError(kResultBadParameter, "请求参数格式错误");

    // Held through the loop, so no other request can come between the check for a running sale and
    // the insertion that follows it.
    std::lock_guard lock(mutex_);
    json failures = json::array();
    for (const json& item : *items) {
        long long itemId = 0, stock = 0;
        std::string reason;
        std::optional<Product> product;
        // The first reason found stands, and product holds a value whenever reason is still empty
        // after this chain. A missing itemId or originalStock reads as 0 and fails in a later
        // branch, since 0 is no product's id and the stock must be positive.
        if (!item.is_object() || !WholeMember(item, "itemId", 0, itemId) ||
            !WholeMember(item, "originalStock", 0, stock)) {
            reason = "参数错误";
        } else if (product = FindOwnProduct(itemId); !product) {
            reason = "商品不存在";
        } else if (std::any_of(sales_.begin(), sales_.end(),
                               [&](const FlashSaleInfo& s) { return s.itemId == itemId && s.status == 1; })) {
            reason = "该商品已有进行中的秒杀活动";
        } else if (stock <= 0) {
            reason = "秒杀库存必须大于0";
        } else if (stock > product->stock) {
            reason = "秒杀库存不能超过商品库存";
        }
        FlashSaleInfo sale;
        const auto skus = item.is_object() ? item.find("seckillSkuVos") : item.end();
        if (reason.empty() && (skus == item.end() || !skus->is_array() || skus->empty())) reason = "请设置秒杀SKU";
        // Stops at the first bad SKU. Prices gathered before it sit in the local sale, which the
        // continue below discards, so a sale is stored whole or not at all.
        for (std::size_t j = 0; reason.empty() && j < skus->size(); ++j) {
            const json& vo = (*skus)[j];
            long long skuId = 0, price = 0;
            if (!vo.is_object() || !WholeMember(vo, "skuId", 0, skuId) ||
                !WholeMember(vo, "marketingPrice", 0, price)) {
                reason = "参数错误";
                break;
            }
            const auto sku = std::find_if(product->skus.begin(), product->skus.end(),
                                          [&](const Sku& s) { return s.skuId == skuId; });
            if (sku == product->skus.end()) {
                reason = "SKU不存在";
            } else if (price <= 0) {
                reason = "秒杀价必须大于0";
            } else if (price >= sku->priceCents) {
                // Equality is refused too: a SKU at 2990 cents takes sale prices from 1 to 2989.
                reason = "秒杀价必须低于售价";
            } else {
                sale.skuPrices.emplace_back(skuId, price);
            }
        }
        if (!reason.empty()) {
            // The id is echoed as it was sent, even if it was not a number, or as null if absent,
            // so the caller can match the failure to its item.
            failures.push_back({{"itemId", item.is_object() && item.contains("itemId") ? item["itemId"] : json()},
                                {"failReason", reason}});
            continue;
        }
        sale.mrId = nextMrId_;
        // AddRunningFlashSales steps the same counter, so ids stay distinct across both ways of
        // adding a sale.
        nextMrId_ += 7;
        sale.itemId = itemId;
        sale.itemTitle = product->title;
        sale.stock = stock;
        sales_.push_back(std::move(sale));
    }
    return SimResponse::Json(Dump({{"result", 1}, {"requestId", NewToken(20)}, {"createFailItems", failures}}));
}

SimResponse MerchantConsole::ManageFlashSales(const SimRequest& request) const {
    if (auto error = Authorise(request, Check::SessionAndCsrf)) return *error;
    const json body = json::parse(request.body, nullptr, false);
    long long status = 0, offset = 0, limit = 0;
    if (!body.is_object() || !body.contains("data") || !body["data"].is_object() ||
        !WholeMember(body["data"], "seckillStatus", 1, status) || !WholeMember(body["data"], "offset", 0, offset) ||
        !WholeMember(body["data"], "limit", 20, limit) || offset < 0 || limit < 1 || limit > 100) {
        return PlatformError(kResultBadParameter, "请求参数格式错误");
    }
    std::lock_guard lock(mutex_);
    json list = json::array();
    long long matched = 0;
    for (const FlashSaleInfo& sale : sales_) {
        if (sale.status != status) continue;
        if (matched >= offset && matched < offset + limit) list.push_back(SaleJson(sale));
        // Counting goes on after the page is full because total covers every match. With five
        // matches, offset 2 and limit 2, the third and fourth are listed and total is 5.
        ++matched;
    }
    return SimResponse::Json(Dump({{"result", 1}, {"total", matched}, {"data", list}}));
}

SimResponse MerchantConsole::CancelFlashSale(const SimRequest& request) {
    if (auto error = Authorise(request, Check::SessionAndCsrf)) return *error;
    long long mrId = 0;
    if (!ParseWhole(request.QueryParam("id"), mrId)) return PlatformError(kResultBadParameter, "活动ID不合法");
    std::lock_guard lock(mutex_);
    const auto sale = std::find_if(sales_.begin(), sales_.end(),
                                   [&](const FlashSaleInfo& s) { return s.mrId == mrId && s.status == 1; });
    if (sale == sales_.end()) return PlatformError(kResultNotFound, "活动不存在或已结束");
    // The record stays in the list, where ManageFlashSales finds it under status 3, and it no
    // longer blocks a new sale of the item. A second cancel finds nothing with status 1.
    sale->status = 3;
    return SimResponse::Json(Dump({{"result", 1}, {"requestId", NewToken(20)}}));
}

std::vector<FlashSaleInfo> MerchantConsole::FlashSales() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can read it after the lock is released.
    return sales_;
}

void MerchantConsole::AddRunningFlashSales(int count) {
    std::lock_guard lock(mutex_);
    // Stops at the end of the shelf, so fewer than count are added when too few products are
    // without a running sale.
    for (int i = 0; i < shop_.productCount && count > 0; ++i) {
        const auto p = OwnProduct(i);
        if (std::any_of(sales_.begin(), sales_.end(),
                        [&](const FlashSaleInfo& s) { return s.itemId == p->itemId && s.status == 1; }))
            continue;
        FlashSaleInfo sale;
        sale.mrId = nextMrId_;
        nextMrId_ += 7;
        sale.itemId = p->itemId;
        sale.itemTitle = p->title;
        // At least one piece, even for a product out of stock, a case CreateFlashSale would
        // refuse.
        sale.stock = std::max(1, p->stock / 2);
        // One yuan off with a floor of one cent: 2990 becomes 2890 and 60 becomes 1.
        for (const Sku& sku : p->skus) sale.skuPrices.emplace_back(sku.skuId, std::max(1LL, sku.priceCents - 100));
        sales_.push_back(std::move(sale));
        --count;
    }
}

void MerchantConsole::ClearFlashSales() {
    std::lock_guard lock(mutex_);
    // nextMrId_ keeps its value, so the id of a cleared sale is not given out again.
    sales_.clear();
}

void MerchantConsole::Route(SimServer& server) {
    const std::string& login = context_.hosts.login;
    const std::string& merchant = context_.hosts.merchant;
    // The handlers capture this, so the console must outlive the server's use of them.
    auto page = [this](const SimRequest& request) { return LoginPage(request, ""); };
    server.Route(login, "GET", "/", page);
    server.Route(login, "GET", "/login", page);
    server.Route(login, "POST", "/login", [this](const SimRequest& request) { return Login(request); });
    server.Route(merchant, "GET", std::string(kHomePath), [this](const SimRequest& request) { return Home(request); });
    for (const char* method : {"GET", "POST"}) {
        server.Route(merchant, method, "/zt/gateway/csrf/token/refresh",
                     [this](const SimRequest& request) { return RefreshCsrf(request); });
    }
    server.Route(merchant, "POST", "/rest/pc/product/reuse/item/filter",
                 [this](const SimRequest& request) { return ProductFilter(request); });
    server.Route(context_.hosts.app, "GET", "/rest/pc/product/reuse/duplication/get",
                 [this](const SimRequest& request) { return ProductDetail(request); });
    server.Route(merchant, "POST", "/rest/app/tts/marketing/seckill/create",
                 [this](const SimRequest& request) { return CreateFlashSale(request); });
    server.Route(merchant, "POST", "/rest/app/tts/marketing/seckill/manage",
                 [this](const SimRequest& request) { return ManageFlashSales(request); });
    server.Route(merchant, "POST", "/rest/app/tts/marketing/seckill/cancel",
                 [this](const SimRequest& request) { return CancelFlashSale(request); });
}

}  // namespace corvanta::sim
