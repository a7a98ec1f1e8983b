#pragma once
// What the embedded browser takes from the deployment: its home page and cookie domain, where
// its profile lives, which names it maps to other addresses and which CA it trusts besides the
// system's (demo mode only).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "net/DeploymentSettings.h"

namespace corvanta {

struct BrowserSettings {
    std::string homePage = "about:blank";  // DefaultHomePage
    std::string cookieDomain;              // DefaultCookieDomain
    std::filesystem::path profileFolder;
    std::filesystem::path downloadFolder;
    std::string hostResolverRules;  // the engine's form of the deployment's resolve entries
    std::string trustedRootPem;     // demo mode and tests: the simulator's CA of this run
    bool disableSandbox = false;
};

// Demo mode keeps a profile of its own and trusts the simulator's CA (deployment.caBundle); it
// runs the engine without its sandbox when the program runs as root, which the sandbox refuses.
BrowserSettings BrowserSettingsFor(const DeploymentSettings& deployment, bool demo);

// "host:port:address[:port]" entries as "MAP host:port address:port" rules, comma separated.
std::string HostResolverRules(const std::vector<std::string>& resolveOverrides);

// What an address typed by the user opens: the text without its surrounding blanks, with
// "https://" in front when it names no scheme ("example.com/a" opens https://example.com/a).
std::string AddressToOpen(std::string_view typed);

// "." + the host of `homePage` when no cookie domain is configured.
std::string CookieDomainFor(const std::string& configured, const std::string& homePage);

}  // namespace corvanta
