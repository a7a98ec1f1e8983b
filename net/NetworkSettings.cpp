/*
 * Checks, loads and publishes the settings shared by the whole process. SetNetworkSettings
 * validates a candidate, loads its certificates and swaps in a new immutable snapshot;
 * ActiveSettings hands out the current one. A reader holding a snapshot keeps a consistent set
 * even while another thread replaces it. The mutex covers only the exchange of the pointer, so
 * file reading and parsing do not hold up readers.
 */
#include "net/NetworkSettings.h"

#include <algorithm>
#include <mutex>

#include "net/TrustedRoots.h"
#include "platform/AtomicFile.h"
#include "platform/Utf8Path.h"

namespace corvanta {
namespace {

std::mutex settingsMutex;
// Starts as a default object, so ActiveSettings has something to return before the first
// SetNetworkSettings, and generation can be read without a null check.
std::shared_ptr<const ActiveNetworkSettings> activeSettings = std::make_shared<const ActiveNetworkSettings>();

bool HasLineBreak(const std::string& text) {
    // The explicit length 3 puts the NUL character into the searched set; a plain literal would
    // end before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// "host:port:address" as libcurl resolves it, or "host:port:address:port" to connect to another
// port as well (how deployment hosts on port 443 reach a simulator on a free loopback port).
// An IPv6 address goes in brackets.
OverrideKind ClassifyOverride(std::string_view entry) {
    if (HasLineBreak(std::string(entry))) return OverrideKind::Invalid;
    const std::size_t first = entry.find(':');
    if (first == std::string_view::npos || first == 0) return OverrideKind::Invalid;
    const std::size_t second = entry.find(':', first + 1);
    if (second == std::string_view::npos || !AllDigits(entry.substr(first + 1, second - first - 1))) {
        return OverrideKind::Invalid;
    }
    std::string_view address = entry.substr(second + 1);
    std::string_view port;
    // An IPv6 address has colons of its own, so the port is looked for only after the bracket:
    // "h:443:[::1]:8443" gives address "[::1]" and port "8443".
    if (!address.empty() && address.front() == '[') {
        const std::size_t close = address.find(']');
        if (close == std::string_view::npos) return OverrideKind::Invalid;
        if (close + 1 < address.size()) {
            if (address[close + 1] != ':') return OverrideKind::Invalid;
            port = address.substr(close + 2);
            if (!AllDigits(port)) return OverrideKind::Invalid;
        }
        address = address.substr(0, close + 1);
    } else if (const std::size_t colon = address.find(':'); colon != std::string_view::npos) {
        port = address.substr(colon + 1);
        address = address.substr(0, colon);
        if (!AllDigits(port)) return OverrideKind::Invalid;
    }
    if (address.empty() || address == "[]") return OverrideKind::Invalid;
    return port.empty() ? OverrideKind::Resolve : OverrideKind::ConnectTo;
}

namespace {

// Returns false so that callers can report and leave in one statement; error may be null.
bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

}  // namespace

bool CaBundlePem(const std::string& caBundle, std::string& pem, std::string* error) {
    // The marker alone decides between text and path, so PEM text is accepted without touching the
    // disk.
    if (caBundle.find("-----BEGIN") != std::string::npos) {
        pem = caBundle;
        return true;
    }
    if (!ReadWholeFile(PathFromUtf8(caBundle), pem)) return Fail(error, "cannot read the CA bundle " + caBundle);
    return true;
}

bool SetNetworkSettings(NetworkSettings settings, std::string* error) {
    // Every check and the certificate loading come before the swap, so a failure at any point
    // leaves the active settings as they were.
    for (const std::string& entry : settings.resolveOverrides) {
        if (ClassifyOverride(entry) == OverrideKind::Invalid) {
            return Fail(error, "resolve override is not host:port:address[:port]: " + entry);
        }
    }
    if (HasLineBreak(settings.proxy) || HasLineBreak(settings.proxyUser) || HasLineBreak(settings.proxyPassword)) {
        return Fail(error, "proxy settings must not hold line breaks");
    }
    if (settings.maxResponseBytes <= 0 || settings.requestDeadlineMs <= 0) {
        return Fail(error, "the response size limit and the request deadline must be positive");
    }
    auto next = std::make_shared<ActiveNetworkSettings>();
    if (!settings.caBundle.empty()) {
        std::string pem;
        // Decides whether the error message names the setting: a path helps the reader, whereas
        // inline text would put the whole bundle into the message.
        const bool inline_ = settings.caBundle.find("-----BEGIN") != std::string::npos;
        if (!CaBundlePem(settings.caBundle, pem, error)) return false;
        std::string why;
        next->extraRoots = TrustedRoots::FromPem(pem, &why);
        if (!next->extraRoots) {
            return Fail(error, why + (inline_ ? std::string() : ": " + settings.caBundle));
        }
    }
    // Must follow the last use of settings, since the bundle path in the error message above is
    // read from it.
    next->settings = std::move(settings);
    std::lock_guard lock(settingsMutex);
    // Read and published under one lock, so two concurrent calls cannot end up with the same
    // generation.
    next->generation = activeSettings->generation + 1;
    activeSettings = std::move(next);
    return true;
}

// Returns a copy, which later changes do not affect.
NetworkSettings CurrentNetworkSettings() { return ActiveSettings()->settings; }

std::shared_ptr<const ActiveNetworkSettings> ActiveSettings() {
    std::lock_guard lock(settingsMutex);
    return activeSettings;
}

}  // namespace corvanta
