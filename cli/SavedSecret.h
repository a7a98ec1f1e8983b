#pragma once
// The selection-pool token and the store session for a command: from the file an option names,
// from demo mode, or from where the desktop program saved them (the system keyring, else the
// owner-only secrets file). Never from the command line itself, where other users could read it.
#include <optional>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"

namespace corvanta::cli {

// `fileOption` names the option with the file ("token-file"); `demoValue` wins when not empty;
// `key` is the secret store's key. Nothing, with *error set, when the named file cannot be read.
std::optional<std::string> ReadSavedSecret(const CommandLine& line, std::string_view fileOption,
                                           const std::string& demoValue, std::string_view key, std::string* error);

}  // namespace corvanta::cli
