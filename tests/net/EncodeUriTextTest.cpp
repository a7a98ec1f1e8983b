/*
 * Checks percent-encoding of UTF-8 text, where mode 1 also encodes the reserved URI characters and
 * modes 0 and 7 leave them as they are.
 */
#include "net/EncodeUriText.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

TEST(EncodeUriTextTest, MatchesEcmaScript) {
    struct Case {
        const char* text;
        int mode;
        const char* expected;
    };
    const Case cases[] = {
        {"连衣裙 夏", 1, "%E8%BF%9E%E8%A1%A3%E8%A3%99%20%E5%A4%8F"},
        {"a b", 0, "a%20b"},
        {"AZaz09-_.!~*'()", 1, "AZaz09-_.!~*'()"},
        {";/?:@&=+$,#", 1, "%3B%2F%3F%3A%40%26%3D%2B%24%2C%23"},
        {";/?:@&=+$,#", 0, ";/?:@&=+$,#"},
        {";/?:@&=+$,#", 7, ";/?:@&=+$,#"},  // unknown modes encode like encodeURI
        {"%\"<>[]\\^`{|}", 1, "%25%22%3C%3E%5B%5D%5C%5E%60%7B%7C%7D"},
        {"\xF0\x9F\x98\x80", 1, "%F0%9F%98%80"},  // outside the BMP: four UTF-8 bytes
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeUriText(c.text, c.mode), c.expected) << c.text << " mode " << c.mode;
    }
}

TEST(EncodeUriTextTest, TextThatIsNotUtf8GivesEmptyText) {
    // In order: a lead byte without its continuation byte, a byte that UTF-8 never uses, an
    // encoded surrogate, and a slash in overlong form.
    for (const char* bad : {"\xD6\xD0", "a\xFF", "\xED\xA0\x80", "\xC0\xAF"}) {
        EXPECT_EQ(EncodeUriText(bad, 1), "") << bad;
    }
}

}  // namespace
}  // namespace corvanta
