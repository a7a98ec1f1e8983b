/*
 * Runs two HTTPS servers inside the test process, one of them with an expired certificate, and
 * publishes their ports and CA certificates through peers_.
 */
#include <string>

#include "platform/AtomicFile.h"
#include "sim/server/SimServer.h"
#include "tests/net/TestPeers.h"

namespace corvanta::test {

struct InProcessPeers::Servers {
    sim::SimServer valid{sim::ServerOptions{.certificateNames = {kPeerHost, kOtherPeerHost}}};
    sim::SimServer expired{sim::ServerOptions{.certificateNames = {kPeerHost}, .expiredCertificate = true}};
};

InProcessPeers::InProcessPeers() : servers_(std::make_unique<Servers>()) {}
InProcessPeers::~InProcessPeers() = default;

bool InProcessPeers::Start(std::string* error) {
    for (sim::SimServer* server : {&servers_->valid, &servers_->expired}) {
        server->Route("*", "GET", "/echo", [](const sim::SimRequest&) { return sim::SimResponse::Json("{\"ok\":1}"); });
        if (!server->Start(error)) return false;
    }
    // The ports and CA files are read only once both servers have started, so a failed start
    // leaves peers_ unfilled.
    peers_.port = servers_->valid.Port();
    peers_.expiredPort = servers_->expired.Port();
    return ReadWholeFile(servers_->valid.CaFile(), peers_.caPem, error) &&
           ReadWholeFile(servers_->expired.CaFile(), peers_.expiredCaPem, error);
}

}  // namespace corvanta::test
