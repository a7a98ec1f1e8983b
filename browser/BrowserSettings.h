#pragma once
// What the embedded browser takes from the deployment: its home page and cookie domain, where
// its profile lives, which names it maps to other addresses and which CAs it trusts besides the
// system's (the deployment's CA bundle, as the request routine does).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "net/DeploymentSettings.h"

namespace corvanta {

struct BrowserSettings {
    std::string homePage = "about:blank";  // deployment.ini [browser] DefaultHomePage
    std::string cookieDomain;              // deployment.ini [browser] DefaultCookieDomain
    std::filesystem::path profileFolder;
    std::filesystem::path downloadFolder;
    std::string hostResolverRules;  // the engine's form of the deployment's resolve entries
    std::string trustedRootPem;     // the CA bundle's certificates (demo mode: the simulator's CA)
    bool disableSandbox = false;
};

// Every certificate of deployment.caBundle (a file, or PEM text) is trusted besides the
// system's roots; in demo mode that is the simulator's CA. Demo mode keeps a profile of its own
// and runs the engine without its sandbox when the program runs as root, which the sandbox
// refuses.
BrowserSettings BrowserSettingsFor(const DeploymentSettings& deployment, bool demo);

// "host:port:address[:port]" entries as "MAP host:port address:port" rules, comma separated.
std::string HostResolverRules(const std::vector<std::string>& resolveOverrides);

// What an address typed by the user opens: the text without its surrounding blanks, with
// "https://" in front when it names no scheme ("example.com/a" opens https://example.com/a).
std::string AddressToOpen(std::string_view typed);

// "." + the host of `homePage` when no cookie domain is configured.
std::string CookieDomainFor(const std::string& configured, const std::string& homePage);

}  // namespace corvanta
