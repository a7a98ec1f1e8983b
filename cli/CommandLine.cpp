#include "cli/CommandLine.h"

#include <algorithm>

namespace corvanta::cli {

bool CommandLine::Parse(const std::vector<std::string>& words, const std::vector<OptionSpec>& known,
                        std::string* error) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
            positional_.push_back(word);
            continue;
        }
        std::string name = word.substr(2);
        std::optional<std::string> inlineValue;
        if (const auto eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.erase(eq);
        }
        const auto option =
            std::find_if(known.begin(), known.end(), [&](const OptionSpec& s) { return s.name == name; });
        if (option == known.end()) {
            *error = "unknown option --" + name;
            return false;
        }
        if (!option->takesValue) {
            if (inlineValue) {
                *error = "--" + name + " takes no value";
                return false;
            }
            flags_.insert(name);
            continue;
        }
        if (inlineValue) {
            values_[name] = *inlineValue;
        } else if (i + 1 < words.size()) {
            values_[name] = words[++i];
        } else {
            *error = "--" + name + " needs a value";
            return false;
        }
    }
    return true;
}

bool CommandLine::Has(const std::string& name) const { return flags_.count(name) > 0 || values_.count(name) > 0; }

std::optional<std::string> CommandLine::Value(const std::string& name) const {
    const auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::string CommandLine::ValueOr(const std::string& name, const std::string& fallback) const {
    return Value(name).value_or(fallback);
}

std::string DescribeOptions(const std::vector<OptionSpec>& known) {
    std::string text;
    for (const OptionSpec& option : known) {
        std::string left = "  --" + option.name + (option.takesValue ? " " + option.valueName : std::string());
        if (left.size() < 26) left.resize(26, ' ');
        text += left + " " + option.help + "\n";
    }
    return text;
}

bool SplitRange(const std::string& text, std::string& low, std::string& high) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    low = text.substr(0, colon);
    high = text.substr(colon + 1);
    return true;
}

}  // namespace corvanta::cli
