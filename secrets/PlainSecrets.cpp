#include "secrets/PlainSecrets.h"

#include <string_view>

#include "platform/IniFile.h"

namespace corvanta {

void MovePlainSecrets(const std::filesystem::path& settingsFile, SecretStore& store) {
    IniFile ini;
    if (!ini.Load(settingsFile)) return;
    bool moved = false;
    for (const std::string_view section : {SecretStore::kToken, SecretStore::kCookie}) {
        // The settings file names its section and key alike: [token] token, [cookie] cookie.
        const auto value = ini.Find(section, section);
        if (!value) continue;
        if (!value->empty() && !store.Write(section, *value)) continue;
        ini.RemoveKey(section, section);
        moved = true;
    }
    if (moved) ini.Save(settingsFile, nullptr, true);
}

}  // namespace corvanta
