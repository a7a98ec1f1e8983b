/*
 * Turns the words after a subcommand into flags and values, then reads them back as text, whole
 * numbers or ranges. Parse has to run first, since the readers see only what it stored. The number
 * and range readers write their outputs only on success and accept an absent option, so callers
 * can preload defaults. Two further functions lay out help text in columns.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace corvanta::cli {

// Stops at the first bad word and keeps what earlier words stored. A repeated option overwrites
// its earlier value.
bool CommandLine::Parse(const std::vector<std::string>& words, const std::vector<OptionSpec>& known,
                        std::string* error) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // The length test turns away a bare "--", which would otherwise yield an empty name.
        if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
            *error = "unexpected word '" + word + "'";
            return false;
        }
        std::string name = word.substr(2);
        std::optional<std::string> inlineValue;
        // Splits at the first "=", so "--output=a=b" gives the value "a=b", and "--output=" gives
        // an empty value rather than a missing one.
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
            // The next word is taken whatever it looks like, which lets "-" through as a value;
            // advancing i keeps it from being parsed as an option.
            values_[name] = words[++i];
        } else {
            *error = "--" + name + " needs a value";
            return false;
        }
    }
    return true;
}

bool CommandLine::Has(const std::string& name) const { return flags_.count(name) > 0 || values_.count(name) > 0; }

// A flag has no entry here and gives nullopt even when set; use Has for flags.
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
        // "  --output FILE" is 15 characters and gets 11 blanks; a longer left part is kept whole.
        if (left.size() < 26) left.resize(26, ' ');
        text += left + " " + option.help + "\n";
    }
    return text;
}

std::string DescribeCommands(const std::vector<CommandSummary>& commands) {
    std::size_t width = 0;
    for (const CommandSummary& command : commands) width = std::max(width, command.name.size());
    std::string text;
    for (const CommandSummary& command : commands) {
        std::string name = "  " + command.name;
        // Two blanks of indent plus two of gap: with a longest name of 7, each summary starts
        // after 11 characters.
        name.resize(width + 4, ' ');
        text += name + command.summary + "\n";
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

namespace {

// from_chars accepts a minus sign, hence the separate test, which also rejects "-0". Comparing
// stop with end rejects "12x", and an overflowing number comes back as a failure.
bool ParseWhole(const std::string& text, long long& value) {
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    return !text.empty() && text.front() != '-' && failure == std::errc() && stop == end;
}

// Digits, with one decimal point between digits when fractions are allowed.
bool IsDecimal(const std::string& text, bool fractions) {
    const auto point = text.find('.');
    if (point == std::string::npos) return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    // "1.5" passes because its first non-digit is the point itself; ".5", "5." and "1.2.3" fail.
    return fractions && point > 0 && point + 1 < text.size() &&
           text.find_first_not_of("0123456789", point + 1) == std::string::npos &&
           text.find_first_not_of("0123456789") == point;
}

}  // namespace

bool NumberOption(const CommandLine& line, const std::string& name, long long low, long long high, long long& value,
                  std::string* error) {
    const auto text = line.Value(name);
    if (!text) return true;
    long long parsed = 0;
    if (!ParseWhole(*text, parsed) || parsed < low || parsed > high) {
        *error = "--" + name + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                 ", not '" + *text + "'";
        return false;
    }
    value = parsed;
    return true;
}

bool NumberOption(const CommandLine& line, const std::string& name, int low, int high, int& value, std::string* error) {
    // Starts from the current value, so an absent option writes the same number back; a parsed one
    // lies between two int bounds, so narrowing loses nothing.
    long long wide = value;
    if (!NumberOption(line, name, static_cast<long long>(low), static_cast<long long>(high), wide, error)) return false;
    value = static_cast<int>(wide);
    return true;
}

bool RangeOption(const CommandLine& line, const std::string& name, bool fractions, std::string& low, std::string& high,
                 std::string* error) {
    const auto text = line.Value(name);
    if (!text) return true;
    std::string from, to;
    // The digit checks come first, so strtod sees only plain decimals. Comparing as numbers
    // accepts "9:10", which a text comparison would refuse; equal ends pass too.
    if (!SplitRange(*text, from, to) || !IsDecimal(from, fractions) || !IsDecimal(to, fractions) ||
        std::strtod(from.c_str(), nullptr) > std::strtod(to.c_str(), nullptr)) {
        *error = "--" + name + " takes LOW:HIGH, two " + (fractions ? "numbers" : "whole numbers") +
                 " of 0 or more with LOW not above HIGH, not '" + *text + "'";
        return false;
    }
    // The outputs keep the digits as typed, not a converted number.
    low = std::move(from);
    high = std::move(to);
    return true;
}

}  // namespace corvanta::cli
