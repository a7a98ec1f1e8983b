#pragma once
// The HTTPS peers of the certificate tests: a server whose certificate names kPeerHost and
// kOtherPeerHost, which kUnnamedHost also reaches (a name its certificate does not hold), and a
// server whose certificate has expired; both answer GET /echo. Linux test programs start them
// in process; test programs of the Windows build, run under Wine, cannot (the simulator's server
// is built on OpenSSL) and use those of the Linux helper corvanta-test-peers, which a test
// fixture starts and which announces them in the file named by CORVANTA_TEST_PEERS.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/NetworkSettings.h"

namespace corvanta::test {

inline constexpr const char* kPeerHost = "api.test";
inline constexpr const char* kOtherPeerHost = "other.test";
inline constexpr const char* kUnnamedHost = "unnamed.test";

struct PeerAddresses {
    std::uint16_t port = 0;  // the server whose certificate is valid
    std::string caPem;
    std::uint16_t expiredPort = 0;  // the server whose certificate has expired
    std::string expiredCaPem;
};

// The announcement file's text, and back; false when the text is not one.
std::string AnnounceText(const PeerAddresses& peers);
bool ParseAnnounce(std::string_view text, PeerAddresses& peers);

// Every peer host routed to the valid server, its CA trusted unless `trustCa` is false.
NetworkSettings PeerSettings(const PeerAddresses& peers, bool trustCa = true);
// kPeerHost routed to the expired server, its CA trusted.
NetworkSettings ExpiredPeerSettings(const PeerAddresses& peers);
std::string PeerUrl(std::uint16_t port, std::string_view host, std::string_view path);

// The peers of this test program: announced by CORVANTA_TEST_PEERS when it is set, else started
// in this process where the simulator's server is built in. Null, with *error, when neither.
const PeerAddresses* PeersForThisRun(std::string* error);

// The two servers in this process (Linux).
class InProcessPeers {
public:
    InProcessPeers();
    ~InProcessPeers();
    InProcessPeers(const InProcessPeers&) = delete;
    InProcessPeers& operator=(const InProcessPeers&) = delete;

    bool Start(std::string* error);
    const PeerAddresses& Peers() const { return peers_; }

private:
    struct Servers;
    std::unique_ptr<Servers> servers_;
    PeerAddresses peers_;
};

}  // namespace corvanta::test
