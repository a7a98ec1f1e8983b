#pragma once
// Secrets in one JSON file that only its owner may read (mode 0600), written atomically.
#include <filesystem>

#include "secrets/SecretStore.h"

namespace corvanta {

class FileSecretStore : public SecretStore {
public:
    // $CORVANTA_SECRETS_FILE when set, else "corvanta/secrets.json" in the user's configuration folder.
    static std::filesystem::path DefaultPath();

    explicit FileSecretStore(std::filesystem::path file = DefaultPath());

    std::optional<std::string> Read(std::string_view key) override;
    bool Write(std::string_view key, std::string_view value) override;
    bool Remove(std::string_view key) override;

    const std::filesystem::path& File() const { return file_; }

private:
    bool Store(std::string_view key, const std::optional<std::string_view>& value);

    std::filesystem::path file_;
};

}  // namespace corvanta
