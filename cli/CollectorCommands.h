#pragma once
// The four collector subcommands (shop, pool, share, analyse): inputs from a file or standard
// input, the tab's options, results as CSV or JSON lines, failures on standard error.
#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "collect/CollectorConfig.h"
#include "platform/MemoryWindow.h"
#include "platform/StopToken.h"
#include "store/StoreConfig.h"

namespace corvanta::cli {

struct Environment {
    CollectorConfig config;
    StoreConfig store;
    std::string demoPoolToken;    // set in demo mode: the simulated account's token
    std::string demoStoreCookie;  // set in demo mode: a login of the simulated merchant
};

class CommandLine;
struct OptionSpec;
struct OutputOptions;

// The options of every run that writes a result list: --output, --format, --utf8,
// --retry-pause-ms, --quiet and --help.
const std::vector<OptionSpec>& RunOptions();

// --output, --format and --utf8; false with *error on an unknown format.
bool OutputFromLine(const CommandLine& line, OutputOptions& output, std::string* error);

// The inputs named by --input (a file, or "-" for standard input, the default).
bool ReadInputs(const CommandLine& line, std::string& text, std::string* error);

// Ctrl-C and SIGTERM stop the run the way the window's stop button does: the rows written so
// far are kept and written out. Every thread has the two signals blocked (BlockStopSignals at
// the start of main), so only the watcher's sigwait sees them.
class StopOnSignal {
public:
    StopOnSignal(MemoryWindow& window, StopSource& source);
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

private:
    std::atomic<bool> finished_{false};
    std::thread watcher_;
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
