/*
 * Provides what the request tests connect to on this machine: an HTTPS server with fixed routes, a
 * tunnel proxy and a port that refuses connections. Start installs the routes, starts the server
 * and the proxy, and then reserves the port. StartRequestTestServer returns the object only when
 * all of that worked; otherwise the object is destroyed and the caller gets null with the reason
 * in *error.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "tests/net/RequestTestServer.h"

namespace corvanta::test {
namespace {

using sim::SimRequest;
using sim::SimResponse;

std::vector<std::string> CertificateNames(const std::string& privateHost) {
    std::vector<std::string> names = {kRequestHost, kOtherRequestHost};
    // Without this check an empty private host would put an empty name into the certificate.
    if (!privateHost.empty()) names.push_back(privateHost);
    return names;
}

}  // namespace

void RouteRequestTests(sim::SimServer& server) {
    // The port is asked for when a request arrives, because the routes are installed before the
    // server starts. The lambda holds a reference, so the server must outlive its routes.
    const auto url = [&server](const char* path) {
        return std::string("https://") + kRequestHost + ":" + std::to_string(server.Port()) + path;
    };
    const auto echo = [](const SimRequest&) { return SimResponse::Json("{\"ok\":1}"); };
    for (const char* method : {"GET", "POST", "PUT", "DELETE", "OPTIONS", "HEAD"}) {
        server.Route("*", method, "/echo", echo);
    }
    server.Route(kRequestHost, "GET", "/cookies", [](const SimRequest&) {
        SimResponse response = SimResponse::Json("{}");
        // Under the exact-case rule of CollectSetCookies these headers give "a=1; b=2", without
        // the lower-case line.
        response.AddHeader("Set-Cookie", "a=1; Path=/; HttpOnly")
            .AddHeader("set-cookie", "lower=1")
            .AddHeader("Set-Cookie", "b=2");
        return response;
    });
    server.Route(kRequestHost, "GET", "/to-file",
                 [](const SimRequest&) { return SimResponse::Redirect("file:///etc/hostname"); });
    server.Route(kRequestHost, "GET", "/short",
                 [url](const SimRequest&) { return SimResponse::Redirect(url("/echo?shareObjectId=42&x=1")); });
    server.Route(kRequestHost, "POST", "/moved",
                 [url](const SimRequest&) { return SimResponse::Redirect(url("/landed")); });
    // Only POST is routed here and the body is sent back, so following /moved shows whether the
    // client kept both method and body.
    server.Route(kRequestHost, "POST", "/landed",
                 [](const SimRequest& request) { return SimResponse::Json(request.body); });
    server.Route(kRequestHost, "GET", "/long",
                 [](const SimRequest&) { return SimResponse::Json(std::string(4096, 'x')); });
    server.Route(kRequestHost, "GET", "/exact",
                 [](const SimRequest&) { return SimResponse::Json(std::string(64 * 1024, 'x')); });
    server.Route(kRequestHost, "GET", "/gbk", [](const SimRequest&) {
        return SimResponse::Json("\xD6\xD0\xCE\xC4");  // 中文 in GBK
    });
    server.Route(kRequestHost, "GET", "/nul", [](const SimRequest&) {
        // The length is given because the text contains a NUL, at which a plain conversion would
        // stop: three bytes for the Chinese character, then "a", NUL and "b" make 6. The literal
        // is split since "a" would otherwise be read as another digit of the hex escape.
        return SimResponse::Json(
            std::string("\xE4\xB8\xAD"
                        "a\0b",
                        6));
    });
}

InProcessRequestServer::InProcessRequestServer(const std::string& privateHost)
    : server_(sim::ServerOptions{.certificateNames = CertificateNames(privateHost), .privateHost = privateHost}) {}

InProcessRequestServer::~InProcessRequestServer() {
    if (refusingSocket_ >= 0) ::close(refusingSocket_);
}

bool InProcessRequestServer::Start(std::string* error) {
    RouteRequestTests(server_);
    if (!server_.Start(error) || !ReadWholeFile(server_.CaFile(), caPem_, error)) return false;
    if (!proxy_.Start()) {
        if (error) *error = "the tunnel proxy did not start";
        return false;
    }
    // A port held without listening stays refused for as long as this runs: a port merely
    // closed again could be taken by anyone meanwhile.
    refusingSocket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the system choose a free one; getsockname then writes the
    // chosen port back into this structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (refusingSocket_ < 0 || ::bind(refusingSocket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(refusingSocket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (error) *error = "no loopback port to hold closed";
        return false;
    }
    closedPort_ = ntohs(address.sin_port);
    return true;
}

// RemoteRequestServer.cpp defines the same function, so a test program can link only one of the
// two.
std::unique_ptr<RequestTestServer> StartRequestTestServer(std::string* error) {
    auto server = std::make_unique<InProcessRequestServer>();
    if (!server->Start(error)) return nullptr;
    return server;
}

}  // namespace corvanta::test
