#include "net/WebRequest.h"

#include <curl/curl.h>

#include <array>
#include <chrono>
#include <memory>
#include <new>
#include <vector>

#include "net/CurlSession.h"
#include "net/HeaderBlock.h"
#include "net/MergeCookies.h"
#include "net/NetworkSettings.h"
#include "net/NormaliseHeaderNames.h"
#include "net/RequestFailure.h"
#include "net/TrustedRoots.h"
#include "platform/StopToken.h"
#include "platform/TextCodec.h"

namespace corvanta {
namespace {

constexpr std::array<const char*, 8> kMethodNames{"GET",     "POST",   "HEAD",  "PUT",
                                                  "OPTIONS", "DELETE", "TRACE", "CONNECT"};
enum Method { kGet = 0, kPost = 1, kHead = 2, kPut = 3 };

constexpr int kDefaultTimeoutSeconds = 15;
constexpr long kMaxRedirects = 10;

// libcurl keeps its own lists as C lists; this frees one however the request ends.
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

bool Append(Slist& list, const std::string& item) {
    curl_slist* grown = curl_slist_append(list.get(), item.c_str());
    if (!grown) return false;
    // The grown list begins with the old one: ownership moves over, nothing is freed.
    static_cast<void>(list.release());
    list.reset(grown);
    return true;
}

bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && FindNoCase(a, b) == 0; }

// Names must be HTTP tokens and values must not break the line: anything else would let a
// header smuggle further headers. Such lines are refused, as the platform refuses them.
bool IsSendable(std::string_view name, std::string_view value) {
    if (name.empty()) return false;
    for (char c : name) {
        if (!IsTokenChar(c)) return false;
    }
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// A header line in libcurl's form. "Name:" alone would remove the header, "Name;" sends it
// with an empty value.
std::string CurlHeader(std::string_view name, std::string_view value) {
    std::string line(name);
    if (value.empty()) {
        line += ';';
    } else {
        line += ": ";
        line += value;
    }
    return line;
}

struct Response {
    std::string body;
    std::string headers;  // lines of the response being read, each followed by CR LF
    // The size limit: libcurl stops an announced size itself, an unannounced one stops here.
    std::size_t maxBody = 0;
    bool tooLarge = false;
    // The stall limit: no byte sent or received for this long ends the request. Counted here
    // rather than with libcurl's average speed, which a body sent before a stalled answer
    // keeps above the limit for several seconds more.
    std::chrono::steady_clock::duration stallLimit{};
    std::chrono::steady_clock::time_point lastProgress{};
    curl_off_t lastBytes = -1;
    bool stalled = false;
    // Where a redirect answer points (libcurl resolves it against the request's URL); the
    // routine follows it itself, after checking where it leads.
    std::string location;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* response = static_cast<Response*>(user);
    const std::size_t bytes = size * count;
    if (bytes > response->maxBody - response->body.size()) {
        response->tooLarge = true;
        return 0;  // aborts the transfer
    }
    try {
        response->body.append(data, bytes);
        return bytes;
    } catch (...) {  // out of memory: abort the transfer, which then fails
        return 0;
    }
}

int OnProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
               curl_off_t uploaded) {
    static_cast<void>(downloadTotal);
    static_cast<void>(uploadTotal);
    auto* response = static_cast<Response*>(user);
    const auto now = std::chrono::steady_clock::now();
    const curl_off_t moved = downloaded + uploaded;
    if (moved != response->lastBytes) {
        response->lastBytes = moved;
        response->lastProgress = now;
        return 0;
    }
    if (now - response->lastProgress < response->stallLimit) return 0;
    response->stalled = true;
    return 1;  // aborts the transfer
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto* response = static_cast<Response*>(user);
    std::string_view line(data, size * count);
    try {
        // Each response (a redirect, an interim 100, a proxy's CONNECT answer) starts with its
        // status line; only the last response's headers are kept.
        if (line.substr(0, 5) == "HTTP/") {
            response->headers.clear();
            return size * count;
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (!line.empty()) {
            response->headers.append(line);
            response->headers += "\r\n";
        }
        return size * count;
    } catch (...) {
        return 0;
    }
}

#ifndef _WIN32
CURLcode OnSslContext(CURL*, void* sslContext, void* roots) {
    static_cast<const TrustedRoots*>(roots)->AddTo(sslContext);
    return CURLE_OK;
}
#endif

struct Exchange {
    std::string_view url;
    int method = kGet;
    std::string_view body;
    bool sendBody = false;
    const std::vector<HeaderLine>* headers = nullptr;
    const std::string* cookie = nullptr;  // the cookie text to send, or null
    bool noRedirect = false;
    int timeout = 0;
    std::string_view proxy;
    std::string_view proxyUser;
    std::string_view proxyPassword;
    int credentialTarget = 1;
    // The whole exchange, redirects included, ends at the deadline counted from here.
    std::chrono::steady_clock::time_point started{};
};

// Sends one request; the failure (None when an answer was read). The response is then empty.
RequestFailure Send(const Exchange& exchange, Response& response, int& status) {
    const std::shared_ptr<const ActiveNetworkSettings> active = ActiveSettings();
    const NetworkSettings& settings = active->settings;
    CurlSession* session = CurlSession::ForThisThread(active->generation);
    if (!session) return RequestFailure::Other;
    CURL* curl = session->Easy();

    const std::string url(exchange.url);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, FreshConnectionsRequired() ? 1L : 0L);
    // A stopped request must not wait for a slow name lookup: its resolver thread is left to
    // finish (and free itself) on its own.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
    // HTTP/2 would lower-case every header name on the wire, and the platform's header and
    // cookie rules are case-sensitive.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (active->extraRoots) {
#ifdef _WIN32
        // The system's roots and the bundle's in one; copied, since a pooled connection may
        // outlive these settings.
        const std::string& roots = active->extraRoots->Blob();
        curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
#else
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, active->extraRoots.get());
        // The shared cached store would otherwise carry the added roots to every handle.
        curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
#endif
    }

    // Resolve entries become permanent entries of the session's address cache, so they are
    // handed over once per session (a change of settings makes a new session); connect-to
    // entries belong to each transfer.
    const bool freshSession = session->Fresh();
    Slist resolve, connectTo;
    for (const std::string& entry : settings.resolveOverrides) {
        const bool connect = ClassifyOverride(entry) == OverrideKind::ConnectTo;
        if (!connect && !freshSession) continue;
        if (!Append(connect ? connectTo : resolve, entry)) return RequestFailure::Other;
    }
    if (resolve) curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve.get());
    if (connectTo) curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo.get());

    if (exchange.timeout != -1) {
        const long seconds = exchange.timeout > 0 ? exchange.timeout : kDefaultTimeoutSeconds;
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, seconds * 1000);
        // A request, whatever its method, on which no byte moves for that long fails.
        response.stallLimit = std::chrono::seconds(seconds);
        response.lastProgress = std::chrono::steady_clock::now();
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &response);
    }
    // The stall limit alone would let a server trickling a byte now and then hold a request
    // for ever; the deadline bounds the whole exchange, redirects included.
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - exchange.started);
    const long long left = settings.requestDeadlineMs - spent.count();
    if (left <= 0) return RequestFailure::TimedOut;
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
    response.maxBody = static_cast<std::size_t>(settings.maxResponseBytes);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxResponseBytes));

    // The request's own proxy, else the deployment's; "" also keeps libcurl from taking one
    // from the environment.
    const bool ownProxy = !exchange.proxy.empty();
    const std::string proxy(ownProxy ? exchange.proxy : std::string_view(settings.proxy));
    const std::string proxyUser(ownProxy ? exchange.proxyUser : std::string_view(settings.proxyUser));
    const std::string proxyPassword(ownProxy ? exchange.proxyPassword : std::string_view(settings.proxyPassword));
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    if (!proxy.empty() && !proxyUser.empty()) {
        const int target = ownProxy ? exchange.credentialTarget : 1;
        if (target == 1) {
            // Basic credentials for the proxy only: they go in the proxy's request (CONNECT
            // for https), never to the server behind it.
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
        } else if (target == 0) {
            // For the server, and only when it asks for them.
            curl_easy_setopt(curl, CURLOPT_USERNAME, proxyUser.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, proxyPassword.c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
        }
    }

    // The method and the body.
    const std::string method = kMethodNames[static_cast<std::size_t>(exchange.method)];
    if (exchange.method == kHead) {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (exchange.method == kGet && !exchange.sendBody) {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        if (exchange.method != kPost) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (exchange.sendBody) {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, exchange.body.data());
        }
    }

    // The headers, in the block's order, then the cookie. libcurl's own Accept, Content-Type
    // and Expect are switched off where the block does not name them.
    Slist headers;
    bool namesAccept = false;
    bool namesContentType = false;
    for (const HeaderLine& header : *exchange.headers) {
        if (!IsSendable(header.name, header.value)) continue;
        namesAccept = namesAccept || SameText(header.name, "Accept");
        namesContentType = namesContentType || SameText(header.name, "Content-Type");
        // What goes on the wire is the body's real length, whatever the block says.
        const std::string value = SameText(header.name, "Content-Length")
                                      ? std::to_string(exchange.sendBody ? exchange.body.size() : 0)
                                      : header.value;
        if (!Append(headers, CurlHeader(header.name, value))) return RequestFailure::Other;
    }
    if (exchange.cookie && !TrimBlanks(*exchange.cookie).empty() && IsSendable("Cookie", *exchange.cookie)) {
        if (!Append(headers, "Cookie: " + *exchange.cookie)) return RequestFailure::Other;
    }
    if (!(namesAccept || Append(headers, "Accept:")) || !(namesContentType || Append(headers, "Content-Type:")) ||
        !Append(headers, "Expect:")) {
        return RequestFailure::Other;
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode result = session->Perform(CurrentStopToken());
    long code = 0;
    long osErrno = 0;
    long verifyResult = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
    curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
    const char* location = nullptr;
    if (result == CURLE_OK && curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
        response.location = location;
    }
    // The easy handle holds pointers into this frame's lists; a reset drops them now.
    session->Easy();
    if (result != CURLE_OK) {
        RequestFailure failure = ClassifyTransportFailure(result, osErrno, verifyResult, errorText);
        if (response.tooLarge) failure = RequestFailure::TooLarge;
        if (response.stalled) failure = RequestFailure::TimedOut;
        response = Response{};
        status = 0;
        return failure;
    }
    status = static_cast<int>(code);
    return RequestFailure::None;
}

// The scheme, host and port of a URL, as libcurl reads them; empty parts when it cannot.
struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
};

