#include "store/ConsoleRequests.h"

#include "json/JsonTextWriter.h"
#include "net/EncodeUriText.h"
#include "net/MergeCookies.h"
#include "net/WebRequest.h"
#include "store/StoreSession.h"

namespace corvanta {

namespace {

constexpr std::string_view kConsoleAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/101.0.4951.67 "
    "Safari/537.36";

std::string Https(std::string_view host, std::string_view path) {
    std::string url = "https://";
    url.append(host).append(path);
    return url;
}

// The block the console's own pages send to the flash-sale endpoints. The Content-Length
// lines are the console's fixed numbers; the request routine sends the body's real length.
std::string FlashSaleHeaders(const StoreConfig& config, std::string_view cookie, std::string_view contentLength,
                             std::string_view refererPath) {
    std::string block = "Accept: */*\r\nConnection: Keep-Alive\r\n";
    if (contentLength.empty()) {
        // The creation block has an empty line here; the request routine skips it.
        block += "Content-Type: application/json;charset=UTF-8\r\n\r\n";
    } else {
        block.append("Content-Length: ").append(contentLength).append("\r\n");
        block += "Content-Type: application/json;charset=UTF-8\r\n";
    }
    block.append("Host: ").append(config.merchantHost).append("\r\n");
    // An empty token still sends its line, empty after the blank.
    block.append("KS-CSRF-Token: ").append(CsrfToken(cookie)).append("\r\n");
    block.append("Referer: ").append(Https(config.merchantHost, refererPath)).append("\r\n");
    block.append("User-Agent: ").append(kConsoleAgent);
    return block;
}

// Outside text in a URL stays data: the platform's numeric IDs pass unchanged, anything else
// cannot add parameters or change the path.
std::string UrlValue(std::string_view value) { return EncodeUriText(value, 1); }

}  // namespace

std::string ProductFilterBody(long long offset) {
    return R"({"productSearchParam":"{\"itemId\":0,\"title\":\"\",\"skuNick\":\"\",\"categoryId\":0,)"
           R"(\"productStatus\":1,\"maxPrice\":0,\"minPrice\":0,\"limit\":50,\"offset\":)" +
           std::to_string(offset) +
           R"(,\"sortType\":1,\"offlineQueryType\":1,\"searchType\":1,\"duplicationStatus\":-1}","sortKey":0})";
}

std::string FlashSaleManageBody(long long offset) {
    return R"({"data":{"itemChannelType":"","seckillStatus":1,"offset":)" + std::to_string(offset) + R"(,"limit":20}})";
}

std::string FlashSaleCreateBody(std::string_view itemId, std::string_view title, long long stock,
                                const std::vector<FlashSaleSku>& skus) {
    // Written out in one pass instead of filling placeholders one after the other, so that a
    // title holding a placeholder's text is not filled in a second time.
    std::string quotedTitle;
    AppendJsonString(quotedTitle, title);
    const std::string stockText = std::to_string(stock);
    std::string body = R"({"data":{"effectTimeType":1,"seckillTime":86400000,"seckillItemList":[{"itemId":)";
    body.append(itemId).append(R"(,"itemTitle":)").append(quotedTitle);
    body.append(R"(,"itemChannelId":null,"uniqueKey":")").append(itemId);
    body.append(R"(","itemGoodsType":0,"originalStock":)").append(stockText);
    body.append(R"(,"purchasePerLimit":)").append(stockText).append(R"(,"seckillSkuVos":[)");
    for (std::size_t i = 0; i < skus.size(); ++i) {
        if (i > 0) body += ',';
        body.append(R"({"skuId":)").append(skus[i].skuId);
        body.append(R"(,"marketingPrice":)").append(std::to_string(skus[i].price)).append("}");
    }
    body += R"(]}],"itemChannelType":""}})";
    return body;
}

std::string ProductFilterRequest(const StoreConfig& config, const StoreSession& session, long long offset,
                                 int& status) {
    const std::string& host = config.merchantHost;
    const std::string headers =
        "Accept: */*\r\nAccept-Language: zh-cn\r\nCache-Control: no-cache\r\n"
        "Content-Length: 259\r\nContent-Type: application/json\r\nHost: " +
        host + "\r\nOrigin: " + Https(host, "") + "\r\nReferer: " + Https(host, "/zone/goods/list") +
        "\r\nUser-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like "
        "Gecko) Chrome/50.0.2661.87 Safari/537.36";
    std::string cookie = session.Cookie();
    return WebPost(Https(host, "/rest/pc/product/reuse/item/filter"), ProductFilterBody(offset),
                   /*decodeUtf8=*/true, &cookie, headers, /*receivedCookies=*/nullptr, /*responseHeaders=*/nullptr,
                   &status, /*noRedirect=*/true, /*byteBody=*/{},
                   /*mergeCookies=*/false, /*completeHeaders=*/false, /*headerCase=*/false);
}

