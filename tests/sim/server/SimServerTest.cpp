/*
 * Exercises live SimServer instances over TLS on loopback with real curl transfers, from routing
 * and keep-alive to injected faults, certificates and shutdown. Client holds one curl handle, so a
 * run of Get calls shows from the outside whether a connection was reused, while the server's
 * request log shows what arrived. The fixture builds and starts a new server for each of its
 * tests; the standalone tests create their own with other settings. Routes are added before Start,
 * and a Client is created after it.
 */
#include "sim/server/SimServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace corvanta::sim {
namespace {

// code says whether the transfer worked and status what the server answered; they can disagree, as
// a truncated body gives status 200 together with CURLE_PARTIAL_FILE.
struct Reply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::string contentType;
    // Connections opened for this transfer: 0 means an existing one was reused.
    long newConnections = 0;
};

// One curl handle; consecutive requests reuse its connection when the server keeps it open.
class Client {
public:
    // hosts must name each host the test will contact, since a name without an override goes to
    // the normal resolver. With verify false neither the certificate chain nor the host name is
    // checked.
    Client(const SimServer& server, const std::vector<std::string>& hosts, bool verify = true)
        : easy_(curl_easy_init()) {
        for (const std::string& host : hosts)
            resolve_ = curl_slist_append(resolve_, server.ResolveOverride(host).c_str());
        curl_easy_setopt(easy_, CURLOPT_RESOLVE, resolve_);
        curl_easy_setopt(easy_, CURLOPT_CAINFO, server.CaFile().c_str());
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
        // The value 2 demands that the certificate names the requested host; 0 accepts any name.
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, 5000L);
        // Keeps curl from using signals for timeouts, which is needed because one test runs a
        // Client on a second thread.
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        // Pins HTTP/1.1, so curl does not negotiate HTTP/2 and the keep-alive and Connection:
        // close checks keep their meaning.
        curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Client::Collect);
    }
    ~Client() {
        // curl does not copy the override list, so the handle that refers to it goes first.
        curl_easy_cleanup(easy_);
        curl_slist_free_all(resolve_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    CURL* Handle() { return easy_; }

    // Sends a GET unless postBody is given or an option set through Handle() changes the method,
    // as the HEAD and oversized-body tests do. The handle goes back to GET afterwards, so such an
    // option holds for one call.
    Reply Get(const std::string& url, const std::vector<std::string>& headers = {}, const char* postBody = nullptr) {
        Reply reply;
        curl_slist* list = nullptr;
        for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, list);
        // Points into this call's Reply and is set anew each time, so transfers have to go through
        // Get and not straight through the handle.
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &reply.body);
        if (postBody != nullptr) curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, postBody);
        reply.code = curl_easy_perform(easy_);
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &reply.status);
        curl_easy_getinfo(easy_, CURLINFO_NUM_CONNECTS, &reply.newConnections);
        // curl owns this string and leaves it null when the answer has no Content-Type, so it is
        // copied only when present.
        char* type = nullptr;
        curl_easy_getinfo(easy_, CURLINFO_CONTENT_TYPE, &type);
        if (type != nullptr) reply.contentType = type;
        // Detaches the header list before it is freed, since the handle lives on. HTTPGET then
        // undoes an earlier POST or NOBODY.
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        curl_slist_free_all(list);
        return reply;
    }

private:
    static size_t Collect(char* data, size_t size, size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
    }

    CURL* easy_;
    curl_slist* resolve_ = nullptr;
};

// curl matches a resolve override by host and port together, so the URL has to carry the server's
// actual port.
std::string Url(const SimServer& server, const std::string& host, const std::string& target) {
    return "https://" + host + ":" + std::to_string(server.Port()) + target;
}

// server_ is a plain member, so each test starts with an empty log, no armed faults and its own
// port.
class SimServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }

    void SetUp() override {
        // GET /item exists both for shop.test and for the wildcard host with different bodies, so
        // the answer shows which route was chosen. The exact host wins even though both match.
        server_.Route("shop.test", "GET", "/item",
                      [](const SimRequest&) { return SimResponse::Json(R"({"host":"shop"})"); });
        server_.Route("*", "GET", "/item", [](const SimRequest&) { return SimResponse::Json(R"({"host":"any"})"); });
        server_.Route("*", "POST", "/echo", [](const SimRequest& request) {
            return SimResponse::Json(request.body).AddHeader("Set-Cookie", "a=1; Path=/");
        });
        std::string error;
        ASSERT_TRUE(server_.Start(&error)) << error;
    }

    SimServer server_{ServerOptions{.certificateNames = {"shop.test", "app.test"}}};
};

