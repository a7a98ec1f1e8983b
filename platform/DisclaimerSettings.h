#pragma once
// The user's answer to the disclaimer, kept per user in "免责声明.ini" in the Documents folder.
#include <filesystem>
#include <string>
#include <string_view>

namespace corvanta {

class DisclaimerSettings {
public:
    static constexpr std::string_view kAgreed = "已同意";
    static constexpr std::string_view kRefused = "不同意";
    static constexpr std::string_view kUnanswered = "未阅读";

    explicit DisclaimerSettings(std::filesystem::path file = DefaultPath());
    // $CORVANTA_DISCLAIMER_INI when set, else DocumentsDir()/免责声明.ini.
    static std::filesystem::path DefaultPath();

    std::string Answer() const;                 // kUnanswered when the file, section or key is missing
    bool Agreed() const;                        // only the exact text kAgreed counts
    bool WriteAnswer(std::string_view answer);  // keeps the file's other content
    const std::filesystem::path& Path() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace corvanta