std::string ProductDetailRequest(const StoreConfig& config, const StoreSession& session, std::string_view itemId,
                                 int& status) {
    const std::string& host = config.appHost;
    const std::string headers =
        "Accept: application/json, text/plain, */*\r\nAccept-Language: zh-CN,zh;q=0.9,en;q=0.8,und;q=0.7\r\n"
        "Connection: Keep-Alive\r\nHost: " +
        host + "\r\nKpf: PC_WEB\r\nReferer: " + Https(host, "/merchant/shop/detail?id=15442775746719") +
        "\r\nSec-Ch-Ua-Mobile: ?0\r\nSec-Fetch-Dest: empty\r\nSec-Fetch-Mode: cors\r\nSec-Fetch-Site: same-origin\r\n"
        "Trace-Id: 1.66858969827253.522397742837.1671615472599.4\r\n"
        "User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko)";
    const std::string url =
        Https(host, "/rest/pc/product/reuse/duplication/get?itemId=") + UrlValue(itemId) + "&purpose=detail";
    std::string cookie = session.Cookie();
    return WebGet(url, /*decodeUtf8=*/true, &cookie, /*receivedCookies=*/nullptr, headers,
                  /*responseHeaders=*/nullptr, &status, /*noRedirect=*/false,
                  /*timeout=*/0, /*mergeCookies=*/false, /*completeHeaders=*/false, /*headerCase=*/false);
}

std::string FlashSaleCreateRequest(const StoreConfig& config, const StoreSession& session, std::string_view body,
                                   int& status) {
    constexpr std::string_view kPath = "/rest/app/tts/marketing/seckill/create";
    std::string cookie = session.Cookie();
    const std::string headers = FlashSaleHeaders(config, cookie, {}, kPath);
    return WebPost(Https(config.merchantHost, kPath), body, /*decodeUtf8=*/true, &cookie, headers,
                   /*receivedCookies=*/nullptr, /*responseHeaders=*/nullptr, &status, /*noRedirect=*/false,
                   /*byteBody=*/{}, /*mergeCookies=*/false, /*completeHeaders=*/true,
                   /*headerCase=*/false);
}

std::string FlashSaleManageRequest(const StoreConfig& config, const StoreSession& session, long long offset,
                                   int& status) {
    constexpr std::string_view kPath = "/rest/app/tts/marketing/seckill/manage";
    std::string cookie = session.Cookie();
    const std::string headers = FlashSaleHeaders(config, cookie, "73", kPath);
    return WebPost(Https(config.merchantHost, kPath), FlashSaleManageBody(offset), /*decodeUtf8=*/true, &cookie,
                   headers, /*receivedCookies=*/nullptr, /*responseHeaders=*/nullptr, &status,
                   /*noRedirect=*/false, /*byteBody=*/{}, /*mergeCookies=*/false,
                   /*completeHeaders=*/true, /*headerCase=*/false);
}

std::string FlashSaleCancelRequest(const StoreConfig& config, const StoreSession& session, std::string_view mrId,
                                   int& status) {
    std::string cookie = session.Cookie();
    // The console's own page names one fixed sale in the Referer, whichever is cancelled.
    const std::string headers =
        FlashSaleHeaders(config, cookie, "74", "/rest/app/tts/marketing/seckill/cancel?id=1366823159999");
    // The body is a management query the console ignores here; the ID travels in the URL.
    return WebPost(Https(config.merchantHost, "/rest/app/tts/marketing/seckill/cancel?id=") + UrlValue(mrId),
                   FlashSaleManageBody(1280), /*decodeUtf8=*/true, &cookie, headers, /*receivedCookies=*/nullptr,
                   /*responseHeaders=*/nullptr, &status, /*noRedirect=*/false, /*byteBody=*/{},
                   /*mergeCookies=*/false, /*completeHeaders=*/false,
                   /*headerCase=*/false);
}

void CsrfRefreshRequest(const StoreConfig& config, std::string& cookie) {
    WebPost(Https(config.merchantHost, "/zt/gateway/csrf/token/refresh"), /*body=*/{}, /*decodeUtf8=*/false, &cookie,
            /*headerBlock=*/{}, /*receivedCookies=*/nullptr, /*responseHeaders=*/nullptr, /*status=*/nullptr,
            /*noRedirect=*/false, /*byteBody=*/{}, /*mergeCookies=*/true, /*completeHeaders=*/false,
            /*headerCase=*/false);
    // A refresh that got no answer still leaves the text in its merged form.
    MergeCookies(&cookie, {});
}

}  // namespace corvanta