TEST_F(SimServerTest, RoutesByHostAndRecordsHeadersInWireOrder) {
    Client client(server_, {"shop.test", "app.test"});
    EXPECT_EQ(client.Get(Url(server_, "shop.test", "/item?id=1")).body, R"({"host":"shop"})");
    EXPECT_EQ(client.Get(Url(server_, "app.test", "/item")).body, R"({"host":"any"})");
    // No route has this path, so even the wildcard host does not help.
    const Reply missing = client.Get(Url(server_, "app.test", "/nothing"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, R"({"result":404,"error_msg":"not found"})");
    const Reply posted = client.Get(Url(server_, "app.test", "/echo"), {"x-zeta: 1", "Alpha: 2", "x-zeta: 3"}, "k=v");
    EXPECT_EQ(posted.body, "k=v");

    const std::vector<SimRequest> log = server_.Requests();
    // Four entries for four requests: the one answered with 404 is logged as well.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].host, "shop.test");
    EXPECT_EQ(log[0].target, "/item?id=1");
    EXPECT_EQ(log[0].QueryParam("id"), "1");
    const SimRequest& post = log[3];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.FormParam("k"), "v");
    std::vector<std::string> custom;
    // curl adds headers of its own, such as Host and Accept, so only the test's names are
    // compared. Their order, with Alpha between the two x-zeta lines, shows that repeats are not
    // grouped.
    for (const Header& header : post.headers) {
        if (header.name == "x-zeta" || header.name == "Alpha") custom.push_back(header.name + "=" + header.value);
    }
    EXPECT_EQ(custom, (std::vector<std::string>{"x-zeta=1", "Alpha=2", "x-zeta=3"}));
    // The lookup ignores case and returns repeated headers as separate values in the order sent.
    EXPECT_EQ(post.HeaderValues("X-ZETA"), (std::vector<std::string>{"1", "3"}));

    server_.ClearRequests();
    EXPECT_TRUE(server_.Requests().empty());

    // HEAD is answered by the GET route, with its length but no body.
    curl_easy_setopt(client.Handle(), CURLOPT_NOBODY, 1L);
    // NOBODY turns this Get into a HEAD request.
    const Reply head = client.Get(Url(server_, "shop.test", "/item"));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].method, "HEAD");
}

