#pragma once
// The command line of one subcommand: options ("--name value" or "--name=value") and flags,
// checked against the options the subcommand knows. No subcommand takes a bare word: a stray one
// (a file name meant for --input) is an error rather than silently ignored.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvanta::cli {

struct OptionSpec {
    std::string name;  // without the leading "--"
    bool takesValue = true;
    std::string valueName;  // for the help text, e.g. "FILE"
    std::string help;
};

class CommandLine {
public:
    // False with *error set on an unknown option or word, or a missing value.
    bool Parse(const std::vector<std::string>& words, const std::vector<OptionSpec>& known, std::string* error);

    bool Has(const std::string& name) const;
    std::optional<std::string> Value(const std::string& name) const;
    std::string ValueOr(const std::string& name, const std::string& fallback) const;

private:
    std::map<std::string, std::string> values_;
    std::set<std::string> flags_;
};

// "  --name VALUE   help" lines for a usage text.
std::string DescribeOptions(const std::vector<OptionSpec>& known);

struct CommandSummary {
    std::string name;  // as typed: "shop", "store flash-create"
    std::string summary;
};

// "  name   summary" lines for a usage text, the summaries in one column two blanks after the
// longest name, so that no name runs into its summary.
std::string DescribeCommands(const std::vector<CommandSummary>& commands);

// "LOW:HIGH" -> the two texts; false when there is no colon.
bool SplitRange(const std::string& text, std::string& low, std::string& high);

// The value of --`name` as a whole number from `low` to `high`, left as it is when the option is
// absent. False with *error naming the option on anything else ("abc", "-1", "4294967296" where
// the limit is lower).
bool NumberOption(const CommandLine& line, const std::string& name, long long low, long long high, long long& value,
                  std::string* error);
bool NumberOption(const CommandLine& line, const std::string& name, int low, int high, int& value, std::string* error);

// The value of --`name` as "LOW:HIGH", two numbers of 0 or more (whole ones, or with a decimal
// fraction when `fractions`), LOW not above HIGH. False with *error naming the option.
bool RangeOption(const CommandLine& line, const std::string& name, bool fractions, std::string& low, std::string& high,
                 std::string* error);

}  // namespace corvanta::cli
