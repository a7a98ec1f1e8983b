/*
 * Carries the installation's settings between a DeploymentSettings object and two INI files, the
 * deployment file and the secrets file in the same folder. Loading starts from the object's
 * defaults, checks numbers against a range, then reads the secrets and works out whether the shelf
 * requests have their credentials. Saving loads both files again before changing keys, so that
 * other content survives. One table of host keys serves loading, saving and the test for a
 * configured deployment.
 */
#include "net/DeploymentSettings.h"

#include <cstdlib>
#include <system_error>

#include "net/TextNumbers.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/StandardPaths.h"

namespace corvanta {
namespace {

namespace fs = std::filesystem;

// Shared by loading and saving, so both use the same section names.
constexpr std::string_view kHosts = "hosts";
constexpr std::string_view kNetwork = "network";
constexpr std::string_view kPauses = "pauses";
constexpr std::string_view kBrowser = "browser";
constexpr std::string_view kSecrets = "secrets";

struct HostKey {
    std::string_view key;
    std::string DeploymentSettings::*field;
};
// A host added here is loaded, saved and also required by IsConfigured.
constexpr HostKey kHostKeys[] = {
    {"MiniProgramHost", &DeploymentSettings::miniProgramHost},
    {"AppHost", &DeploymentSettings::appHost},
    {"MerchantHost", &DeploymentSettings::merchantHost},
    {"LoginHost", &DeploymentSettings::loginHost},
    {"ShortLinkHost", &DeploymentSettings::shortLinkHost},
    {"MiniProgramFrameHost", &DeploymentSettings::miniProgramFrameHost},
};

// Entries separated by commas or blanks (an IPv6 address holds colons, never either of them).
std::vector<std::string> SplitList(std::string_view text) {
    // For "a, b" the comma ends "a", the blank right after it gives an empty piece that is
    // skipped, and "b" runs to the end. Repeated separators thus never make empty entries.
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a further separator find_first_of gives npos, which min turns into the end of
        // the text.
        const std::size_t end = std::min(text.find_first_of(", \t", start), text.size());
        if (end > start) items.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// The comma and blank written here are read back by SplitList as one gap, so the list survives a
// round trip as long as no entry holds either character.
std::string JoinList(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) text += ", ";
        text += item;
    }
    return text;
}

// A whole number from `low` to `high`; anything else keeps the fallback and is reported.
long long ReadNumber(const IniFile& ini, std::string_view section, std::string_view key, long long fallback,
                     long long low, long long high, std::string_view unit, std::vector<std::string>* warnings) {
    const std::optional<std::string> text = ini.Find(section, key);
    // A missing or empty key is normal and falls back without a warning.
    if (!text || text->empty()) return fallback;
    // Signs, blanks and decimal points are refused. Eighteen digits always fit a long long, so the
    // conversion cannot overflow.
    const bool digitsOnly = text->find_first_not_of("0123456789") == std::string::npos && text->size() <= 18;
    // Text that is no number becomes -1 and fails the range check below, which works only while
    // `low` is not negative. So "5s" as a pause gives -1, a warning and the fallback.
    const long long value = digitsOnly ? TextToInteger(*text) : -1;
    if (value < low || value > high) {
        if (warnings) {
            warnings->push_back("[" + std::string(section) + "] " + std::string(key) + " is not a number of " +
                                std::string(unit) + " from " + std::to_string(low) + " to " + std::to_string(high) +
                                "; using " + std::to_string(fallback));
        }
        return fallback;
    }
    return value;
}

int ReadPause(const IniFile& ini, std::string_view key, int fallback, std::vector<std::string>* warnings) {
    // The upper limit is one hour, 3,600,000 ms, so the cast to int loses nothing.
    return static_cast<int>(ReadNumber(ini, kPauses, key, fallback, 0, 3600 * 1000, "milliseconds", warnings));
}

}  // namespace

// Tests only that each host is filled in, not that it is well formed; a single empty one makes the
// answer false.
bool DeploymentSettings::IsConfigured() const {
    for (const HostKey& host : kHostKeys) {
        if ((this->*host.field).empty()) return false;
    }
    return true;
}

// A network setting not copied here would keep the default of NetworkSettings, whatever the file
// says.
NetworkSettings DeploymentSettings::Network() const {
    NetworkSettings network;
    network.resolveOverrides = resolveOverrides;
    network.caBundle = caBundle;
    network.proxy = proxy;
    network.proxyUser = proxyUser;
    network.proxyPassword = proxyPassword;
    network.maxResponseBytes = maxResponseBytes;
    network.requestDeadlineMs = requestDeadlineMs;
    return network;
}

fs::path DeploymentSettingsPath() {
    if (auto path = PathFromEnvironment("CORVANTA_DEPLOYMENT"); !path.empty()) return path;
    return UserConfigDir() / "deployment.ini";
}

// Since the folder follows the deployment file, $CORVANTA_DEPLOYMENT moves the secrets as well. A
// bare file name has an empty parent, which gives a relative "secrets.ini".
fs::path SecretsPathFor(const fs::path& deploymentFile) { return deploymentFile.parent_path() / "secrets.ini"; }