TEST_F(SimServerTest, RefusesAnOversizedBodyBeforeReadingIt) {
    Client client(server_, {"shop.test"});
    curl_easy_setopt(client.Handle(), CURLOPT_POST, 1L);
    // Announces 17 MiB without providing any data, so the server has only the declared length to
    // judge by.
    curl_easy_setopt(client.Handle(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{17} * 1024 * 1024);
    // Aborts the transfer if curl ever asks for body bytes, so the 413 can only arrive if the
    // refusal comes first. The unary plus turns the lambda into a plain function pointer, which
    // the variadic curl_easy_setopt requires.
    curl_easy_setopt(
        client.Handle(), CURLOPT_READFUNCTION,
        +[](char*, size_t, size_t, void*) -> size_t { return CURL_READFUNC_ABORT; });
    // The Expect header makes curl hold the body back and wait for the server's word, giving the
    // 413 time to arrive.
    const Reply refused = client.Get(Url(server_, "shop.test", "/echo"), {"Expect: 100-continue"});
    EXPECT_EQ(refused.status, 413);
    // A request refused this early does not reach the log.
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(SimServerTest, KeepsTheConnectionForTheNextRequest) {
    Client client(server_, {"shop.test"});
    EXPECT_EQ(client.Get(Url(server_, "shop.test", "/item")).newConnections, 1);
    EXPECT_EQ(client.Get(Url(server_, "shop.test", "/item")).newConnections, 0);
    // A request that asks for the connection to close gets it closed.
    EXPECT_EQ(client.Get(Url(server_, "shop.test", "/item"), {"Connection: close"}).newConnections, 0);
    // The closing request itself still travelled on the old connection, so its effect shows only
    // here.
    EXPECT_EQ(client.Get(Url(server_, "shop.test", "/item")).newConnections, 1);
}

TEST_F(SimServerTest, InjectsEachFaultForTheNextMatchOnly) {
    struct Case {
        FaultKind kind;
        int status;  // fault rule status
        CURLcode code;
        long httpStatus;
        std::string body;  // "*" = not checked
        std::string contentType;
    };
    const std::string json = R"({"host":"shop"})";
    // Only the ServerError row gets its rule status back, 502 for 502; TooManyRequests answers 429
    // although its rule says 500. A reset leaves status 0 because no answer arrived, while a
    // truncated body fails after the 200 was received.
    const Case cases[] = {
        {FaultKind::Delay, 500, CURLE_OK, 200, json, "application/json;charset=UTF-8"},
        {FaultKind::SlowTrickle, 500, CURLE_OK, 200, json, "application/json;charset=UTF-8"},
        {FaultKind::ServerError, 502, CURLE_OK, 502, "*", "text/html;charset=UTF-8"},
        {FaultKind::TooManyRequests, 500, CURLE_OK, 429, "*", "application/json;charset=UTF-8"},
        {FaultKind::ConnectionReset, 500, CURLE_RECV_ERROR, 0, "", ""},
        {FaultKind::TruncatedBody, 500, CURLE_PARTIAL_FILE, 200, "*", "application/json;charset=UTF-8"},
        {FaultKind::EmptyBody, 500, CURLE_OK, 200, "", "application/json;charset=UTF-8"},
        {FaultKind::HtmlInsteadOfJson, 500, CURLE_OK, 200, "*", "text/html;charset=UTF-8"},
        {FaultKind::RedirectLoop, 500, CURLE_TOO_MANY_REDIRECTS, 302, "*", ""},
    };
    Client client(server_, {"shop.test"});
    curl_easy_setopt(client.Handle(), CURLOPT_FOLLOWLOCATION, 1L);
    // Three allowed redirects make four requests: the first and three follow-ups. The loop's two
    // rules arm 1 + 3 = 4 answers, so curl gives up exactly when they are used up and the next
    // request is normal.
    curl_easy_setopt(client.Handle(), CURLOPT_MAXREDIRS, 3L);
    const std::string url = Url(server_, "shop.test", "/item?id=7");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The prefix /it is enough to match /item, and times = 1 limits the rule to one answer.
        server_.AddFault(FaultRule{
            .kind = c.kind, .host = "shop.test", .pathPrefix = "/it", .times = 1, .delayMs = 30, .status = c.status});
        // Redirects are followed to the same URL, so the loop needs more than one armed answer.
        if (c.kind == FaultKind::RedirectLoop) {
            server_.AddFault(FaultRule{.kind = c.kind, .host = "shop.test", .times = 3});
        }
        // curl silently retries a request whose reused connection dies before any answer; a
        // fresh connection makes the reset visible.
        curl_easy_setopt(client.Handle(), CURLOPT_FRESH_CONNECT, c.kind == FaultKind::ConnectionReset ? 1L : 0L);
        const Reply faulty = client.Get(url);
        EXPECT_EQ(faulty.code, c.code);
        EXPECT_EQ(faulty.status, c.httpStatus);
        if (c.body != "*") {
            EXPECT_EQ(faulty.body, c.body);
        }
        if (c.code == CURLE_OK) {
            EXPECT_EQ(faulty.contentType, c.contentType);
        }
        if (c.kind == FaultKind::TruncatedBody) {
            // Checked by length only: some of the 15 bytes must be missing, but how many is left
            // open.
            EXPECT_LT(faulty.body.size(), json.size());
        }

        // The same URL must work again at once, which proves that the fault was spent and that the
        // client recovers from a broken connection.
        const Reply healthy = client.Get(url);
        EXPECT_EQ(healthy.code, CURLE_OK);
        EXPECT_EQ(healthy.body, json);
    }
    const std::vector<SimRequest> log = server_.Requests();
    ASSERT_FALSE(log.empty());
    // The first entry belongs to the delayed request, so faulted requests are logged too.
    EXPECT_EQ(log.front().target, "/item?id=7");

    // A rule for another host or path leaves this one alone; ClearFaults disarms everything.
    server_.AddFault(FaultRule{.kind = FaultKind::ServerError, .host = "app.test"});
    server_.AddFault(FaultRule{.kind = FaultKind::ServerError, .pathPrefix = "/echo"});
    EXPECT_EQ(client.Get(url).status, 200);
    // Without host and path the rule matches this request, and without times it still fires on the
    // second one. Its default status is 500.
    server_.AddFault(FaultRule{.kind = FaultKind::ServerError});
    EXPECT_EQ(client.Get(url).status, 500);
    EXPECT_EQ(client.Get(url).status, 500);
    server_.ClearFaults();
    EXPECT_EQ(client.Get(url).status, 200);
}

TEST(SimServerCertificate, VerifyingClientsRefuseExpiredOrUnnamedCertificates) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    SimServer expired(ServerOptions{.certificateNames = {"shop.test"}, .expiredCertificate = true});
    expired.Route("*", "GET", "/", [](const SimRequest&) { return SimResponse::Json("{}"); });
    ASSERT_TRUE(expired.Start());
    Client verifying(expired, {"shop.test"});
    EXPECT_EQ(verifying.Get(Url(expired, "shop.test", "/")).code, CURLE_PEER_FAILED_VERIFICATION);
    // Same server, but with checks off: success here shows that the expired certificate was the
    // only obstacle.
    Client lenient(expired, {"shop.test"}, false);
    EXPECT_EQ(lenient.Get(Url(expired, "shop.test", "/")).status, 200);

    SimServer named(ServerOptions{.certificateNames = {"shop.test"}});
    named.Route("*", "GET", "/", [](const SimRequest&) { return SimResponse::Json("{}"); });
    ASSERT_TRUE(named.Start());
    // other.test needs an override as well, or its request would fail on name lookup before
    // reaching the certificate check.
    Client client(named, {"shop.test", "other.test", "localhost"});
    EXPECT_EQ(client.Get(Url(named, "shop.test", "/")).status, 200);
    // localhost is accepted although certificateNames does not list it.
    EXPECT_EQ(client.Get(Url(named, "localhost", "/")).status, 200);
    EXPECT_EQ(client.Get(Url(named, "other.test", "/")).code, CURLE_PEER_FAILED_VERIFICATION);
    // Routed all the same: the name is only missing from the certificate.
    Client unverified(named, {"other.test"}, false);
    EXPECT_EQ(unverified.Get(Url(named, "other.test", "/")).status, 200);
}