Origin OriginOf(const std::string& url) {
    Origin origin;
    CURLU* parsed = curl_url();
    if (!parsed) return origin;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        const auto part = [parsed](CURLUPart which, unsigned flags, std::string& into) {
            char* text = nullptr;
            if (curl_url_get(parsed, which, &text, flags) == CURLUE_OK && text) into = text;
            curl_free(text);
        };
        part(CURLUPART_SCHEME, 0, origin.scheme);
        part(CURLUPART_HOST, 0, origin.host);
        part(CURLUPART_PORT, CURLU_DEFAULT_PORT, origin.port);
    }
    curl_url_cleanup(parsed);
    return origin;
}

// Headers that say nothing about who is asking. Any other line of a block (a CSRF token, a
// session, a signature) counts as a credential.
bool IsPlainHeader(std::string_view name) {
    constexpr std::array<std::string_view, 13> kPlain{
        "Accept",        "Accept-Language", "Accept-Encoding", "User-Agent", "Referer",
        "Content-Type",  "Content-Length",  "Connection",      "Host",       "Origin",
        "Cache-Control", "Pragma",          "X-Requested-With"};
    for (std::string_view plain : kPlain) {
        if (SameText(name, plain)) return true;
    }
    return false;
}

// A request that carries cookies (the store session, the selection-pool token, the platform's
// device cookies) or a credential header.
bool CarriesCredentials(const Exchange& exchange) {
    if (exchange.cookie && !TrimBlanks(*exchange.cookie).empty()) return true;
    if (!exchange.proxy.empty() && !exchange.proxyUser.empty() && exchange.credentialTarget == 0) return true;
    for (const HeaderLine& header : *exchange.headers) {
        if (!IsPlainHeader(header.name)) return true;
    }
    return false;
}

