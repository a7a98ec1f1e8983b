#pragma once
// Credentials (the selection-pool token, the merchant-console cookie text) kept out of the
// settings files: in the system keyring when one answers, else in a file only the user can
// read. Calls block until the keyring answers or gives up after a short time-out; after a
// time-out the keyring is not asked again in this process.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvanta {

class SecretStore {
public:
    static constexpr std::string_view kToken = "token";
    static constexpr std::string_view kCookie = "cookie";

    // $CORVANTA_SECRETS_FILE when set, else the user's configuration folder.
    static std::filesystem::path DefaultFallbackPath();
    // False when $CORVANTA_KEYRING is "0" or "off", or when no Qt application object exists.
    static bool KeyringWanted();

    explicit SecretStore(std::filesystem::path fallbackFile = DefaultFallbackPath(), bool useKeyring = KeyringWanted(),
                         std::chrono::milliseconds keyringTimeout = std::chrono::milliseconds(3000));

    // Nothing when the key holds no value.
    std::optional<std::string> Read(std::string_view key);
    bool Write(std::string_view key, std::string_view value);
    bool Remove(std::string_view key);

    const std::filesystem::path& FallbackFile() const { return fallbackFile_; }

    enum class KeyringResult { Done, NotFound, Unavailable };

private:
    KeyringResult KeyringRead(std::string_view key, std::string& value);
    KeyringResult KeyringWrite(std::string_view key, std::string_view value);
    KeyringResult KeyringRemove(std::string_view key);
    bool KeyringUsable() const;

    std::optional<std::string> FileRead(std::string_view key) const;
    bool FileWrite(std::string_view key, const std::optional<std::string>& value);

    std::filesystem::path fallbackFile_;
    bool useKeyring_;
    std::chrono::milliseconds keyringTimeout_;
};

}  // namespace corvanta
