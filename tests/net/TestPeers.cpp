#include "tests/net/TestPeers.h"

#include <cstdlib>
#include <string>

#include "tests/net/AnnounceFile.h"

namespace corvanta::test {

std::string AnnounceText(const PeerAddresses& peers) {
    return "port " + std::to_string(peers.port) + "\nexpired_port " + std::to_string(peers.expiredPort) + "\nca\n" +
           PemBlock(peers.caPem) + "expired_ca\n" + PemBlock(peers.expiredCaPem);
}

bool ParseAnnounce(std::string_view text, PeerAddresses& peers) {
    while (!text.empty()) {
        const std::string_view line = NextLine(text);
        if (line.starts_with("port ")) {
            if (!ParsePort(line.substr(5), peers.port)) return false;
        } else if (line.starts_with("expired_port ")) {
            if (!ParsePort(line.substr(13), peers.expiredPort)) return false;
        } else if (line == "ca") {
            peers.caPem = ReadPem(text);
        } else if (line == "expired_ca") {
            peers.expiredCaPem = ReadPem(text);
        } else if (!line.empty()) {
            return false;
        }
    }
    return peers.port != 0 && peers.expiredPort != 0 && !peers.caPem.empty() && !peers.expiredCaPem.empty();
}

NetworkSettings PeerSettings(const PeerAddresses& peers, bool trustCa) {
    NetworkSettings settings;
    for (const char* host : {kPeerHost, kOtherPeerHost, kUnnamedHost}) {
        settings.resolveOverrides.push_back(std::string(host) + ":" + std::to_string(peers.port) + ":127.0.0.1");
    }
    if (trustCa) settings.caBundle = peers.caPem;
    return settings;
}

NetworkSettings ExpiredPeerSettings(const PeerAddresses& peers) {
    NetworkSettings settings;
    settings.resolveOverrides = {std::string(kPeerHost) + ":" + std::to_string(peers.expiredPort) + ":127.0.0.1"};
    settings.caBundle = peers.expiredCaPem;
    return settings;
}

std::string PeerUrl(std::uint16_t port, std::string_view host, std::string_view path) {
    return "https://" + std::string(host) + ":" + std::to_string(port) + std::string(path);
}

const PeerAddresses* PeersForThisRun(std::string* error) {
    static std::string why;
    static const std::unique_ptr<PeerAddresses> peers = []() -> std::unique_ptr<PeerAddresses> {
        if (const char* file = std::getenv("CORVANTA_TEST_PEERS"); file != nullptr && *file != '\0') {
            std::string text;
            auto announced = std::make_unique<PeerAddresses>();
            if (!ReadAnnounceFile("CORVANTA_TEST_PEERS", text, &why)) {
                why = "the peers' file: " + why;
                return nullptr;
            }
            if (!ParseAnnounce(text, *announced)) {
                why = "the peers' file " + std::string(file) + " announces no peers";
                return nullptr;
            }
            return announced;
        }
#ifdef CORVANTA_IN_PROCESS_PEERS
        static InProcessPeers inProcess;
        if (!inProcess.Start(&why)) return nullptr;
        return std::make_unique<PeerAddresses>(inProcess.Peers());
#else
        why = "CORVANTA_TEST_PEERS names no file of corvanta-test-peers";
        return nullptr;
#endif
    }();
    if (!peers && error) *error = why;
    return peers.get();
}

}  // namespace corvanta::test
