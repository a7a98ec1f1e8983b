#pragma once
// Where this installation's platform lives and the credentials it uses, in two INI files:
// deployment.ini (host names, network, pauses) and, next to it, secrets.ini (session cookie,
// signature, share token, proxy password), which is kept readable by its owner alone.
// No host is built in: with the hosts unset the program runs in demo mode.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "net/NetworkSettings.h"

namespace corvanta {

// The members follow the files' sections; the keys in the files keep their own spelling
// (MiniProgramHost, DefaultHomePage, ns_sig3, ...).
struct DeploymentSettings {
    // [hosts] host names only, without scheme or path.
    std::string miniProgramHost;
    std::string appHost;
    std::string merchantHost;
    std::string loginHost;
    std::string shortLinkHost;
    std::string miniProgramFrameHost;

    // [network]
    std::vector<std::string> resolveOverrides;  // "host:port:address"
    std::string caBundle;                       // PEM file with extra trusted roots
    std::string proxy;                          // "host:port"
    std::string proxyUser;
    std::int64_t maxResponseBytes = NetworkSettings::kDefaultMaxResponseBytes;
    int requestDeadlineMs = NetworkSettings::kDefaultRequestDeadlineMs;

    // [browser] the embedded browser's home page (a new tab, "载入URL") and the domain of the
    // cookies it plants when none is named ("." + the site's domain). Empty: a blank page, and
    // the home page's host.
    std::string defaultHomePage;
    std::string defaultCookieDomain;

    // [pauses] milliseconds; 0 allowed.
    int shelfPagePauseMs = 3000;
    int analysisPauseMs = 1000;

    // secrets.ini [secrets]
    std::string proxyPassword;
    std::string miniProgramCookie;  // the shelf requests' cookie text, "Cookie: " label included
    std::string shelfSignature;     // the "__NS_sig3" parameter of the shelf requests
    std::string shareToken = "Rb7KmN2qWc5TfYe";
    // Why the shelf requests cannot be signed, in the words a task row shows (secrets.ini
    // missing, unreadable, or without the session cookie or signature); empty when they can.
    std::string credentialsProblem;

    // All six hosts are set.
    bool IsConfigured() const;
    NetworkSettings Network() const;
};

// $CORVANTA_DEPLOYMENT when set, else UserConfigDir()/deployment.ini.
std::filesystem::path DeploymentSettingsPath();
// secrets.ini in the folder of `deploymentFile`.
std::filesystem::path SecretsPathFor(const std::filesystem::path& deploymentFile);

// Missing files or keys give the defaults. Problems (an unreadable number, a secrets file that
// others could read, which is then made private, a configured deployment without its secrets)
// are described in *warnings, never with a secret value in them.
DeploymentSettings LoadDeploymentSettings(const std::filesystem::path& file,
                                          std::vector<std::string>* warnings = nullptr);
// Writes both files, each replaced atomically, keeping the comments and unknown keys they
// already hold; secrets.ini gets mode 0600.
bool SaveDeploymentSettings(const DeploymentSettings& settings, const std::filesystem::path& file,
                            std::string* error = nullptr);

}  // namespace corvanta
