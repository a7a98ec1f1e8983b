#include "net/TextBetween.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

struct BetweenCase {
    const char* source;
    const char* left;
    const char* right;
    std::size_t start;
    bool ignoreCase;
    const char* expected;
};

TEST(TextBetweenTest, Cases) {
    const BetweenCase cases[] = {
        {"a#b", "a", "b", 0, false, "#"},
        {"x\"xay", "#引号x", "y", 0, false, "a"},  // the marker stands for a quote
        {R"({"id":"123"})", "#引号id#引号:#引号", "#引号", 0, false, "123"},
        {"b...a", "a", "b", 0, false, ""},  // right only before left
        {"abc", "c", "x", 0, false, ""},    // left ends the source
        {"abc", "x", "c", 0, false, ""},    // no left
        {"ab", "a", "b", 0, false, ""},     // empty value between markers
        {"k=1;k=2;", "k=", ";", 0, false, "1"},
        {"k=1;k=2;", "k=", ";", 1, false, "2"},  // start skips the first
        {"k=1;", "k=", ";", 99, false, ""},      // start beyond the end
        {"Set-Cookie: A=1; path", "set-cookie:", ";", 0, true, " A=1"},
        {"Set-Cookie: A=1; path", "set-cookie:", ";", 0, false, ""},
        {"价格:19.9元", "价格:", "元", 0, false, "19.9"},
        {"see https://s.example/AbC12 more", "s.example/", " ", 0, false, "AbC12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextBetween(c.source, c.left, c.right, c.start, c.ignoreCase), c.expected)
            << c.source << " | " << c.left << " | " << c.right << " | " << c.start;
    }
}

TEST(TextBetweenTest, IgnoreCaseFoldsAsciiOnly) {
    // Bytes of multi-byte characters must never be folded into a match.
    EXPECT_EQ(TextBetween("\xC3\x80x|", "\xC3\xA0", "|", 0, true), "");
    EXPECT_EQ(TextBetween("AbC", "a", "c", 0, true), "b");
}

}  // namespace
}  // namespace corvanta
