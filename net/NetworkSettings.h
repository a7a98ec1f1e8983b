#pragma once
// Process-wide settings that every request reads when it starts: host overrides, extra trusted
// roots and the default proxy. Set once at start-up (or by a test) from any thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

struct NetworkSettings {
    // "host:port:address" entries: requests to host:port connect to address instead, keeping
    // the host name for TLS and the Host header; "host:port:address:port" also connects to
    // another port (how deployment hosts reach a simulator on a loopback port).
    std::vector<std::string> resolveOverrides;
    // Extra trusted roots: the path of a PEM file, or PEM text itself. They are trusted in
    // addition to the system's roots, never instead of them.
    std::string caBundle;
    // Used when a request names no proxy of its own: "host:port", with optional credentials.
    std::string proxy;
    std::string proxyUser;
    std::string proxyPassword;
    // Every request ends with "响应过大" when its body grows past this many bytes, and with a
    // time-out when it has not finished within this many milliseconds, however it trickles.
    std::int64_t maxResponseBytes = kDefaultMaxResponseBytes;
    int requestDeadlineMs = kDefaultRequestDeadlineMs;

    static constexpr std::int64_t kDefaultMaxResponseBytes = std::int64_t{64} * 1024 * 1024;
    static constexpr int kDefaultRequestDeadlineMs = 60 * 1000;
};

enum class OverrideKind { Invalid, Resolve, ConnectTo };
OverrideKind ClassifyOverride(std::string_view entry);

// The certificates of a CA-bundle setting in PEM: the setting itself when it holds PEM text,
// else the content of the file it names. False (with *error) when that file cannot be read.
// The embedded browser takes its extra roots from here too, so both trust the same ones.
bool CaBundlePem(const std::string& caBundle, std::string& pem, std::string* error = nullptr);

// False (and *error set, the previous settings kept) when an override is malformed, the CA
// bundle cannot be read or holds no certificate, or a limit is not positive.
bool SetNetworkSettings(NetworkSettings settings, std::string* error = nullptr);
NetworkSettings CurrentNetworkSettings();

// The loaded form the request routine works with.
class TrustedRoots;
struct ActiveNetworkSettings {
    NetworkSettings settings;
    std::shared_ptr<const TrustedRoots> extraRoots;  // null when no CA bundle is set
    std::uint64_t generation = 0;                    // changes with every successful SetNetworkSettings
};
std::shared_ptr<const ActiveNetworkSettings> ActiveSettings();

}  // namespace corvanta
