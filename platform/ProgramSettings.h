#pragma once
// "cofig.ini" (spelt so): the selection-pool token and the merchant-console cookie text.
// Both are credentials, so the file is written readable by its owner only.
#include <filesystem>
#include <string>
#include <string_view>

namespace corvanta {

class ProgramSettings {
public:
    explicit ProgramSettings(std::filesystem::path file = DefaultPath());
    // $CORVANTA_CONFIG_INI when set; else ProgramDir()/cofig.ini when that folder is writable,
    // else UserConfigDir()/cofig.ini.
    static std::filesystem::path DefaultPath();

    std::string Token() const;  // empty when missing
    bool SetToken(std::string_view token);
    std::string Cookie() const;  // empty when missing
    bool SetCookie(std::string_view cookie);
    const std::filesystem::path& Path() const { return file_; }

private:
    std::string Read(std::string_view section, std::string_view key) const;
    bool Write(std::string_view section, std::string_view key, std::string_view value);

    std::filesystem::path file_;
};

}  // namespace corvanta
