#include "platform/ProgramSettings.h"

#include <cstdlib>
#include <mutex>

#include "platform/IniFile.h"
#include "platform/StandardPaths.h"

namespace corvanta {

namespace {
constexpr std::string_view kFileName = "cofig.ini";
// The token and the cookie are written from different places; each write reads the file
// afresh, so two at once must not lose one another's value.
std::mutex writeMutex;
}  // namespace

ProgramSettings::ProgramSettings(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path ProgramSettings::DefaultPath() {
    if (auto overridden = PathFromEnvironment("CORVANTA_CONFIG_INI"); !overridden.empty()) return overridden;
    // Installed programs usually live in a folder the user cannot write.
    const std::filesystem::path programDir = ProgramDir();
    if (FolderWritable(programDir)) return programDir / kFileName;
    return UserConfigDir() / kFileName;
}

std::string ProgramSettings::Read(std::string_view section, std::string_view key) const {
    IniFile ini;
    ini.Load(file_);
    return ini.Value(section, key);
}

bool ProgramSettings::Write(std::string_view section, std::string_view key, std::string_view value) {
    const std::lock_guard lock(writeMutex);
    IniFile ini;
    if (!ini.LoadForUpdate(file_)) return false;
    ini.SetValue(section, key, value);
    if (file_.has_parent_path()) {
        std::error_code ignored;
        std::filesystem::create_directories(file_.parent_path(), ignored);
    }
    return ini.Save(file_, nullptr, /*ownerOnly=*/true);
}

std::string ProgramSettings::Token() const { return Read("token", "token"); }
bool ProgramSettings::SetToken(std::string_view token) { return Write("token", "token", token); }
std::string ProgramSettings::Cookie() const { return Read("cookie", "cookie"); }
bool ProgramSettings::SetCookie(std::string_view cookie) { return Write("cookie", "cookie", cookie); }

}  // namespace corvanta
