#include "browser/BrowserSettings.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include "net/NetworkSettings.h"
#include "platform/StandardPaths.h"

namespace corvanta {

namespace {

// "host:port" or "[v6]:port" from the front of `entry`; the rest after the separating colon
// goes to *rest. False when there is no such part.
bool TakeHostPort(std::string_view& entry, std::string& hostPort) {
    std::size_t hostEnd = 0;
    if (!entry.empty() && entry.front() == '[') {
        hostEnd = entry.find(']');
        if (hostEnd == std::string_view::npos) return false;
        ++hostEnd;
    } else {
        hostEnd = entry.find(':');
        if (hostEnd == std::string_view::npos) return false;
    }
    if (hostEnd >= entry.size() || entry[hostEnd] != ':') return false;
    const std::size_t portEnd = std::min(entry.find(':', hostEnd + 1), entry.size());
    const std::string_view port = entry.substr(hostEnd + 1, portEnd - hostEnd - 1);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) return false;
    hostPort = std::string(entry.substr(0, portEnd));
    entry = portEnd < entry.size() ? entry.substr(portEnd + 1) : std::string_view();
    return true;
}

}  // namespace

std::string HostResolverRules(const std::vector<std::string>& resolveOverrides) {
    std::string rules;
    for (const std::string& line : resolveOverrides) {
        std::string_view entry = line;
        std::string from;
        if (!TakeHostPort(entry, from) || entry.empty()) continue;
        const std::string port = from.substr(from.rfind(':') + 1);
        std::string to;
        std::string_view address = entry;
        // An address with a port of its own ("127.0.0.1:8443", "[::1]:8443"), else the same port.
        if (!TakeHostPort(address, to) || !address.empty()) to = std::string(entry) + ":" + port;
        // Only characters a host, an address and a port are made of: the rules go to the engine
        // as one command-line switch.
        const std::string both = from + to;
        if (both.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") !=
            std::string::npos) {
            continue;
        }
        if (!rules.empty()) rules += ", ";
        rules += "MAP " + from + " " + to;
    }
    return rules;
}

std::string CookieDomainFor(const std::string& configured, const std::string& homePage) {
    if (!configured.empty()) return configured;
    const std::size_t scheme = homePage.find("://");
    if (scheme == std::string::npos) return {};
    const std::size_t start = scheme + 3;
    const std::size_t end = std::min(homePage.find_first_of(":/?#", start), homePage.size());
    return end > start ? "." + homePage.substr(start, end - start) : std::string();
}

BrowserSettings BrowserSettingsFor(const DeploymentSettings& deployment, bool demo) {
    BrowserSettings settings;
    if (!deployment.defaultHomePage.empty()) settings.homePage = deployment.defaultHomePage;
    settings.cookieDomain = CookieDomainFor(deployment.defaultCookieDomain, deployment.defaultHomePage);
    settings.profileFolder = demo ? UserDataDir() / "demo" / "browser" : UserDataDir() / "browser";
    settings.downloadFolder = DownloadsDir();
    settings.hostResolverRules = HostResolverRules(deployment.resolveOverrides);
    // The request routine's extra roots, in every mode: a deployment with a private CA logs in
    // through the browser. An unreadable bundle leaves the system's roots alone (the request
    // routine refuses to start with it).
    if (!deployment.caBundle.empty()) CaBundlePem(deployment.caBundle, settings.trustedRootPem);
    if (demo) {
#ifndef _WIN32
        // Chromium's sandbox does not start for root on Linux.
        settings.disableSandbox = geteuid() == 0;
#endif
    }
    return settings;
}

std::string AddressToOpen(std::string_view typed) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const auto first = typed.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    typed = typed.substr(first, typed.find_last_not_of(kBlanks) - first + 1);
    // A scheme is a letter, then letters, digits, "+", "-" or ".", then ":". "host:8080/a" is a
    // host with a port, and "about:blank" or "data:..." name schemes without "//".
    const auto colon = typed.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        const std::string_view scheme = typed.substr(0, colon);
        auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        bool isScheme = letter(scheme[0]);
        for (const char c : scheme) {
            isScheme = isScheme && (letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
        }
        const std::string_view rest = typed.substr(colon + 1);
        const bool port = !rest.empty() && rest[0] >= '0' && rest[0] <= '9';
        if (isScheme && (rest.starts_with("//") || !port)) return std::string(typed);
    }
    return "https://" + std::string(typed);
}

}  // namespace corvanta