TEST(SimServerLifecycle, RefusesBadSettingsWithAMessage) {
    std::string error;
    // The constructor accepts bad settings; it is Start that returns false and fills in the
    // message.
    SimServer outside(ServerOptions{.bindAddress = "0.0.0.0"});
    EXPECT_FALSE(outside.Start(&error));
    EXPECT_NE(error.find("loopback"), std::string::npos);
    // The comma and the IP: part would read as a second entry in a certificate's name list, so the
    // whole name is refused.
    SimServer badName(ServerOptions{.certificateNames = {"a.test,IP:10.0.0.1"}});
    EXPECT_FALSE(badName.Start(&error));
    EXPECT_NE(error.find("invalid certificate name"), std::string::npos);
}

TEST(SimServerLifecycle, StopReturnsPromptlyWithOpenConnections) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    SimServer server(ServerOptions{});
    server.Route("*", "GET", "/", [](const SimRequest&) { return SimResponse::Json("{}"); });
    ASSERT_TRUE(server.Start());
    const std::filesystem::path ca = server.CaFile();
    EXPECT_TRUE(std::filesystem::exists(ca));

    Client client(server, {"localhost"});
    ASSERT_EQ(client.Get(Url(server, "localhost", "/")).status, 200);  // stays open: keep-alive
    // A peer that connects and never starts TLS, and one in the middle of a slow answer.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Armed after the first Get, so that one was answered normally. The 60 seconds are far beyond
    // the 5 allowed for Stop, which therefore cannot pass by waiting the delay out.
    server.AddFault(FaultRule{.kind = FaultKind::Delay, .delayMs = 60000});
    // The result is ignored, since this request is expected to be cut short by Stop.
    std::thread slow([&server] {
        Client waiting(server, {"localhost"});
        waiting.Get(Url(server, "localhost", "/"));
    });
    while (server.Requests().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // Two logged requests mean the slow one has reached the server. Stop now faces an idle
    // keep-alive connection, a peer without a handshake and a pending answer all at once.
    const auto before = std::chrono::steady_clock::now();
    server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    // The thread uses server by reference, so it has to end before server is destroyed.
    slow.join();
    ::close(silent);
    server.Stop();  // a second Stop is harmless
}

}  // namespace
}  // namespace corvanta::sim
