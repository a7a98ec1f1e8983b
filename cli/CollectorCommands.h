#pragma once
// The four collector subcommands (shop, pool, share, analyse): inputs from a file or standard
// input, the tab's options, results as CSV or JSON lines, failures on standard error.
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"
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

// The inputs named by --input: a regular file of at most 256 MiB, or "-" for standard input
// (the default), decoded as the settings files are (UTF-8 stays UTF-8, else GB18030). `what`
// names one input ("user IDs") for the note on a terminal, where the program would otherwise
// wait silently.
bool ReadInputs(const CommandLine& line, std::string_view what, std::string& text, std::string* error);

// Exit status: 0 when every task succeeded, 1 when any failed, 2 on a usage error.
int RunCollectorCommand(const std::string& name, const std::vector<std::string>& words, Environment& environment);

bool IsCollectorCommand(const std::string& name);

std::vector<CommandSummary> CollectorCommandsSummary();

}  // namespace corvanta::cli
