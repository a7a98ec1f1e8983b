#include "net/DeploymentSettings.h"

#include <cstdlib>
#include <system_error>

#include "net/TextNumbers.h"
#include "platform/IniFile.h"
#include "platform/StandardPaths.h"

namespace corvanta {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHosts = "hosts";
constexpr std::string_view kNetwork = "network";
constexpr std::string_view kPauses = "pauses";
constexpr std::string_view kBrowser = "browser";
constexpr std::string_view kSecrets = "secrets";

struct HostKey {
    std::string_view key;
    std::string DeploymentSettings::*field;
};
constexpr HostKey kHostKeys[] = {
    {"MiniProgramHost", &DeploymentSettings::MiniProgramHost},
    {"AppHost", &DeploymentSettings::AppHost},
    {"MerchantHost", &DeploymentSettings::MerchantHost},
    {"LoginHost", &DeploymentSettings::LoginHost},
    {"ShortLinkHost", &DeploymentSettings::ShortLinkHost},
    {"MiniProgramFrameHost", &DeploymentSettings::MiniProgramFrameHost},
};

// Entries separated by commas or blanks (an IPv6 address holds colons, never either of them).
std::vector<std::string> SplitList(std::string_view text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find_first_of(", \t", start), text.size());
        if (end > start) items.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::string JoinList(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) text += ", ";
        text += item;
    }
    return text;
}

int ReadPause(const IniFile& ini, std::string_view key, int fallback, std::vector<std::string>* warnings) {
    const std::optional<std::string> text = ini.Find(kPauses, key);
    if (!text || text->empty()) return fallback;
    const bool digitsOnly = text->find_first_not_of("0123456789") == std::string::npos;
    const long long value = TextToInteger(*text);
    if (!digitsOnly || value > 3600 * 1000) {
        if (warnings) {
            warnings->push_back("[pauses] " + std::string(key) +
                                " is not a number of milliseconds"
                                " from 0 to 3600000; using " +
                                std::to_string(fallback));
        }
        return fallback;
    }
    return static_cast<int>(value);
}

// Secrets must stay the user's own: a file others can read is made private again.
void KeepPrivate(const fs::path& secrets, std::vector<std::string>* warnings) {
    std::error_code failed;
    const fs::perms mode = fs::status(secrets, failed).permissions();
    if (failed) return;
    const fs::perms others = fs::perms::group_all | fs::perms::others_all;
    if ((mode & others) == fs::perms::none) return;
    fs::permissions(secrets, others, fs::perm_options::remove, failed);
    if (warnings) {
        warnings->push_back(secrets.string() + " was readable by other users" +
                            (failed ? "; its mode could not be changed: " + failed.message()
                                    : "; it is now readable by its owner only"));
    }
}

}  // namespace

bool DeploymentSettings::IsConfigured() const {
    for (const HostKey& host : kHostKeys) {
        if ((this->*host.field).empty()) return false;
    }
    return true;
}

NetworkSettings DeploymentSettings::Network() const {
    NetworkSettings network;
    network.resolveOverrides = resolveOverrides;
    network.caBundle = caBundle;
    network.proxy = proxy;
    network.proxyUser = proxyUser;
    network.proxyPassword = proxyPassword;
    return network;
}

fs::path DeploymentSettingsPath() {
    if (const char* path = std::getenv("CORVANTA_DEPLOYMENT"); path && *path) return path;
    return UserConfigDir() / "deployment.ini";
}

fs::path SecretsPathFor(const fs::path& deploymentFile) { return deploymentFile.parent_path() / "secrets.ini"; }

DeploymentSettings LoadDeploymentSettings(const fs::path& file, std::vector<std::string>* warnings) {
    DeploymentSettings settings;
    IniFile ini;
    ini.Load(file);
    for (const HostKey& host : kHostKeys) settings.*host.field = ini.Value(kHosts, host.key);
    settings.resolveOverrides = SplitList(ini.Value(kNetwork, "resolve"));
    settings.caBundle = ini.Value(kNetwork, "ca_bundle");
    settings.proxy = ini.Value(kNetwork, "proxy");
    settings.proxyUser = ini.Value(kNetwork, "proxy_user");
    settings.DefaultHomePage = ini.Value(kBrowser, "DefaultHomePage");
    settings.DefaultCookieDomain = ini.Value(kBrowser, "DefaultCookieDomain");
    settings.shelfPagePauseMs = ReadPause(ini, "shelf_page_ms", settings.shelfPagePauseMs, warnings);
    settings.analysisPauseMs = ReadPause(ini, "analysis_ms", settings.analysisPauseMs, warnings);

    const fs::path secretsFile = SecretsPathFor(file);
    IniFile secrets;
    if (secrets.Load(secretsFile)) KeepPrivate(secretsFile, warnings);
    settings.proxyPassword = secrets.Value(kSecrets, "proxy_password");
    settings.miniProgramCookie = secrets.Value(kSecrets, "mini_program_cookie");
    settings.shelfSignature = secrets.Value(kSecrets, "ns_sig3");
    settings.shareToken = secrets.Value(kSecrets, "share_token", settings.shareToken);
    return settings;
}

bool SaveDeploymentSettings(const DeploymentSettings& settings, const fs::path& file, std::string* error) {
    IniFile ini;
    ini.Load(file);
    for (const HostKey& host : kHostKeys) ini.SetValue(kHosts, host.key, settings.*host.field);
    ini.SetValue(kNetwork, "resolve", JoinList(settings.resolveOverrides));
    ini.SetValue(kNetwork, "ca_bundle", settings.caBundle);
    ini.SetValue(kNetwork, "proxy", settings.proxy);
    ini.SetValue(kNetwork, "proxy_user", settings.proxyUser);
    ini.SetValue(kBrowser, "DefaultHomePage", settings.DefaultHomePage);
    ini.SetValue(kBrowser, "DefaultCookieDomain", settings.DefaultCookieDomain);
    ini.SetValue(kPauses, "shelf_page_ms", std::to_string(settings.shelfPagePauseMs));
    ini.SetValue(kPauses, "analysis_ms", std::to_string(settings.analysisPauseMs));

    const fs::path secretsFile = SecretsPathFor(file);
    IniFile secrets;
    secrets.Load(secretsFile);
    secrets.SetValue(kSecrets, "proxy_password", settings.proxyPassword);
    secrets.SetValue(kSecrets, "mini_program_cookie", settings.miniProgramCookie);
    secrets.SetValue(kSecrets, "ns_sig3", settings.shelfSignature);
    secrets.SetValue(kSecrets, "share_token", settings.shareToken);

    std::error_code failed;
    if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), failed);
    if (failed) {
        if (error) *error = "cannot create " + file.parent_path().string() + ": " + failed.message();
        return false;
    }
    // Secrets first: a failure then leaves the hosts unchanged as well.
    return secrets.Save(secretsFile, error, true) && ini.Save(file, error);
}

}  // namespace corvanta