// Sends the request and follows its redirects. A request with credentials follows a redirect
// only to its own host and port over https: libcurl would drop a custom Cookie line on the way
// to another host but send every other header (a CSRF token, say) there, and a request body
// in clear text to an http address.
RequestFailure SendFollowing(Exchange& exchange, Response& response, int& status) {
    const bool guarded = CarriesCredentials(exchange);
    const Origin first = guarded ? OriginOf(std::string(exchange.url)) : Origin{};
    std::string next;
    for (long redirects = 0;; ++redirects) {
        response = Response{};
        const RequestFailure failure = Send(exchange, response, status);
        if (failure != RequestFailure::None || exchange.noRedirect || response.location.empty()) return failure;
        if (redirects == kMaxRedirects) {
            response = Response{};
            status = 0;
            return RequestFailure::TooManyRedirects;
        }
        next = std::move(response.location);
        if (guarded) {
            const Origin to = OriginOf(next);
            if (to.scheme != "https" || first.host.empty() || !SameText(to.host, first.host) || to.port != first.port) {
                SetRedirectedHost(to.host.empty() ? next : to.host);
                response = Response{};
                status = 0;
                return RequestFailure::RedirectedAway;
            }
        }
        // The request is repeated as it was, method and body included: turning a POST into a
        // GET would keep the block's Content-Length with no body, and the peer would wait.
        exchange.url = next;
    }
}

