// corvanta-test-request-server: the request routine tests' server, proxy and refusing port as a
// Linux process of their own, with a control channel, for test programs that cannot hold them
// (the Windows build, run under Wine). Writes what the fixture needs to the file it is given
// (owner-only: it holds the control key), then serves until SIGTERM or SIGINT.
#include <iostream>
#include <string>

#include "tests/net/AnnounceFile.h"
#include "tests/net/RequestTestServer.h"
#include "tests/remote/ControlChannel.h"

namespace {

constexpr const char* kControlHost = "control.request.corvanta.test";

}  // namespace

int main(int argc, char** argv) {
    using namespace corvanta;
    if (argc != 2) {
        std::cerr << "usage: corvanta-test-request-server ANNOUNCE-FILE\n";
        return 2;
    }
    test::BlockStopSignals();

    test::InProcessRequestServer server(kControlHost);
    test::AnnouncedRequestServer announced;
    announced.controlHost = kControlHost;
    announced.controlKey = test::NewControlKey();
    test::RouteServerControl(server.Server(), kControlHost, announced.controlKey);
    test::RouteControlCall(server.Server(), kControlHost, announced.controlKey, test::control::kProxyHeads,
                           [&server](const sim::SimRequest&) {
                               sim::SimResponse response;
                               response.body = test::ProxyHeadsText(server.ProxyHeads());
                               response.AddHeader("Content-Type", "text/plain");
                               return response;
                           });
    test::RouteControlCall(server.Server(), kControlHost, announced.controlKey, test::control::kClearProxyHeads,
                           [&server](const sim::SimRequest&) {
                               server.ClearProxyHeads();
                               return sim::SimResponse::Json(R"({"result":1})");
                           });
    std::string error;
    if (!server.Start(&error)) {
        std::cerr << "corvanta-test-request-server: " << error << "\n";
        return 1;
    }
    announced.port = server.Port();
    announced.proxyPort = server.ProxyPort();
    announced.closedPort = server.ClosedPort();
    announced.caPem = server.CaPem();
    return test::AnnounceAndServe("corvanta-test-request-server", argv[1], test::RequestServerAnnounceText(announced),
                                  true);
}
