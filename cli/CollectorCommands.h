#pragma once
// The four collector subcommands (shop, pool, share, analyse): inputs from a file or standard
// input, the tab's options, results as CSV or JSON lines, failures on standard error.
#include <csignal>
#include <string>
#include <vector>

#include "collect/CollectorConfig.h"

namespace corvanta::cli {

struct Environment {
    CollectorConfig config;
    std::string demoPoolToken;  // set in demo mode: the simulated account's token
};

// Exit status: 0 when every task succeeded, 1 when any failed, 2 on a usage error.
int RunCollectorCommand(const std::string& name, const std::vector<std::string>& words, Environment& environment);

bool IsCollectorCommand(const std::string& name);

// Blocks SIGINT and SIGTERM for this thread and every thread started after it; a run then stops
// cleanly on them. Call first thing in main, before any thread exists.
void BlockStopSignals();
sigset_t StopSignals();
std::string CollectorCommandsSummary();

}  // namespace corvanta::cli
