// The request routine against the simulator's HTTPS server, asserted on what the server saw.
// Under Wine the server, its log and faults and the proxy are those of a Linux program
// (RequestTestServer.h).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "net/NetworkSettings.h"
#include "net/PageFetch.h"
#include "net/RequestFailure.h"
#include "net/WebRequest.h"
#include "platform/StopToken.h"
#include "tests/net/RequestTestServer.h"

namespace corvanta {
namespace {

using sim::SimRequest;
using Clock = std::chrono::steady_clock;

constexpr const char* kHost = test::kRequestHost;

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class WebRequestTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        server_ = test::StartRequestTestServer(&error);
        ASSERT_NE(server_, nullptr) << error;
    }
    static void TearDownTestSuite() {
        SetNetworkSettings({});
        server_.reset();
    }

    void SetUp() override {
        ASSERT_NE(server_, nullptr);
        std::string error;
        ASSERT_TRUE(SetNetworkSettings(server_->Trusting(), &error)) << error;
        server_->ClearRequests();
        server_->ClearFaults();
    }
    void TearDown() override { SetNetworkSettings({}); }

    static std::string Url(const std::string& path, const char* host = kHost) {
        return std::string("https://") + host + ":" + std::to_string(server_->Port()) + path;
    }

    // The one request the server saw since the last clear.
    static SimRequest OnlyRequest() {
        const std::vector<SimRequest> requests = server_->Requests();
        EXPECT_EQ(requests.size(), 1U);
        return requests.empty() ? SimRequest{} : requests.front();
    }

    static std::vector<std::string> HeaderNames(const SimRequest& request) {
        std::vector<std::string> names;
        for (const sim::Header& header : request.headers) names.push_back(header.name);
        return names;
    }

    static inline std::unique_ptr<test::RequestTestServer> server_;
};

TEST_F(WebRequestTest, SendsTheBlockInOrderThenTheCookieAndNothingInvented) {
    std::string cookie = "Cookie: a=1";
    int status = 0;
    std::string headers;
    const std::string body =
        WebRequest(Url("/echo"), /*method=*/0, /*body=*/{}, &cookie, /*receivedCookies=*/nullptr,
                   "x-csrf-token: abc\r\nConnection: keep-alive\r\nConnection: Keep-Alive\r\nno colon\r\n"
                   "\r\nKS-CSRF-Token: \r\nBad Name: x\r\nX-Split: a\nX-Smuggled: b",
                   &headers, &status, /*noRedirect=*/false, /*byteBody=*/{}, /*proxy=*/{}, /*timeout=*/0,
                   /*proxyUser=*/{}, /*proxyPassword=*/{}, /*credentialTarget=*/1, /*mergeCookies=*/false,
                   /*completeHeaders=*/false, /*headerCase=*/true);
    EXPECT_EQ(body, "{\"ok\":1}");
    EXPECT_EQ(status, 200);
    EXPECT_NE(headers.find("Content-Type: application/json;charset=UTF-8\r\n"), std::string::npos);
    EXPECT_EQ(headers.find("HTTP/"), std::string::npos);
    EXPECT_EQ(cookie, " a=1");  // the label is gone from the caller's variable

    const SimRequest request = OnlyRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(HeaderNames(request),
              (std::vector<std::string>{"Host", "X-Csrf-Token", "Connection", "KS-CSRF-Token", "Cookie"}));
    EXPECT_EQ(request.HeaderValue("Connection"), "Keep-Alive");
    EXPECT_EQ(request.HeaderValue("KS-CSRF-Token"), "");
    EXPECT_EQ(request.HeaderValue("Cookie"), "a=1");

    // Nothing of that request carries over to the next one on this thread.
    server_->ClearRequests();
    WebGet(Url("/echo"));
    EXPECT_EQ(HeaderNames(OnlyRequest()), (std::vector<std::string>{"Host"}));
}

