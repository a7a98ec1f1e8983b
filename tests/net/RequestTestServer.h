#pragma once
// What the request routine's tests talk to: the simulator's HTTPS server under kRequestHost and
// kOtherRequestHost with a fixed set of routes (RouteRequestTests), a loopback CONNECT proxy that
// records each request head, and a loopback port that refuses connections. Linux test programs
// hold them in process; the Windows build's programs, run under Wine, cannot (the server is
// written over OpenSSL and POSIX sockets) and reach those of corvanta-test-request-server, a
// Linux program a CTest fixture starts, through its control channel. The test bodies call the
// same names either way.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/NetworkSettings.h"
#include "sim/server/SimServer.h"
#ifndef _WIN32
#include "tests/net/TunnelProxy.h"
#endif

namespace corvanta::test {

inline constexpr const char* kRequestHost = "api.test";
inline constexpr const char* kOtherRequestHost = "other.test";

class RequestTestServer {
public:
    virtual ~RequestTestServer() = default;

    virtual std::uint16_t Port() const = 0;
    virtual std::uint16_t ProxyPort() const = 0;
    virtual std::uint16_t ClosedPort() const = 0;
    virtual const std::string& CaPem() const = 0;
    // Both hosts routed to the server, its CA trusted.
    NetworkSettings Trusting() const;

    virtual void AddFault(sim::FaultRule rule) = 0;
    virtual void ClearFaults() = 0;
    virtual std::vector<sim::SimRequest> Requests() const = 0;
    virtual void ClearRequests() = 0;
    // The head of each request the proxy took (request line and header lines, each ending in CR LF).
    virtual std::vector<std::string> ProxyHeads() const = 0;
    virtual void ClearProxyHeads() = 0;
};

// The server of this test program: the one corvanta-test-request-server announces in the file
// named by CORVANTA_TEST_REQUEST_SERVER in the Windows build, else one started in this process.
// Null, with *error, when it cannot be had.
std::unique_ptr<RequestTestServer> StartRequestTestServer(std::string* error);

// What corvanta-test-request-server writes to its owner-only file for the test program.
struct AnnouncedRequestServer {
    std::uint16_t port = 0;
    std::uint16_t proxyPort = 0;
    std::uint16_t closedPort = 0;
    std::string controlHost;
    std::string controlKey;  // secret: never printed
    std::string caPem;
};
std::string RequestServerAnnounceText(const AnnouncedRequestServer& announced);
// False when the text misses a part the fixture needs.
bool ParseRequestServerAnnounce(std::string_view text, AnnouncedRequestServer& announced);

// The proxy's heads over the control channel: each head as it came (ending in CR LF), then an
// empty line, as on the wire.
std::string ProxyHeadsText(const std::vector<std::string>& heads);
std::vector<std::string> ParseProxyHeads(std::string_view text);

#ifndef _WIN32
// The routes the tests rely on: an echo for every method on any host, Set-Cookie lines,
// redirects (to a file, a short link, a POST that lands elsewhere), long, GBK and NUL bodies, and
// a body of exactly 64 KiB.
void RouteRequestTests(sim::SimServer& server);

// The server, the proxy and the refusing port in this process; corvanta-test-request-server
// serves one of these.
class InProcessRequestServer final : public RequestTestServer {
public:
    // `privateHost`, when given, is named in the certificate, and its requests are neither logged
    // nor faulted (the control channel's host).
    explicit InProcessRequestServer(const std::string& privateHost = {});
    ~InProcessRequestServer() override;

    bool Start(std::string* error);
    sim::SimServer& Server() { return server_; }

    std::uint16_t Port() const override { return server_.Port(); }
    std::uint16_t ProxyPort() const override { return proxy_.Port(); }
    std::uint16_t ClosedPort() const override { return closedPort_; }
    const std::string& CaPem() const override { return caPem_; }
    void AddFault(sim::FaultRule rule) override { server_.AddFault(std::move(rule)); }
    void ClearFaults() override { server_.ClearFaults(); }
    std::vector<sim::SimRequest> Requests() const override { return server_.Requests(); }
    void ClearRequests() override { server_.ClearRequests(); }
    std::vector<std::string> ProxyHeads() const override { return proxy_.Heads(); }
    void ClearProxyHeads() override { proxy_.ClearHeads(); }

private:
    sim::SimServer server_;
    testing::TunnelProxy proxy_;
    int refusingSocket_ = -1;  // bound, never listening: connections to its port are refused
    std::uint16_t closedPort_ = 0;
    std::string caPem_;
};
#endif

}  // namespace corvanta::test
