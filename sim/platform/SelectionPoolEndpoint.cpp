// The distribution selection pool's search, authorised by the pasted account token.
#include "sim/platform/PlatformContext.h"
#include "sim/server/TextTools.h"

namespace corvanta::sim {
namespace {

constexpr std::string_view kPoolPath = "/distribute/wireless/selection/home/queryItemList";

std::string CookieOf(std::string_view cookieText, std::string_view name) {
    return PairValue(cookieText, ';', name, false);
}

// The checks run in a fixed order: login cookies, expiry, then form values. Wrong cookies
// therefore get the not-logged-in answer even when the form is bad too.
SimResponse QueryItemList(const PlatformContext& context, const SimRequest& request) {
    const std::string& token = context.creds.poolToken;
    const std::string expectedUser = CookieOf(token, "userId");
    const std::string expectedToken = CookieOf(token, "token");
    if (request.Cookie("token") != expectedToken || request.Cookie("userId") != expectedUser) {
        return PlatformError(kResultNotLoggedIn, "请先登录");
    }
    // Read on every request, so Simulator::ExpirePoolToken takes effect while the server runs.
    // Cookies that still match then get this separate message.
    if (context.poolTokenExpired.load()) return PlatformError(kResultNotLoggedIn, "登录已过期，请重新登录");

    PoolQuery query;
    long long orderType = 0;
    const std::string order = request.FormParam("orderType");
    if (request.FormParam("channelId") != "99" || !ParseWhole(request.FormParam("pcursor"), query.cursor) ||
        (!order.empty() && !ParseWhole(order, orderType))) {
        return PlatformError(kResultBadParameter, "参数错误");
    }
    // Orders 4 and 6 are kept, and another whole number becomes 0 instead of an error: 5 gives 0.
    // Text that does not parse was already refused above.
    query.orderType = static_cast<int>(orderType == 6 || orderType == 4 ? orderType : 0);
    // An empty or missing bound leaves that side open, like 0.
    for (auto [name, target] : {std::pair{"priceStart", &query.priceStart}, std::pair{"priceEnd", &query.priceEnd},
                                std::pair{"rateStart", &query.rateStart}, std::pair{"rateEnd", &query.rateEnd}}) {
        const std::string value = request.FormParam(name);
        if (!value.empty() && !ParseWhole(value, *target)) return PlatformError(kResultBadParameter, "参数错误");
    }
    query.keyword = request.FormParam("keyWord");
    return SimResponse::Json(context.catalog.PoolPage(query));
}

}  // namespace

// The handler captures the context by reference, so the context must outlive the server that holds
// the route. Simulator::Impl ensures this by declaring the context before the server.
void RouteSelectionPool(SimServer& server, const PlatformContext& context) {
    server.Route(context.hosts.app, "POST", std::string(kPoolPath),
                 [&context](const SimRequest& request) { return QueryItemList(context, request); });
}

}  // namespace corvanta::sim
