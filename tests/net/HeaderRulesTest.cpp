// The text rules of the request routine, without a server.
#include <gtest/gtest.h>

#include <string>

#include "net/HeaderBlock.h"
#include "net/MergeCookies.h"
#include "net/NormaliseHeaderNames.h"

namespace corvanta {
namespace {

TEST(MergeCookies, ReceivedFirstThenUnsetOldOnesWithoutDeletedOrDuplicates) {
    struct Case {
        std::string old;
        std::string received;
        std::string merged;
    };
    // In the first case the received "b=3; c=4" is taken as it is, the old "a=1" is appended
    // because its name was not received, and the old "b=2" is dropped because b already has a
    // value.
    const Case cases[] = {
        {"a=1; b=2", "b=3; c=4", "b=3; c=4; a=1"},
        {"a=1", "a=deleted", ""},
        {"a=1; a=1", "", "a=1"},
        {"a=1; a=2", "", "a=1"},         // the first of two old entries of one name wins
        {"a=1; b=2; ", "", "a=1; b=2"},  // the browser's form loses its trailing separator
        {"  a=1; b=2;  ", "a=9", "a=9; b=2"},
        {"", "x=1; y=2", "x=1; y=2"},
        {"", "", ""},
        {"a=1; flag", "flag=on", "flag=on; a=1"},  // an entry without "=" is named by itself
        {"a=1", "b=deleted; c=3", "c=3; a=1"},
        {"a=1", "c=3; c=3", "c=3; a=1"},
        {"a=1; ; b=2", "", "a=1; ; b=2"},  // inner empty entries stay
        {"a=1; ; b=deleted", "", "a=1"},   // but never as a trailing separator
    };
    for (const Case& c : cases) {
        // MergeCookies stores the result through the pointer as well as returning it, so it gets a
        // copy of the constant case, and both results are checked.
        std::string variable = c.old;
        EXPECT_EQ(MergeCookies(&variable, c.received), c.merged) << c.old << " + " << c.received;
        EXPECT_EQ(variable, c.merged);
    }
    // A null pointer counts as having no old cookies; the received text still loses its trailing
    // separator.
    EXPECT_EQ(MergeCookies(nullptr, "a=1; "), "a=1");
}

TEST(NormaliseHeaderNames, RecasesNamesAndDropsLinesWithoutColon) {
    struct Case {
        std::string block;
        std::string normalised;
    };
    // Only the first letter of the name and the letter after each hyphen are raised. Other letters
    // keep their case, so "kS-cSRF" becomes "KS-CSRF", and the value after the colon is left
    // alone, as "a=b-c" shows.
    const Case cases[] = {
        {"x-csrf-token: abc", "X-Csrf-Token: abc"},
        {"content-type: text/plain; a=b-c", "Content-Type: text/plain; a=b-c"},
        {"ACCEPT: */*\r\nno colon here\r\n\r\nhost:x", "ACCEPT: */*\r\nHost:x"},
        {"kS-cSRF--token: 1", "KS-CSRF--Token: 1"},
        {":empty name", ":empty name"},
        {"", ""},
        {"\r\n\r\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(NormaliseHeaderNames(c.block), c.normalised) << c.block;
}

TEST(CompleteHeaderBlock, AddsOnlyTheMissingStandardLines) {
    // Each added line brings its line break in front, so an empty block gives a result that starts
    // with an empty line. SplitHeaderBlock skips such lines.
    EXPECT_EQ(CompleteHeaderBlock("", "https://h/p", true),
              "\r\nAccept: */*\r\nReferer: https://h/p\r\nAccept-Language: zh-cn"
              "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"
              "\r\nContent-Type: application/x-www-form-urlencoded");
    // The label search ignores case, and Content-Type belongs to POST only.
    EXPECT_EQ(CompleteHeaderBlock("user-agent: me\r\nACCEPT: a\r\nreferer: r\r\naccept-language: en", "u", false),
              "user-agent: me\r\nACCEPT: a\r\nreferer: r\r\naccept-language: en");
}

TEST(SplitHeaderBlock, KeepsOrderAndSkipsWhatIsNotSent) {
    // Four lines remain: the blank ones, "nocolon" and the lower-case "keep-alive" are dropped,
    // while "Connection: Keep-Alive" with capitals is kept.
    const auto headers = SplitHeaderBlock(
        "\r\n A : 1 \r\nConnection: keep-alive\r\nConnection: Keep-Alive\r\nnocolon\r\n"
        "\r\nHost: h:8\r\nEmpty:");
    // The indexing below needs four entries, so a wrong count has to end the test here.
    ASSERT_EQ(headers.size(), 4U);
    EXPECT_EQ(headers[0].name, "A");
    EXPECT_EQ(headers[0].value, "1");
    EXPECT_EQ(headers[1].value, "Keep-Alive");
    EXPECT_EQ(headers[2].name, "Host");
    EXPECT_EQ(headers[2].value, "h:8");  // split at the first colon only
    EXPECT_EQ(headers[3].name, "Empty");
    EXPECT_EQ(headers[3].value, "");
    EXPECT_TRUE(SplitHeaderBlock("single line without colon").empty());
    EXPECT_EQ(SplitHeaderBlock("Only: one").size(), 1U);
}

TEST(CollectSetCookies, TakesExactSetCookieLinesWithoutAttributes) {
    EXPECT_EQ(CollectSetCookies("Set-Cookie: a=1; Path=/\r\nSet-Cookie: b=2\r\n"), "a=1; b=2");
    // The match is on the exact text "Set-Cookie: ", so other letter case or a missing space after
    // the colon leaves a line out.
    EXPECT_EQ(CollectSetCookies("set-cookie: a=1\r\nSET-COOKIE: b=2\r\nSet-Cookie:c=3\r\n"), "");
    // The value ends at the first ";" and is trimmed on both sides, so "  s=v ; HttpOnly" gives
    // "s=v".
    EXPECT_EQ(CollectSetCookies("Content-Type: x\r\nSet-Cookie:  s=v ; HttpOnly\r\nX: y"), "s=v");
    EXPECT_EQ(CollectSetCookies(""), "");
}

TEST(RemoveCookieLabels, RemovesEveryLabelInAnyCase) {
    std::string text = "Cookie: a=1; COOKIE:b=2";
    // The text is changed in place and the result tells whether a label was found. Only the label
    // goes; the space after the first one stays.
    EXPECT_TRUE(RemoveCookieLabels(text));
    EXPECT_EQ(text, " a=1; b=2");
    std::string plain = "a=1";
    EXPECT_FALSE(RemoveCookieLabels(plain));
    EXPECT_EQ(plain, "a=1");
}

}  // namespace
}  // namespace corvanta
