#pragma once
// Secrets in the Windows Credential Manager: generic credentials of the user named
// "Corvanta/<key>", kept on this machine (not roaming), the value's UTF-8 bytes as the secret.
// A value longer than one credential may hold goes into numbered parts written before the
// credential that names them, so a write cut short leaves the previous value readable.
// Any thread may call. No Qt: the command line uses it on Windows.
#include <string>

#include "secrets/SecretStore.h"

namespace corvanta {

class CredentialSecretStore : public SecretStore {
public:
    // `prefix` is put before every key ("Corvanta/" by default); tests use their own.
    explicit CredentialSecretStore(std::string prefix = "Corvanta/");

    std::optional<std::string> Read(std::string_view key) override;
    bool Write(std::string_view key, std::string_view value) override;
    bool Remove(std::string_view key) override;

private:
    std::string prefix_;
};

}  // namespace corvanta
