#pragma once
// The text rules of the request routine: header blocks, cookie labels and the Set-Cookie
// lines of a response. Pure text work, no I/O, so each rule is testable on its own.
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

struct HeaderLine {
    std::string name;
    std::string value;
};

// Blanks (space and tab) removed at both ends.
std::string_view TrimBlanks(std::string_view text);

// Position of `needle` in `text`, ignoring ASCII letter case; npos when absent.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from = 0);

// The block with the standard lines it lacks appended, each after CR LF: Accept, Referer
// (the URL), Accept-Language, User-Agent and, for a POST, Content-Type. A label counts as
// present when "Label:" occurs anywhere in the block, in any letter case.
std::string CompleteHeaderBlock(std::string_view block, std::string_view url, bool post);

// The headers a block asks to send, in order: name and value trimmed; empty lines, lines
// without ":" and the exact line "Connection: keep-alive" are left out.
std::vector<HeaderLine> SplitHeaderBlock(std::string_view block);

// Removes every "Cookie:" label (any letter case); true when something was removed.
bool RemoveCookieLabels(std::string& cookieText);

// The cookies the response's "Set-Cookie" lines set (the name before ": " compared exactly,
// so "set-cookie" does not count), each without its attributes, joined by "; ".
std::string CollectSetCookies(std::string_view responseHeaders);

}  // namespace corvanta
