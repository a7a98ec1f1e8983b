#pragma once
// ECMAScript regular expressions over UTF-8 texts (byte-wise), with the defaults the program's
// callers expect: case-insensitive, multi-line, global.
#include <memory>
#include <string>
#include <string_view>

namespace corvanta {

class RegexMatcher {
public:
    RegexMatcher();
    ~RegexMatcher();
    RegexMatcher(const RegexMatcher&) = delete;
    RegexMatcher& operator=(const RegexMatcher&) = delete;

    // True when the pattern compiled and was run (also with no match). An invalid pattern, or a
    // subject too long or too complex to search safely, gives false and no matches. With
    // quoteMarker, "#引号" in the pattern stands for a double quote. Never throws.
    bool Execute(std::string_view pattern, std::string_view subject, bool caseSensitive = false, bool multiline = true,
                 bool global = true, bool quoteMarker = false);

    std::string Pattern() const;
    // The held subject with the matches replaced ($1, $&, $$ ... as in ECMAScript); only the
    // first match unless global. Empty when the last Execute failed.
    std::string Replace(std::string_view replacement) const;
    int MatchCount() const;
    // 1-based index; *position gets the 0-based byte offset (-1 when there is no such match).
    std::string GetMatch(int index, long long* position = nullptr) const;
    // 1-based match and group; an unmatched group gives "" and position -1.
    std::string GetSubMatch(int matchIndex, int groupIndex, long long* position = nullptr) const;
    int SubMatchCount() const;  // groups of the first match; 0 without matches

    // Subjects longer than this are refused: the engine recurses per character.
    static constexpr std::size_t kMaxSubject = 1 << 16;

private:
    struct Result;
    std::unique_ptr<Result> result_;
};

}  // namespace corvanta