DeploymentSettings LoadDeploymentSettings(const fs::path& file, std::vector<std::string>* warnings) {
    DeploymentSettings settings;
    IniFile ini;
    // The result is not checked: without the file the hosts stay empty and IsConfigured answers
    // false.
    ini.Load(file);
    for (const HostKey& host : kHostKeys) settings.*host.field = ini.Value(kHosts, host.key);
    settings.resolveOverrides = SplitList(ini.Value(kNetwork, "resolve"));
    settings.caBundle = ini.Value(kNetwork, "ca_bundle");
    settings.proxy = ini.Value(kNetwork, "proxy");
    settings.proxyUser = ini.Value(kNetwork, "proxy_user");
    settings.maxResponseBytes = ReadNumber(ini, kNetwork, "max_response_bytes", settings.maxResponseBytes, 1,
                                           std::int64_t{1} << 40, "bytes", warnings);
    // The limit of 24 hours is 86,400,000 ms, which still fits an int.
    settings.requestDeadlineMs =
        static_cast<int>(ReadNumber(ini, kNetwork, "request_deadline_ms", settings.requestDeadlineMs, 1,
                                    24LL * 3600 * 1000, "milliseconds", warnings));
    settings.defaultHomePage = ini.Value(kBrowser, "DefaultHomePage");
    settings.defaultCookieDomain = ini.Value(kBrowser, "DefaultCookieDomain");
    settings.shelfPagePauseMs = ReadPause(ini, "shelf_page_ms", settings.shelfPagePauseMs, warnings);
    settings.analysisPauseMs = ReadPause(ini, "analysis_ms", settings.analysisPauseMs, warnings);

    const fs::path secretsFile = SecretsPathFor(file);
    IniFile secrets;
    const bool secretsRead = secrets.Load(secretsFile);
    // Secrets must stay the user's own: a file others can read is made private again.
    std::string warning;
    // The order of the tests matters: KeepOwnerOnly runs for every secrets file that was read,
    // even when the caller passed no list for warnings.
    if (secretsRead && KeepOwnerOnly(secretsFile, &warning) && !warning.empty() && warnings) {
        warnings->push_back(warning);
    }
    settings.proxyPassword = secrets.Value(kSecrets, "proxy_password");
    settings.miniProgramCookie = secrets.Value(kSecrets, "mini_program_cookie");
    settings.shelfSignature = secrets.Value(kSecrets, "ns_sig3");
    settings.shareToken = secrets.Value(kSecrets, "share_token", settings.shareToken);

    // Taking the error code keeps fs::exists from throwing; a check that fails counts as a missing
    // file.
    std::error_code failed;
    if (!secretsRead) {
        settings.credentialsProblem = fs::exists(secretsFile, failed) ? "无法读取secrets.ini" : "缺少secrets.ini";
    } else if (settings.miniProgramCookie.empty() || settings.shelfSignature.empty()) {
        // Only the cookie and the signature count here; an empty proxy password is no problem.
        settings.credentialsProblem = "secrets.ini未设置小程序凭据";
    }
    // Demo mode brings its own credentials; a real deployment without them is told once here.
    if (!settings.credentialsProblem.empty() && settings.IsConfigured() && warnings) {
        // Names the file and the keys but no value, so the warning can be shown or logged without
        // giving away a secret.
        warnings->push_back(secretsFile.string() +
                            (secretsRead ? " has no mini_program_cookie or ns_sig3"
                                         : (fs::exists(secretsFile, failed) ? " cannot be read" : " is missing")) +
                            ": whole-shop collection cannot run");
    }
    return settings;
}

// `credentialsProblem` is not written, because each load works it out again.
bool SaveDeploymentSettings(const DeploymentSettings& settings, const fs::path& file, std::string* error) {
    IniFile ini;
    ini.Load(file);
    for (const HostKey& host : kHostKeys) ini.SetValue(kHosts, host.key, settings.*host.field);
    ini.SetValue(kNetwork, "resolve", JoinList(settings.resolveOverrides));
    ini.SetValue(kNetwork, "ca_bundle", settings.caBundle);
    ini.SetValue(kNetwork, "proxy", settings.proxy);
    ini.SetValue(kNetwork, "proxy_user", settings.proxyUser);
    // Numbers are written unchecked; one outside the range ReadNumber accepts is replaced by the
    // default, with a warning, at the next load.
    ini.SetValue(kNetwork, "max_response_bytes", std::to_string(settings.maxResponseBytes));
    ini.SetValue(kNetwork, "request_deadline_ms", std::to_string(settings.requestDeadlineMs));
    ini.SetValue(kBrowser, "DefaultHomePage", settings.defaultHomePage);
    ini.SetValue(kBrowser, "DefaultCookieDomain", settings.defaultCookieDomain);
    ini.SetValue(kPauses, "shelf_page_ms", std::to_string(settings.shelfPagePauseMs));
    ini.SetValue(kPauses, "analysis_ms", std::to_string(settings.analysisPauseMs));

    const fs::path secretsFile = SecretsPathFor(file);
    IniFile secrets;
    // Loaded before the values are set, so that saving changes these four keys and keeps whatever
    // else the file holds.
    secrets.Load(secretsFile);
    secrets.SetValue(kSecrets, "proxy_password", settings.proxyPassword);
    secrets.SetValue(kSecrets, "mini_program_cookie", settings.miniProgramCookie);
    secrets.SetValue(kSecrets, "ns_sig3", settings.shelfSignature);
    secrets.SetValue(kSecrets, "share_token", settings.shareToken);

    std::error_code failed;
    // One call serves both files, as they share the folder. A bare file name has no folder to
    // create, and `failed` then stays clear.
    if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), failed);
    // The error code decides, not the return value, which is also false when the folder already
    // exists.
    if (failed) {
        if (error) *error = "cannot create " + file.parent_path().string() + ": " + failed.message();
        return false;
    }
    // Secrets first: a failure then leaves the hosts unchanged as well.
    return secrets.Save(secretsFile, error, true) && ini.Save(file, error);
}

}  // namespace corvanta
