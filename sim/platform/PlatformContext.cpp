/*
 * Derives the simulator's credentials and short links from a seed and gives the endpoint handlers
 * small helpers for error answers, ports and numbers. Each generator mixes the seed with its own
 * constant and then takes draws in sequence, so a value depends on how many draws came before it.
 * Handlers later compare requests with these stored values.
 */
#include "sim/platform/PlatformContext.h"

#include <charconv>

#include "sim/platform/JsonText.h"
#include "sim/platform/SimRandom.h"

namespace corvanta::sim {
namespace {

constexpr std::string_view kLowerHex = "0123456789abcdef";
constexpr std::string_view kAlnum = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kTokenChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";

std::string Chars(Draw& draw, std::string_view alphabet, int count) {
    std::string out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out += alphabet[draw.Below(alphabet.size())];
    return out;
}

}  // namespace

// Members are initialised in the order the struct declares them, so catalog must stay declared
// ahead of shortLinks, which reads it.
PlatformContext::PlatformContext(HostNames names, std::uint64_t seed, int shopCount)
    : hosts(std::move(names)),
      creds(MakeCredentials(seed)),
      catalog(seed, shopCount),
      shortLinks(MakeShortLinks(catalog, seed)) {}

SimResponse PlatformError(int result, std::string_view message) {
    std::string body = R"({"result":)" + std::to_string(result) + R"(,"error_msg":)";
    AppendJsonString(body, message);
    body += '}';
    return SimResponse::Json(std::move(body));
}

Credentials MakeCredentials(std::uint64_t seed) {
    Draw draw(Mix(seed, 0xc0ffee));
    // The mini-program session: names, order and value forms as the WeChat mini-program sends
    // them. The service identifier is the platform's; everything after it is the session.
    const std::string sid = "kuaishou.wechat.app";
    // A vector keeps the cookies in this order, and the braced list is evaluated left to right.
    // Adding, removing or resizing a drawn value changes every later one, including the signature
    // and the merchant login.
    const std::vector<std::pair<std::string, std::string>> cookies = {
        {"sid", sid},
        {"appId", "ks_wechat_small_app_2"},
        {"clientid", "13"},
        {"client_key", Chars(draw, kLowerHex, 8)},
        {"kpn", "WECHAT_SMALL_APP"},
        {"kpf", "OUTSIDE_IOS_H5"},
        {"mod", "iPhone(8%20Plus%20(GSM+CDMA)<iPhone10%2C2>)"},
        {"sys", "iOS%2016.5.1"},
        {"wechatVersion", "8.0.42"},
        {"language", "zh_CN"},
        {"brand", "iPhone"},
        {"smallAppVersion", "v3.165.0"},
        {"did", "wxo_" + Chars(draw, kLowerHex, 36)},
        {"nickName", "WITHOUT_PERMISSION"},
        {"session_key", Chars(draw, kLowerHex, 216)},
        {"unionid", "V2:" + Chars(draw, kLowerHex, 216)},
        {"eUserStableOpenId", Chars(draw, kLowerHex, 216)},
        {"openId", Chars(draw, kAlnum, 28)},
        {"eOpenUserId", Chars(draw, kLowerHex, 248)},
        {sid + "_st", Chars(draw, kTokenChars, 348)},
        {"passToken", Chars(draw, kTokenChars, 302)},
        {"userId", std::to_string(10 + draw.Below(90))},
    };
    Credentials creds;
    // SessionCookiesMatch drops everything through the first space, then splits at "; ", so the
    // label needs its one space and no value may contain that separator.
    creds.miniProgramCookie = "Cookie: ";
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        if (i != 0) creds.miniProgramCookie += "; ";
        creds.miniProgramCookie += cookies[i].first + "=" + cookies[i].second;
    }
    creds.shelfSignature = Chars(draw, kLowerHex, 56);
    creds.shareToken = "Rb7KmN2qWc5TfYe";
    creds.poolToken =
        "kuaishou.sid=kuaishou.server.web; userId=" + std::to_string(1'500'000'000 + draw.Below(900'000'000)) +
        "; token=" + Chars(draw, kLowerHex, 64);
    // The sum runs from 3000000000 to 9999999998, always ten digits, so the user name has eleven.
    creds.merchantUser = "1" + std::to_string(3'000'000'000ULL + draw.Below(6'999'999'999ULL));
    creds.merchantPassword = Chars(draw, kAlnum, 16);
    return creds;
}

std::vector<ShortLinkInfo> MakeShortLinks(const Catalog& catalog, std::uint64_t seed) {
    std::vector<ShortLinkInfo> links;
    Draw draw(Mix(seed, 0x5a4e));
    const std::size_t count = std::min<std::size_t>(catalog.Shops().size(), 50);
    for (std::size_t i = 0; i < count; ++i) {
        ShortLinkInfo link;
        // The app's short codes: 8 letters and digits, unique among themselves.
        link.code = Chars(draw, kAlnum, 8);
        link.userId = catalog.Shops()[i].userId;
        // Links 0, 3, 6 and so on get the flag: 17 of a full 50.
        link.idIsLastKey = i % 3 == 0;
        links.push_back(std::move(link));
    }
    return links;
}

std::string PortSuffix(const SimRequest& request) {
    const std::string host = request.HeaderValue("Host");
    const std::size_t colon = host.rfind(':');
    // A ']' after the last colon means the colon belongs to a bare IPv6 address: "[::1]" gives no
    // port, "[::1]:8080" gives ":8080".
    if (colon == std::string::npos || host.find(']', colon) != std::string::npos) return {};
    long long port = 0;
    if (!ParseWhole(std::string_view(host).substr(colon + 1), port) || port < 1 || port > 65535) return {};
    return ":" + std::to_string(port);
}

bool ParseWhole(std::string_view text, long long& value) {
    // from_chars would accept a minus sign; Shelf checks only an upper bound on the page and
    // relies on this refusal.
    if (text.empty() || text.front() == '-' || text.front() == '+') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12a" stops early and fails although value is already 12, while overflow leaves value
    // untouched, so use value only after true.
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace corvanta::sim
