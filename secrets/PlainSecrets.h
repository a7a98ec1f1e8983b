#pragma once
// A settings file may hold the token and the cookie text in the clear; they belong in the
// secret store.
#include <filesystem>

#include "secrets/SecretStore.h"

namespace corvanta {

// Moves a token or cookie text found in the settings file into `store` and removes it from the
// file. A value the store cannot take stays where it is.
void MovePlainSecrets(const std::filesystem::path& settingsFile, SecretStore& store);

}  // namespace corvanta
