#pragma once
// The simulator's HTTPS server: one listener on loopback, name-based virtual hosting by the
// Host header, one leaf certificate for every name, a log of every request exactly as it came
// over the wire, and faults injected on demand. Written directly over OpenSSL because tests
// need the header order and names as sent and socket-level faults (resets, truncation).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::sim {

struct Header {
    std::string name{};
    std::string value{};
};

struct SimRequest {
    std::string method{};
    std::string host{};    // Host header without port, lower case
    std::string target{};  // as sent on the request line
    std::string path{};
    std::string query{};            // raw, without '?'
    std::vector<Header> headers{};  // wire order, names as sent
    std::string body{};

    // Case-insensitive; the first match, "" when there is none.
    std::string HeaderValue(std::string_view name) const;
    std::vector<std::string> HeaderValues(std::string_view name) const;
    // Percent-decoded; "+" stays "+" (the platform's clients encode spaces as %20).
    std::string QueryParam(std::string_view name) const;
    // From an application/x-www-form-urlencoded body, percent-decoded.
    std::string FormParam(std::string_view name) const;
    // From the Cookie header(s).
    std::string Cookie(std::string_view name) const;
};

struct SimResponse {
    int status = 200;
    std::vector<Header> headers{};  // sent in order; the server adds Content-Length
    std::string body{};

    static SimResponse Json(std::string body, int status = 200);  // application/json;charset=UTF-8
    static SimResponse Html(std::string body, int status = 200);
    static SimResponse Redirect(std::string location, int status = 302);
    SimResponse& AddHeader(std::string name, std::string value);
};

using Handler = std::function<SimResponse(const SimRequest&)>;

enum class FaultKind {
    Delay,              // waits delayMs, then answers normally
    SlowTrickle,        // the body goes out a few bytes at a time, delayMs between pieces
    ServerError,        // answers `status` (500, 502, 503)
    TooManyRequests,    // answers 429
    ConnectionReset,    // resets the connection (RST) before answering
    TruncatedBody,      // Content-Length promises more than is sent, then the connection closes
    EmptyBody,          // 200 with a zero-length body
    HtmlInsteadOfJson,  // 200 text/html error page
    RedirectLoop,       // 302 to the very URL that was asked for
    EndlessBody,        // 200 whose body never ends: no length announced, sent until the client leaves
    OversizedBody,      // 200 announcing a body of 1 TiB, sent until the client leaves
    FixedAnswer,        // 200 application/json with `body` in place of the routed answer
    Redirect,           // `status` when it is a 3xx (else 302) with `body` as its Location
    // Faults after the work is done: the routed handler runs (a write takes effect), then
    ResetAfterCommit,        // the connection is reset instead of answering
    StallAfterCommit,        // nothing is sent for delayMs (the client times out), then a reset
    ServerErrorAfterCommit,  // answers `status` (502, ...) instead of the handler's answer
};

struct FaultRule {
    FaultKind kind = FaultKind::Delay;
    std::string host{};        // "" = any
    std::string pathPrefix{};  // "" = any
    int times = -1;            // -1 = every match; otherwise the next `times` matches only
    int delayMs = 0;
    int status = 500;
    std::string body{};  // FixedAnswer's body, Redirect's Location
};

struct ServerOptions {
    std::filesystem::path stateDir{};       // "" = a fresh private temp dir, removed on destruction
    std::string bindAddress = "127.0.0.1";  // a loopback address; others are refused
    std::uint16_t port = 0;                 // 0 = any free port
    // SAN names of the leaf (besides "localhost" and 127.0.0.1). Routed hosts need not be
    // listed here, so a client test can reach a name the certificate does not cover.
    std::vector<std::string> certificateNames{};
    bool expiredCertificate = false;       // leaf validity lies wholly in the past
    int idleTimeoutMs = 30000;             // a connection silent this long is closed
    int maxConnections = 64;               // connections beyond this are closed at once
    std::size_t requestLogLimit = 100000;  // the oldest entries go first; 0 = no limit
    // A host whose requests are neither logged nor faulted: a test program's own channel to the
    // server, which must not show up in the log the tests read nor meet the faults they arm.
    std::string privateHost{};
};

class SimServer {
public:
    explicit SimServer(ServerOptions options);
    ~SimServer();  // stops
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // host "*" matches any host; the path matches exactly, without the query. Works before
    // and after Start.
    void Route(std::string host, std::string method, std::string path, Handler handler);

    bool Start(std::string* error = nullptr);
    // Returns promptly: closes the listener and every open connection and joins all threads.
    void Stop();

    std::uint16_t Port() const;
    std::filesystem::path CaFile() const;  // PEM of the CA
    // "host:port:127.0.0.1", as curl's CURLOPT_RESOLVE takes it.
    std::string ResolveOverride(std::string_view host) const;

    std::vector<SimRequest> Requests() const;
    void ClearRequests();

    void AddFault(FaultRule rule);
    void ClearFaults();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvanta::sim
