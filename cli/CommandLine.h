#pragma once
// The command line of one subcommand: options ("--name value" or "--name=value"), flags and
// positional words, checked against the options the subcommand knows.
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
    // False with *error set on an unknown option or a missing value.
    bool Parse(const std::vector<std::string>& words, const std::vector<OptionSpec>& known, std::string* error);

    bool Has(const std::string& name) const;
    std::optional<std::string> Value(const std::string& name) const;
    std::string ValueOr(const std::string& name, const std::string& fallback) const;
    const std::vector<std::string>& Positional() const { return positional_; }

private:
    std::map<std::string, std::string> values_;
    std::set<std::string> flags_;
    std::vector<std::string> positional_;
};

// "  --name VALUE   help" lines for a usage text.
std::string DescribeOptions(const std::vector<OptionSpec>& known);

// "LOW:HIGH" -> the two texts; false when there is no colon.
bool SplitRange(const std::string& text, std::string& low, std::string& high);

}  // namespace corvanta::cli
