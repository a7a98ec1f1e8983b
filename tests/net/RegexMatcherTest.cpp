/*
 * Drives RegexMatcher as an object with state: Execute runs a pattern over a subject and keeps the
 * outcome, which the count, match and replace calls read until the next Execute. Matches and
 * groups count from 1, positions from 0. After a failed Execute there are no matches, not those of
 * the run before.
 */
#include "net/RegexMatcher.h"

#include <gtest/gtest.h>

#include <string>

namespace corvanta {
namespace {

TEST(RegexMatcherTest, FindsProductIdsWithPositions) {
    RegexMatcher matcher;
    const std::string link = "https://x.example/detail?id=23456789&k=1234&u=98765";
    // The pattern needs at least five digits, so "1234" is passed over and two matches remain.
    ASSERT_TRUE(matcher.Execute("[1-9][0-9]{4,}", link));
    ASSERT_EQ(matcher.MatchCount(), 2);
    long long position = 0;
    EXPECT_EQ(matcher.GetMatch(1, &position), "23456789");
    EXPECT_EQ(position, static_cast<long long>(link.find("23456789")));
    EXPECT_EQ(matcher.GetMatch(2), "98765");

    ASSERT_TRUE(matcher.Execute("=[1-9][0-9]{4,}", link));
    EXPECT_EQ(matcher.MatchCount(), 2);
    EXPECT_EQ(matcher.GetMatch(1), "=23456789");
    EXPECT_EQ(matcher.Pattern(), "=[1-9][0-9]{4,}");
}

TEST(RegexMatcherTest, OutOfRangeIndexesGiveEmptyText) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Execute("(a)(x)?", "ab"));
    // The start value 7 makes sure that the -1 below was written by the call.
    long long position = 7;
    EXPECT_EQ(matcher.GetMatch(0, &position), "");
    EXPECT_EQ(position, -1);
    EXPECT_EQ(matcher.GetMatch(2), "");
    // Groups are counted from the pattern, so the second one counts although it matched nothing.
    EXPECT_EQ(matcher.SubMatchCount(), 2);
    EXPECT_EQ(matcher.GetSubMatch(1, 1, &position), "a");
    EXPECT_EQ(position, 0);
    EXPECT_EQ(matcher.GetSubMatch(1, 2, &position), "");  // unmatched group
    EXPECT_EQ(position, -1);
    EXPECT_EQ(matcher.GetSubMatch(1, 3), "");
}

TEST(RegexMatcherTest, OptionsAndDefaults) {
    RegexMatcher matcher;
    // Defaults: case-insensitive, multi-line, global.
    ASSERT_TRUE(matcher.Execute("^id", "ID1\nid2\nxid"));
    // "ID1" and "id2" stand at line starts; the "id" in "xid" does not.
    EXPECT_EQ(matcher.MatchCount(), 2);
    ASSERT_TRUE(matcher.Execute("^id", "ID1\nid2", /*caseSensitive=*/true));
    EXPECT_EQ(matcher.MatchCount(), 1);
    // Without multi-line mode "^" matches only at the start of the subject, where the "x" is.
    ASSERT_TRUE(matcher.Execute("^id", "x\nid2", false, /*multiline=*/false));
    EXPECT_EQ(matcher.MatchCount(), 0);  // a run with no match still succeeds
    ASSERT_TRUE(matcher.Execute("\\d", "a1b2", false, true, /*global=*/false));
    EXPECT_EQ(matcher.MatchCount(), 1);
    // With quoteMarker set, each "#引号" in the pattern becomes a double quote before matching, and
    // Pattern() returns the changed text.
    ASSERT_TRUE(matcher.Execute("#引号(\\w+)#引号", "say \"hi\"", false, true, true,
                                /*quoteMarker=*/true));
    EXPECT_EQ(matcher.GetSubMatch(1, 1), "hi");
    EXPECT_EQ(matcher.Pattern(), "\"(\\w+)\"");
}

TEST(RegexMatcherTest, ReplaceUsesScriptSyntaxAndHonoursGlobal) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Execute("(\\d+)-(\\d+)", "1-2 and 3-4"));
    // Replace takes only the replacement; subject, pattern and the global option come from the
    // last Execute.
    EXPECT_EQ(matcher.Replace("$2-$1"), "2-1 and 4-3");
    // "$&" is the whole match and "$$" a literal dollar sign.
    EXPECT_EQ(matcher.Replace("[$&]$$"), "[1-2]$ and [3-4]$");
    ASSERT_TRUE(matcher.Execute("(\\d+)-(\\d+)", "1-2 and 3-4", false, true, false));
    EXPECT_EQ(matcher.Replace("x"), "x and 3-4");
}

TEST(RegexMatcherTest, InvalidPatternFailsWithoutMatches) {
    RegexMatcher matcher;
    // A successful run comes first, so that the failing ones have an old match to clear.
    ASSERT_TRUE(matcher.Execute("\\d", "1"));
    for (const char* bad : {"(", "[a-", "a{2,1}", "*a", "(?<"}) {
        EXPECT_FALSE(matcher.Execute(bad, "(a")) << bad;
        EXPECT_EQ(matcher.MatchCount(), 0);
        EXPECT_EQ(matcher.GetMatch(1), "");
        EXPECT_EQ(matcher.Replace("x"), "");
    }
}

TEST(RegexMatcherTest, LongSubjectsDoNotOverflowTheStack) {
    RegexMatcher matcher;
    // A run of digits as long as the largest accepted subject: a matcher that recursed per
    // character would exhaust an ordinary thread stack.
    const std::string digits(RegexMatcher::kMaxSubject, '7');
    // Repeated groups, alternatives and a lazy quantifier are the forms that tempt a matcher into
    // one stack frame per character. Each pattern has to match the whole subject.
    for (const char* pattern : {"[1-9][0-9]{4,}", "(7|a|b)*", "^(?:(\\d)|x)+$", "[\\s\\S]*?$"}) {
        ASSERT_TRUE(matcher.Execute(pattern, digits)) << pattern;
        EXPECT_EQ(matcher.GetMatch(1), digits) << pattern;
    }
    ASSERT_TRUE(matcher.Execute("[1-9][0-9]{4,}", digits));
    EXPECT_EQ(matcher.Replace("x"), "x");
    // One character above kMaxSubject is refused, and the matches of the previous run are gone.
    EXPECT_FALSE(matcher.Execute("[1-9][0-9]{4,}", digits + "7"));
    EXPECT_EQ(matcher.MatchCount(), 0);
}

}  // namespace
}  // namespace corvanta