// Body bytes up to the first zero byte as UTF-8 text.
std::string BodyText(std::string bytes, bool decodeUtf8) {
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
    if (!decodeUtf8) return Gb18030ToUtf8(bytes);
    if (IsValidUtf8(bytes)) return bytes;
    return ToValidUtf8(bytes);  // broken sequences become U+FFFD
}

}  // namespace

std::string WebRequest(std::string_view url, int method, std::string_view body, std::string* cookie,
                       std::string* receivedCookies, std::string_view headerBlock, std::string* responseHeaders,
                       int* status, bool noRedirect, std::string_view byteBody, std::string_view proxy, int timeout,
                       std::string_view proxyUser, std::string_view proxyPassword, int credentialTarget,
                       bool mergeCookies, bool completeHeaders, bool headerCase) {
    try {
        if (method < 0 || method >= static_cast<int>(kMethodNames.size())) method = kGet;

        std::string block(headerBlock);
        if (completeHeaders) block = CompleteHeaderBlock(block, url, method == kPost);
        if (headerCase) block = NormaliseHeaderNames(block);
        const std::vector<HeaderLine> headers = SplitHeaderBlock(block);

        if (cookie && !cookie->empty()) RemoveCookieLabels(*cookie);

        Exchange exchange;
        exchange.url = url;
        exchange.method = method;
        exchange.body = byteBody.empty() ? body : byteBody;
        exchange.sendBody = !exchange.body.empty() || method == kPost || method == kPut;
        exchange.headers = &headers;
        exchange.cookie = cookie;
        exchange.noRedirect = noRedirect;
        exchange.timeout = timeout;
        exchange.proxy = proxy;
        exchange.proxyUser = proxyUser;
        exchange.proxyPassword = proxyPassword;
        exchange.credentialTarget = credentialTarget;
        exchange.started = std::chrono::steady_clock::now();

        Response response;
        int code = 0;
        SetLastRequestFailure(SendFollowing(exchange, response, code));

        if (responseHeaders) *responseHeaders = response.headers;
        if (status) *status = code;
        std::string received = CollectSetCookies(response.headers);
        if (mergeCookies && cookie) received = MergeCookies(cookie, received);
        if (receivedCookies) *receivedCookies = std::move(received);
        return std::move(response.body);
    } catch (...) {
        // Only allocation can throw here; a request never fails loudly.
        SetLastRequestFailure(RequestFailure::Other);
        if (responseHeaders) responseHeaders->clear();
        if (status) *status = 0;
        return {};
    }
}

std::string WebGet(std::string_view url, bool decodeUtf8, std::string* cookie, std::string* receivedCookies,
                   std::string_view headerBlock, std::string* responseHeaders, int* status, bool noRedirect,
                   int timeout, bool mergeCookies, bool completeHeaders, bool headerCase) {
    return BodyText(
        WebRequest(url, kGet, /*body=*/{}, cookie, receivedCookies, headerBlock, responseHeaders, status, noRedirect,
                   /*byteBody=*/{}, /*proxy=*/{}, timeout, /*proxyUser=*/{}, /*proxyPassword=*/{},
                   /*credentialTarget=*/1, mergeCookies, completeHeaders, headerCase),
        decodeUtf8);
}

std::string WebPost(std::string_view url, std::string_view body, bool decodeUtf8, std::string* cookie,
                    std::string_view headerBlock, std::string* receivedCookies, std::string* responseHeaders,
                    int* status, bool noRedirect, std::string_view byteBody, bool mergeCookies, bool completeHeaders,
                    bool headerCase) {
    return BodyText(WebRequest(url, kPost, body, cookie, receivedCookies, headerBlock, responseHeaders, status,
                               noRedirect, byteBody, /*proxy=*/{}, kDefaultTimeoutSeconds, /*proxyUser=*/{},
                               /*proxyPassword=*/{}, /*credentialTarget=*/1, mergeCookies, completeHeaders, headerCase),
                    decodeUtf8);
}

}  // namespace corvanta
