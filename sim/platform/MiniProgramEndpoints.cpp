// The mini-program API: the shop shelf and the product detail.
#include <nlohmann/json.hpp>

#include "sim/platform/JsonText.h"
#include "sim/platform/PlatformContext.h"

namespace corvanta::sim {
namespace {

constexpr std::string_view kShelfPath = "/rest/app/gmp/main/ks/program/shelf/list";
constexpr std::string_view kDetailPath = "/rest/app/kwaishop/product/wechat/detail";

bool HasCookieHeader(const SimRequest& request) {
    for (const std::string& line : request.HeaderValues("Cookie")) {
        if (!line.empty()) return true;
    }
    return false;
}

bool HasQueryKey(std::string_view query, std::string_view key) {
    std::size_t start = 0;
    while (start <= query.size()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view pair = query.substr(start, end - start);
        if (pair.substr(0, pair.find('=')) == key) return true;
        start = end + 1;
    }
    return false;
}

// Every cookie of the configured mini-program session must arrive with its exact value; a
// label left in front of the text ("Cookie: sid=...") thus fails as it would on the platform.
bool SessionCookiesMatch(const SimRequest& request, std::string_view expected) {
    std::string_view rest = expected.substr(expected.find(' ') + 1);
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find("; "), rest.size());
        const std::string_view pair = rest.substr(0, end);
        const std::size_t equals = pair.find('=');
        if (request.Cookie(pair.substr(0, equals)) != pair.substr(equals + 1)) return false;
        rest.remove_prefix(std::min(end + 2, rest.size()));
    }
    return true;
}

SimResponse Shelf(const PlatformContext& context, const SimRequest& request) {
    long long page = 0;
    if (!ParseWhole(request.QueryParam("page"), page) || page > 1'000'000) {
        return PlatformError(kResultBadParameter, "参数错误");
    }
    const std::string userId = request.QueryParam("userId");
    // Visitors who are not logged in to the mini-program (no session cookie, no signature) see
    // a shop's first page, as on a shared shop card; the shop-count lookup of the selection
    // pool relies on this to read "itemSize". Further pages need the session.
    const bool visitor = !HasCookieHeader(request) && !HasQueryKey(request.query, "__NS_sig3");
    if (visitor) {
        if (page != 1) return PlatformError(kResultNotLoggedIn, "请登录后查看更多商品");
        return SimResponse::Json(context.catalog.ShelfPage(userId, 1));
    }
    if (request.QueryParam("__NS_sig3") != context.creds.shelfSignature) {
        return PlatformError(kResultSignatureRejected, "签名校验失败");
    }
    if (!SessionCookiesMatch(request, context.creds.miniProgramCookie)) {
        return PlatformError(kResultNotLoggedIn, "登录已失效，请重新登录");
    }
    return SimResponse::Json(context.catalog.ShelfPage(userId, static_cast<int>(page)));
}

bool IsDeviceId(std::string_view did) {
    if (did.size() != 20 || did.substr(0, 4) != "web_") return false;
    for (char c : did.substr(4)) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

SimResponse Detail(const PlatformContext& context, const SimRequest& request) {
    if (!IsDeviceId(request.Cookie("_did"))) return PlatformError(kResultNotLoggedIn, "设备信息缺失，请刷新页面重试");
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return PlatformError(kResultBadParameter, "请求参数格式错误");
    const auto token = body.find("shareToken");
    if (token == body.end() || !token->is_string() || token->get<std::string>() != context.creds.shareToken) {
        return PlatformError(kResultNotLoggedIn, "分享链接已失效");
    }
    const auto itemId = body.find("itemId");
    if (itemId == body.end() || !itemId->is_number_integer())
        return PlatformError(kResultBadParameter, "商品ID不能为空");
    const auto product = context.catalog.FindProduct(itemId->get<long long>());
    if (!product) return PlatformError(kResultNotFound, "商品不存在或已下架");
    const auto shop = context.catalog.FindShop(product->userId);

    static constexpr std::string_view kDelivery[] = {"48小时内发货", "24小时内发货", "72小时内发货", "付款后5天内发货"};
    using nlohmann::json;
    json comment = json::object();
    // The page shows either a review column or, on newer layouts, only the half-jump label.
    if (product->index % 2 == 0) {
        comment["commentColumn"] = product->commentCount;
    } else {
        comment["halfJumpIconName"] = "共" + std::to_string(product->commentCount) + "条商品评价";
    }
    const json answer = {{"result", 1},
                         {"data",
                          {{"itemInfo",
                            {{"itemId", product->itemId},
                             {"title", product->title},
                             {"salesInfoDesc", "已售" + ShortCountText(product->sold, "万") + "件"},
                             {"price", product->priceCents},
                             {"sellerId", std::stoll(product->userId)},
                             {"stock", product->stock}}},
                           {"commentInfo", comment},
                           {"expressInfo", {{"deliveryText", std::string(kDelivery[product->index % 4])}}},
                           {"shopInfo",
                            {{"soldAmountDesc", "总销量" + ShortCountText(shop->totalSold, "万")},
                             {"onlineNum", "在售商品" + std::to_string(shop->productCount)},
                             {"scoreNotShowDesc", "店铺开张不足90天"},
                             // Personal shops come without a type name; the app shows them as "个人店".
                             {"shopTitle",
                              {{"shopName", shop->shopName},
                               {"shopTypeName", shop->shopTypeName == "个人店" ? "" : shop->shopTypeName}}}}},
                           {"bottomTips", {{"content", product->stock == 0 ? "商品已售罄" : ""}}}}}};
    return SimResponse::Json(answer.dump());
}

}  // namespace

void RouteMiniProgram(SimServer& server, const PlatformContext& context) {
    server.Route(context.hosts.miniProgram, "GET", std::string(kShelfPath),
                 [&context](const SimRequest& request) { return Shelf(context, request); });
    server.Route(context.hosts.miniProgram, "POST", std::string(kDetailPath),
                 [&context](const SimRequest& request) { return Detail(context, request); });
}

}  // namespace corvanta::sim
