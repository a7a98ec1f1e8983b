#pragma once
// Secrets in the system keyring when one answers, else in a FileSecretStore. Calls block until
// the keyring answers or gives up after a short time-out; after a time-out the keyring is not
// asked again in this process. The keyring is only asked while a Qt application object exists.
// Any thread may call; the keyring itself is asked from one thread of the process.
#include <chrono>
#include <filesystem>

#include "secrets/FileSecretStore.h"

namespace corvanta {

class KeyringSecretStore : public SecretStore {
public:
    explicit KeyringSecretStore(std::filesystem::path fallbackFile = FileSecretStore::DefaultPath(),
                                std::chrono::milliseconds keyringTimeout = std::chrono::milliseconds(3000));

    std::optional<std::string> Read(std::string_view key) override;
    bool Write(std::string_view key, std::string_view value) override;
    bool Remove(std::string_view key) override;

    const std::filesystem::path& FallbackFile() const { return fallback_.File(); }

    enum class KeyringResult { Done, NotFound, Unavailable };

private:
    KeyringResult KeyringRead(std::string_view key, std::string& value);
    KeyringResult KeyringWrite(std::string_view key, std::string_view value);
    KeyringResult KeyringRemove(std::string_view key);
    bool KeyringUsable() const;

    FileSecretStore fallback_;
    std::chrono::milliseconds keyringTimeout_;
};

}  // namespace corvanta
