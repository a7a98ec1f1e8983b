#pragma once
// Credentials (the selection-pool token, the merchant-console cookie text) kept out of the
// settings files. The program picks the store once: the keyring one for the window, the file
// one where no keyring may be asked (demo mode, the command line), the memory one in tests.
#include <optional>
#include <string>
#include <string_view>

namespace corvanta {

class SecretStore {
public:
    static constexpr std::string_view kToken = "token";
    static constexpr std::string_view kCookie = "cookie";

    virtual ~SecretStore() = default;

    // Nothing when the key holds no value.
    virtual std::optional<std::string> Read(std::string_view key) = 0;
    virtual bool Write(std::string_view key, std::string_view value) = 0;
    virtual bool Remove(std::string_view key) = 0;
};

}  // namespace corvanta
