/*
 * Reads and writes one key of an INI file that is opened afresh on each call, so no answer is
 * cached.
 */
#include "platform/DisclaimerSettings.h"

#include <cstdlib>

#include "platform/IniFile.h"
#include "platform/StandardPaths.h"

namespace corvanta {

namespace {
constexpr std::string_view kSection = "免责声明";
constexpr std::string_view kKey = "用户是否已阅读并同意";
}  // namespace

DisclaimerSettings::DisclaimerSettings(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path DisclaimerSettings::DefaultPath() {
    if (auto overridden = PathFromEnvironment("CORVANTA_DISCLAIMER_INI"); !overridden.empty()) return overridden;
    return DocumentsDir() / "免责声明.ini";
}

std::string DisclaimerSettings::Answer() const {
    IniFile ini;
    ini.Load(file_);
    return ini.Value(kSection, kKey, kUnanswered);
}

bool DisclaimerSettings::Agreed() const { return Answer() == kAgreed; }

bool DisclaimerSettings::WriteAnswer(std::string_view answer) {
    IniFile ini;
    // Saving after a failed read would replace the file's other content with this one key.
    if (!ini.LoadForUpdate(file_)) return false;
    ini.SetValue(kSection, kKey, answer);
    // A failure here is not reported on its own; the result is that of Save, which needs the
    // folder.
    std::error_code ignored;
    // A fresh account may have no Documents folder yet.
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ignored);
    return ini.Save(file_);
}

}  // namespace corvanta
