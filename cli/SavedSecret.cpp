#include "cli/SavedSecret.h"

#include <iostream>

#include "platform/AtomicFile.h"
#include "platform/Utf8Path.h"

#ifdef _WIN32
#include "secrets/CredentialSecretStore.h"
#elif defined(CORVANTA_KEYRING)
#include "secrets/KeyringSecretStore.h"
#endif

namespace corvanta::cli {

std::optional<std::string> ReadSavedSecret(const CommandLine& line, std::string_view fileOption,
                                           const std::string& demoValue, std::string_view key, std::string* error) {
    const std::string option(fileOption);
    if (const auto file = line.Value(option)) {
        std::string value, why;
        if (!ReadWholeFile(PathFromUtf8(*file), value, &why)) {
            *error = "cannot read the file of --" + option + ": " + why;
            return std::nullopt;
        }
        // Like the settings' secrets file: readable by its owner only.
        std::string warning;
        if (KeepOwnerOnly(PathFromUtf8(*file), &warning) && !warning.empty())
            std::cerr << "corvanta: " << warning << "\n";
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
        return value;
    }
    if (!demoValue.empty()) return demoValue;
#ifdef _WIN32
    CredentialSecretStore secrets;
    return secrets.Read(key).value_or(std::string());
#elif defined(CORVANTA_KEYRING)
    // The window saves into the keyring when one answers; the store runs its jobs in a local
    // event loop of the program's QCoreApplication and falls back to the file.
    KeyringSecretStore secrets;
    return secrets.Read(key).value_or(std::string());
#else
    // A build without a secret store has nothing saved: the option's file is the only source.
    (void)key;
    return std::string();
#endif
}

}  // namespace corvanta::cli