TEST_F(WebRequestTest, CompletesStandardHeadersAndSendsTheRealContentLength) {
    const std::string url = Url("/echo");
    WebRequest(url, /*method=*/1, "k=v", /*cookie=*/nullptr, /*receivedCookies=*/nullptr, /*headerBlock=*/{},
               /*responseHeaders=*/nullptr, /*status=*/nullptr);
    SimRequest request = OnlyRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.HeaderValue("Accept"), "*/*");
    EXPECT_EQ(request.HeaderValue("Referer"), url);
    EXPECT_EQ(request.HeaderValue("Accept-Language"), "zh-cn");
    EXPECT_EQ(request.HeaderValue("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
    EXPECT_EQ(request.HeaderValue("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(request.HeaderValues("Expect").empty());
    EXPECT_EQ(request.body, "k=v");

    // A lower-case user-agent line counts; a wrong Content-Length keeps its place with the real
    // length; the UTF-8 text goes out as it is.
    server_->ClearRequests();
    const std::string text = "{\"name\":\"\xE4\xB8\xAD\xE6\x96\x87\"}";
    WebPost(url, text, /*decodeUtf8=*/true, /*cookie=*/nullptr,
            "user-agent: mine\r\nContent-Length: 999\r\ncontent-type: application/json;charset=UTF-8",
            /*receivedCookies=*/nullptr, /*responseHeaders=*/nullptr,
            /*status=*/nullptr, /*noRedirect=*/false, /*byteBody=*/{}, /*mergeCookies=*/false, /*completeHeaders=*/true,
            /*headerCase=*/false);
    request = OnlyRequest();
    EXPECT_EQ(request.HeaderValues("User-Agent"), (std::vector<std::string>{"mine"}));
    EXPECT_EQ(request.HeaderValues("Content-Length"), (std::vector<std::string>{std::to_string(text.size())}));
    EXPECT_EQ(HeaderNames(request)[2], "Content-Length");
    EXPECT_EQ(request.HeaderValues("Content-Type"), (std::vector<std::string>{"application/json;charset=UTF-8"}));
    EXPECT_EQ(request.body, text);

    // A byte body wins over the text body.
    server_->ClearRequests();
    const std::string bytes("\x01\x00\xFF", 3);
    WebPost(url, "ignored", /*decodeUtf8=*/false, /*cookie=*/nullptr, /*headerBlock=*/{}, /*receivedCookies=*/nullptr,
            /*responseHeaders=*/nullptr, /*status=*/nullptr, /*noRedirect=*/false, bytes);
    EXPECT_EQ(OnlyRequest().body, bytes);
}

TEST_F(WebRequestTest, MethodNumbersMapToNamesAndUnknownOnesToGet) {
    const std::pair<int, const char*> cases[] = {
        {0, "GET"}, {1, "POST"}, {2, "HEAD"}, {3, "PUT"}, {4, "OPTIONS"}, {5, "DELETE"}, {9, "GET"}, {-1, "GET"},
    };
    for (const auto& [method, name] : cases) {
        server_->ClearRequests();
        int status = 0;
        WebRequest(Url("/echo"), method, /*body=*/{}, /*cookie=*/nullptr, /*receivedCookies=*/nullptr,
                   /*headerBlock=*/{}, /*responseHeaders=*/nullptr, &status);
        EXPECT_EQ(status, 200) << method;
        EXPECT_EQ(OnlyRequest().method, name) << method;
    }
}

TEST_F(WebRequestTest, CollectsSetCookiesAndMergesThemIntoTheCallersText) {
    std::string received;
    WebGet(Url("/cookies"), /*decodeUtf8=*/true, /*cookie=*/nullptr, &received);
    EXPECT_EQ(received, "a=1; b=2");

    std::string cookie = "b=0; d=4; ";
    received.clear();
    WebGet(Url("/cookies"), /*decodeUtf8=*/true, &cookie, &received, /*headerBlock=*/{}, /*responseHeaders=*/nullptr,
           /*status=*/nullptr, /*noRedirect=*/false, /*timeout=*/0, /*mergeCookies=*/true);
    EXPECT_EQ(cookie, "a=1; b=2; d=4");
    EXPECT_EQ(received, cookie);

    // Without merging the variable keeps its text.
    cookie = "b=0";
    WebGet(Url("/cookies"), /*decodeUtf8=*/true, &cookie, &received);
    EXPECT_EQ(cookie, "b=0");
    EXPECT_EQ(received, "a=1; b=2");
}

TEST_F(WebRequestTest, NoRedirectLeavesTheLocationInTheResponseHeaders) {
    std::string headers;
    int status = 0;
    WebGet(Url("/short"), /*decodeUtf8=*/true, /*cookie=*/nullptr, /*receivedCookies=*/nullptr, /*headerBlock=*/{},
           &headers, &status, /*noRedirect=*/true);
    EXPECT_EQ(status, 302);
    EXPECT_NE(headers.find("Location: " + Url("/echo?shareObjectId=42&x=1") + "\r\n"), std::string::npos) << headers;

    const std::string body = WebGet(Url("/short"), /*decodeUtf8=*/true, /*cookie=*/nullptr, /*receivedCookies=*/nullptr,
                                    /*headerBlock=*/{}, &headers, &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, "{\"ok\":1}");
    EXPECT_EQ(headers.find("Location:"), std::string::npos);  // the final response's lines only
}

TEST_F(WebRequestTest, HostLineIsSentAsGivenWhileTheConnectionGoesToTheUrlHost) {
    int status = 0;
    WebGet(Url("/echo"), /*decodeUtf8=*/true, /*cookie=*/nullptr, /*receivedCookies=*/nullptr, "Host: other.test",
           /*responseHeaders=*/nullptr, &status);
    EXPECT_EQ(status, 200);
    const SimRequest request = OnlyRequest();
    EXPECT_EQ(request.host, "other.test");
    EXPECT_EQ(request.HeaderValues("Host").size(), 1U);
}

TEST_F(WebRequestTest, BodyTextIsDecodedAsAskedAndCutAtTheFirstZeroByte) {
    EXPECT_EQ(WebGet(Url("/gbk")), "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(WebGet(Url("/nul"), /*decodeUtf8=*/true),
              "\xE4\xB8\xAD"
              "a");
    EXPECT_EQ(WebRequest(Url("/nul")), std::string("\xE4\xB8\xAD"
                                                   "a\0b",
                                                   6));
}

TEST_F(WebRequestTest, UnreachableOrUnusableTargetsFailPromptly) {
    const std::uint16_t closedPort = server_->ClosedPort();
    const std::string cases[] = {
        "https://127.0.0.1:" + std::to_string(closedPort) + "/",
        "",
        "not a url",
        "file:///etc/hostname",  // only HTTP is spoken, local files are never read
        Url("/to-file"),         // nor reached through a redirect
    };
    for (const std::string& url : cases) {
        const auto start = Clock::now();
        int status = -1;
        EXPECT_EQ(WebGet(url, /*decodeUtf8=*/true, /*cookie=*/nullptr, /*receivedCookies=*/nullptr, /*headerBlock=*/{},
                         /*responseHeaders=*/nullptr, &status),
                  "")
            << url;
        EXPECT_EQ(status, 0) << url;
        EXPECT_LT(MillisecondsSince(start), 5000) << url;
    }
}

TEST_F(WebRequestTest, CookieTextThatWouldBreakTheHeaderIsNotSent) {
    std::string cookie = "a=1\r\nX-Smuggled: 1";
    int status = 0;
    WebGet(Url("/echo"), /*decodeUtf8=*/true, &cookie, /*receivedCookies=*/nullptr, /*headerBlock=*/{},
           /*responseHeaders=*/nullptr, &status);
    EXPECT_EQ(status, 200);
    const SimRequest request = OnlyRequest();
    EXPECT_TRUE(request.HeaderValues("Cookie").empty());
    EXPECT_TRUE(request.HeaderValues("X-Smuggled").empty());
}

TEST_F(WebRequestTest, StalledResponseTimesOut) {
    server_->AddFault({sim::FaultKind::Delay, kHost, "/echo", 1, 4000});
    const auto start = Clock::now();
    int status = -1;
    EXPECT_EQ(WebGet(Url("/echo"), /*decodeUtf8=*/true, /*cookie=*/nullptr, /*receivedCookies=*/nullptr,
                     /*headerBlock=*/{}, /*responseHeaders=*/nullptr, &status, /*noRedirect=*/false, /*timeout=*/1),
              "");
    EXPECT_EQ(status, 0);
    EXPECT_LT(MillisecondsSince(start), 3500);
}

TEST_F(WebRequestTest, StopOfTheThreadsWorkCancelsTheRequest) {
    server_->AddFault({sim::FaultKind::Delay, kHost, "/echo", 1, 5000});
    StopSource source;
    std::string body = "unset";
    int status = -1;
    Clock::time_point returned;
    std::thread worker([&] {
        ScopedStopToken scope(source.Token());
        body = WebGet(Url("/echo"), /*decodeUtf8=*/true, /*cookie=*/nullptr, /*receivedCookies=*/nullptr,
                      /*headerBlock=*/{}, /*responseHeaders=*/nullptr, &status);
        returned = Clock::now();
    });
    // Let the request reach the server before stopping it.
    for (int i = 0; i < 200 && server_->Requests().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto stopped = Clock::now();
    source.RequestStop();
    worker.join();
    const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(returned - stopped).count();
    std::printf("cancelled request returned %lld ms after the stop\n", static_cast<long long>(latency));
    EXPECT_LT(latency, 1000);
    EXPECT_EQ(body, "");
    EXPECT_EQ(status, 0);

    // A request made after the stop sends nothing at all, and leaves the thread's next
    // request (with the stop gone) working as usual.
    server_->ClearRequests();
    {
        ScopedStopToken scope(source.Token());
        EXPECT_EQ(WebGet(Url("/echo")), "");
        EXPECT_TRUE(server_->Requests().empty());
    }
    EXPECT_EQ(WebGet(Url("/echo"), /*decodeUtf8=*/true), "{\"ok\":1}");
}

TEST_F(WebRequestTest, ProxyCredentialsGoToTheProxyOnly) {
    server_->ClearProxyHeads();
    const std::string address = "127.0.0.1:" + std::to_string(server_->ProxyPort());
    NetworkSettings deployment = CurrentNetworkSettings();
    deployment.proxy = address;
    deployment.proxyUser = "deploy";
    deployment.proxyPassword = "secret";

    // The request's own proxy, then the deployment's default one.
    int status = 0;
    WebRequest(Url("/echo"), /*method=*/0, /*body=*/{}, /*cookie=*/nullptr, /*receivedCookies=*/nullptr,
               /*headerBlock=*/{}, /*responseHeaders=*/nullptr, &status, /*noRedirect=*/false, /*byteBody=*/{}, address,
               /*timeout=*/0, "user", "pa:ss", /*credentialTarget=*/1);
    EXPECT_EQ(status, 200);
    ASSERT_TRUE(SetNetworkSettings(deployment));
    EXPECT_EQ(WebGet(Url("/echo"), /*decodeUtf8=*/true, /*cookie=*/nullptr, /*receivedCookies=*/nullptr,
                     /*headerBlock=*/{}, /*responseHeaders=*/nullptr, &status),
              "{\"ok\":1}");
    EXPECT_EQ(status, 200);

    const std::vector<std::string> heads = server_->ProxyHeads();
    ASSERT_EQ(heads.size(), 2U);
    for (const std::string& head : heads) EXPECT_EQ(head.rfind("CONNECT api.test:", 0), 0U) << head;
    EXPECT_NE(heads[0].find("\r\nProxy-Authorization: Basic dXNlcjpwYTpzcw==\r\n"), std::string::npos);
    EXPECT_NE(heads[1].find("\r\nProxy-Authorization: Basic ZGVwbG95OnNlY3JldA==\r\n"), std::string::npos);
    const std::vector<SimRequest> requests = server_->Requests();
    ASSERT_EQ(requests.size(), 2U);
    for (const SimRequest& request : requests) {
        EXPECT_TRUE(request.HeaderValues("Proxy-Authorization").empty());
    }
}

TEST_F(WebRequestTest, ManyThreadsAtOnce) {
    constexpr int kThreads = 4;
    constexpr int kEach = 5;
    std::vector<int> successes(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                std::string cookie = "t=" + std::to_string(t);
                if (WebGet(Url("/echo"), /*decodeUtf8=*/true, &cookie) == "{\"ok\":1}") ++successes[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(successes, std::vector<int>(kThreads, kEach));
    EXPECT_EQ(server_->Requests().size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST_F(WebRequestTest, ConnectOverrideReachesAnotherPortUnderTheBareHostName) {
    NetworkSettings settings = CurrentNetworkSettings();
    settings.resolveOverrides = {std::string(kHost) + ":443:127.0.0.1:" + std::to_string(server_->Port())};
    ASSERT_TRUE(SetNetworkSettings(settings));
    int status = 0;
    EXPECT_EQ(WebGet(std::string("https://") + kHost + "/echo", true, nullptr, nullptr, {}, nullptr, &status),
              "{\"ok\":1}");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(OnlyRequest().HeaderValue("Host"), kHost);
}

TEST_F(WebRequestTest, AFollowedRedirectOfAPostSendsTheBodyAgain) {
    int status = 0;
    const auto start = Clock::now();
    const std::string body =
        WebPost(Url("/moved"), "a=1&b=2", /*decodeUtf8=*/true, /*cookie=*/nullptr, "Content-Length: 999",
                /*receivedCookies=*/nullptr, /*responseHeaders=*/nullptr, &status);
    EXPECT_EQ(body, "a=1&b=2");
    EXPECT_EQ(status, 200);
    EXPECT_LT(MillisecondsSince(start), 5000);  // no wait for a body that never comes
}

// A redirect of a request with credentials is followed only to its own host and port over
// https; anything else fails with the host it pointed to, and nothing is sent there.
TEST_F(WebRequestTest, RedirectsOfRequestsWithCredentialsStayOnTheirHostOverHttps) {
    const std::string port = std::to_string(server_->Port());
    const std::string closed = std::to_string(server_->ClosedPort());
    struct Case {
        const char* what;
        const char* cookie;
        const char* headers;
        std::string location;
        std::string failure;  // "" when the redirect is followed
        const char* landedHost;
    };
    const Case cases[] = {
        {"csrf header to another host", "", "KS-CSRF-Token: t1", "https://other.test:" + port + "/echo",
         "请求被重定向到其他地址: other.test", nullptr},
        {"cookie to plain http", "s=1", "", "http://api.test:" + port + "/echo", "请求被重定向到其他地址: api.test",
         nullptr},
        {"cookie to another port", "s=1", "", "https://api.test:" + closed + "/echo",
         "请求被重定向到其他地址: api.test", nullptr},
        {"cookie to another host", "s=1", "Accept: */*", "https://other.test:" + port + "/echo",
         "请求被重定向到其他地址: other.test", nullptr},
        {"cookie on its own host", "s=1", "KS-CSRF-Token: t1", "https://API.test:" + port + "/echo?x=1", "", kHost},
        {"relative location", "s=1", "", "/echo?x=2", "", kHost},
        {"no credentials to another host", "", "Accept: */*", "https://other.test:" + port + "/echo", "",
         test::kOtherRequestHost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server_->ClearFaults();
        server_->ClearRequests();
        server_->AddFault({.kind = sim::FaultKind::Redirect,
                           .host = kHost,
                           .pathPrefix = "/echo",
                           .times = 1,
                           .status = 307,
                           .body = c.location});
        const FetchResult result = FetchWithRetries(
            [&](int& status) {
                std::string cookie = c.cookie;
                return WebPost(Url("/echo"), "cancel=1", /*decodeUtf8=*/true, &cookie, c.headers,
                               /*receivedCookies=*/nullptr, /*responseHeaders=*/nullptr, &status);
            },
            /*retryPauseMs=*/1);
        EXPECT_EQ(result.failure, c.failure);
        const std::vector<SimRequest> requests = server_->Requests();
        if (c.failure.empty()) {
            EXPECT_EQ(result.body, "{\"ok\":1}");
            ASSERT_EQ(requests.size(), 2U);
            EXPECT_EQ(requests[1].host, c.landedHost);
            EXPECT_EQ(requests[1].method, "POST");
            EXPECT_EQ(requests[1].body, "cancel=1");
        } else {
            EXPECT_EQ(LastRequestFailure(), RequestFailure::RedirectedAway);
            EXPECT_EQ(requests.size(), 1U);  // tried once, never sent on
        }
    }
    server_->ClearFaults();
}

TEST_F(WebRequestTest, BodiesPastTheSizeLimitEndTheRequest) {
    NetworkSettings small = CurrentNetworkSettings();
    small.maxResponseBytes = 64 * 1024;
    ASSERT_TRUE(SetNetworkSettings(small));
    // An announced length is refused at once, an unannounced one once the limit is passed.
    for (const sim::FaultKind kind : {sim::FaultKind::EndlessBody, sim::FaultKind::OversizedBody}) {
        server_->ClearFaults();
        server_->AddFault({.kind = kind, .host = kHost, .pathPrefix = "/echo"});
        const auto start = Clock::now();
        int status = -1;
        EXPECT_EQ(WebGet(Url("/echo"), true, nullptr, nullptr, {}, nullptr, &status), "");
        EXPECT_EQ(status, 0);
        EXPECT_EQ(LastRequestFailure(), RequestFailure::TooLarge);
        EXPECT_EQ(RequestFailureText(LastRequestFailure()), "响应过大");
        EXPECT_LT(MillisecondsSince(start), 5000);
    }
    // A body of exactly the limit is still whole.
    int status = 0;
    EXPECT_EQ(WebGet(Url("/exact"), true, nullptr, nullptr, {}, nullptr, &status).size(), 64U * 1024);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(LastRequestFailure(), RequestFailure::None);
}

TEST_F(WebRequestTest, TheDeadlineEndsATrickleAndTheStallLimitAPost) {
    NetworkSettings quick = CurrentNetworkSettings();
    quick.requestDeadlineMs = 800;
    ASSERT_TRUE(SetNetworkSettings(quick));
    // Eight bytes every 50 ms never stall, and would take 25 s.
    server_->AddFault({.kind = sim::FaultKind::SlowTrickle, .host = kHost, .pathPrefix = "/long", .delayMs = 50});
    auto start = Clock::now();
    int status = -1;
    EXPECT_EQ(WebGet(Url("/long"), true, nullptr, nullptr, {}, nullptr, &status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(LastRequestFailure(), RequestFailure::TimedOut);
    EXPECT_LT(MillisecondsSince(start), 3000);

    // A POST whose answer stalls ends after the stall limit like a GET, though its body went out.
    quick.requestDeadlineMs = NetworkSettings::kDefaultRequestDeadlineMs;
    ASSERT_TRUE(SetNetworkSettings(quick));
    server_->AddFault({.kind = sim::FaultKind::Delay, .host = kHost, .pathPrefix = "/echo", .delayMs = 5000});
    start = Clock::now();
    EXPECT_EQ(WebRequest(Url("/echo"), /*method=*/1, std::string(2000, 'b'), nullptr, nullptr, {}, nullptr, &status,
                         false, {}, {}, /*timeout=*/1),
              "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(LastRequestFailure(), RequestFailure::TimedOut);
    EXPECT_LT(MillisecondsSince(start), 3500);
}

// Every kind of transport failure, the reason a task row shows for it, and how often it is tried
// (the certificate failures in WebRequestTlsTest).
TEST_F(WebRequestTest, TransportFailuresHaveTheirReasonAndAreRetriedOnlyWhenThatCanHelp) {
    const std::uint16_t closedPort = server_->ClosedPort();
    const NetworkSettings trusted = CurrentNetworkSettings();
    NetworkSettings shortDeadline = trusted;
    shortDeadline.requestDeadlineMs = 300;
    NetworkSettings smallBodies = trusted;
    smallBodies.maxResponseBytes = 1024;

    struct Case {
        const char* what;
        std::string url;
        NetworkSettings settings;
        std::optional<sim::FaultKind> fault;
        std::string reason;
        int attempts;
    };
    const Case cases[] = {
        {"unresolvable name", "https://no-such-host.invalid/echo", trusted, {}, "找不到服务器(域名无法解析)", 1},
        {"refused port", "https://127.0.0.1:" + std::to_string(closedPort) + "/", trusted, {}, "服务器拒绝连接", 1},
        {"malformed URL", "not a url", trusted, {}, "链接格式无效", 1},
        {"reset", Url("/echo"), trusted, sim::FaultKind::ConnectionReset, "连接被服务器重置", 3},
        {"cut short", Url("/echo"), trusted, sim::FaultKind::TruncatedBody, "响应不完整", 3},
        {"time-out", Url("/long"), shortDeadline, sim::FaultKind::SlowTrickle, "请求超时", 3},
        {"redirect loop", Url("/echo"), trusted, sim::FaultKind::RedirectLoop, "重定向次数过多", 1},
        {"too large", Url("/echo"), smallBodies, sim::FaultKind::EndlessBody, "响应过大", 1},
        {"server error", Url("/echo"), trusted, sim::FaultKind::ServerError, "HTTP 500", 3},
        {"too many requests", Url("/echo"), trusted, sim::FaultKind::TooManyRequests, "HTTP 429", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SetNetworkSettings(c.settings));
        server_->ClearFaults();
        // A trickle of 8 bytes per 100 ms outlasts the short deadline; a routed answer is short.
        if (c.fault) server_->AddFault({.kind = *c.fault, .host = "", .delayMs = 100});
        int attempts = 0;
        const FetchResult result = FetchWithRetries(
            [&](int& status) {
                ++attempts;
                return WebGet(c.url, true, nullptr, nullptr, {}, nullptr, &status);
            },
            /*retryPauseMs=*/1);
        EXPECT_FALSE(result.Ok());
        EXPECT_EQ(result.failure, c.reason);
        EXPECT_EQ(attempts, c.attempts);
    }
    server_->ClearFaults();
}

TEST(NetworkSettings, RejectsMalformedValuesAndKeepsThePrevious) {
    NetworkSettings good;
    good.resolveOverrides = {"a.test:443:127.0.0.1", "v6.test:443:[::1]", "b.test:443:127.0.0.1:8443",
                             "v6b.test:443:[::1]:8443"};
    ASSERT_TRUE(SetNetworkSettings(good));
    const std::vector<NetworkSettings> bad = [] {
        std::vector<NetworkSettings> list(9);
        list[7].maxResponseBytes = 0;
        list[8].requestDeadlineMs = -1;
        list[0].resolveOverrides = {"a.test:127.0.0.1"};
        list[1].resolveOverrides = {"a.test:port:127.0.0.1"};
        list[5].resolveOverrides = {"a.test:443:127.0.0.1:port"};
        list[6].resolveOverrides = {"a.test:443:[::1"};
        list[2].caBundle = "/nonexistent/ca.pem";
        list[3].caBundle = "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n";
        list[4].proxy = "p:1\r\nX-Injected: 1";
        return list;
    }();
    for (const NetworkSettings& settings : bad) {
        std::string error;
        EXPECT_FALSE(SetNetworkSettings(settings, &error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(CurrentNetworkSettings().resolveOverrides, good.resolveOverrides);
    SetNetworkSettings({});
}

// What travels from corvanta-test-request-server to the test program under Wine.
TEST(RequestServerAnnounce, ReadsBackAsWritten) {
    test::AnnouncedRequestServer announced{.port = 4431,
                                           .proxyPort = 4432,
                                           .closedPort = 4433,
                                           .controlHost = "control.test",
                                           .controlKey = "0123abcd",
                                           .caPem = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"};
    test::AnnouncedRequestServer read;
    ASSERT_TRUE(test::ParseRequestServerAnnounce(test::RequestServerAnnounceText(announced), read));
    EXPECT_TRUE(read.port == 4431 && read.proxyPort == 4432 && read.closedPort == 4433);
    EXPECT_EQ(read.controlHost, announced.controlHost);
    EXPECT_EQ(read.controlKey, announced.controlKey);
    EXPECT_EQ(read.caPem, announced.caPem);
    for (const char* broken : {"", "port 4431\n", "port x\nproxy_port 1\nclosed_port 2\n", "what 1\n"}) {
        test::AnnouncedRequestServer none;
        EXPECT_FALSE(test::ParseRequestServerAnnounce(broken, none)) << broken;
    }

    const std::vector<std::string> heads = {"CONNECT a:1 HTTP/1.1\r\nHost: a:1\r\n", "CONNECT b:2 HTTP/1.1\r\n"};
    EXPECT_EQ(test::ParseProxyHeads(test::ProxyHeadsText(heads)), heads);
    EXPECT_TRUE(test::ParseProxyHeads("").empty());
}

}  // namespace
}  // namespace corvanta
