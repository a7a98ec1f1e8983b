#include "tests/net/TestPeers.h"

#include <cstdlib>
#include <string>

#include "platform/AtomicFile.h"

namespace corvanta::test {
namespace {

constexpr std::string_view kEndCertificate = "-----END CERTIFICATE-----";

std::string_view NextLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool ParsePort(std::string_view text, std::uint16_t& port) {
    unsigned long value = 0;
    if (text.empty() || text.size() > 5) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value == 0 || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

// The CA's PEM lines up to its end line.
std::string ReadPem(std::string_view& text) {
    std::string pem;
    while (!text.empty()) {
        const std::string_view line = NextLine(text);
        pem.append(line).push_back('\n');
        if (line == kEndCertificate) return pem;
    }
    return {};
}

}  // namespace

std::string AnnounceText(const PeerAddresses& peers) {
    const auto block = [](std::string pem) {
        if (!pem.empty() && pem.back() != '\n') pem += '\n';
        return pem;
    };
    return "port " + std::to_string(peers.port) + "\nexpired_port " + std::to_string(peers.expiredPort) + "\nca\n" +
           block(peers.caPem) + "expired_ca\n" + block(peers.expiredCaPem);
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
            std::string path = file;
#ifdef _WIN32
            // A Linux path from the fixture: Wine shows the Linux root as drive Z.
            if (path.starts_with('/')) path.insert(0, "Z:");
#endif
            std::string text;
            auto announced = std::make_unique<PeerAddresses>();
            if (!ReadWholeFile(std::filesystem::path(std::u8string(path.begin(), path.end())), text, &why)) {
                why = "cannot read the peers' file " + path + ": " + why;
                return nullptr;
            }
            if (!ParseAnnounce(text, *announced)) {
                why = "the peers' file " + path + " announces no peers";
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
