#pragma once
// "corvanta store products|flash-create|flash-list|flash-cancel": the flash-sale tab's store
// features on the command line, with the session the window saved (or --cookie-file).
#include <string>
#include <vector>

#include "cli/CollectorCommands.h"
#include "cli/CommandLine.h"

namespace corvanta::cli {

// `words` follow "store": the subcommand, then its options. Exit status: 0 when every row
// succeeded, 1 when any failed (or a listing ended early), 2 on a usage error.
int RunStoreCommand(const std::vector<std::string>& words, Environment& environment);
std::vector<CommandSummary> StoreCommandsSummary();

}  // namespace corvanta::cli
