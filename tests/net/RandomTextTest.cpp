/*
 * Checks random text by its length and by the characters it draws on, which class bits select: 1
 * for digits, 2 for lower case, 4 for upper case, 8 for punctuation. It also checks the shape and
 * lifetime of the web device cookie.
 */
#include "net/RandomText.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "net/WebDeviceCookie.h"

namespace corvanta {
namespace {

TEST(RandomTextTest, LengthsAndAlphabets) {
    struct Case {
        int classes;
        std::string alphabet;
    };
    const std::string punctuation = " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    // Classes add up, so 5 is 1 + 4, digits and capitals. With none of the four bits set, as in 0
    // or 16, digits are used.
    const Case cases[] = {
        {0, "0123456789"},
        {1, "0123456789"},
        {16, "0123456789"},  // bits above 8 are ignored
        {2, "abcdefghijklmnopqrstuvwxyz"},
        {5, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {3 + 16, "0123456789abcdefghijklmnopqrstuvwxyz"},
        {8, punctuation},
    };
    ASSERT_EQ(punctuation.size(), 33u);
    for (const auto& c : cases) {
        // Long enough that every character of the alphabet shows up.
        const std::string text = RandomText(4000, c.classes);
        ASSERT_EQ(text.size(), 4000u);
        const std::set<char> seen(text.begin(), text.end());
        // Equal sets mean that no character is missing and none is foreign.
        EXPECT_EQ(seen, std::set<char>(c.alphabet.begin(), c.alphabet.end())) << "classes " << c.classes;
    }
    EXPECT_EQ(RandomText(0, 7), "");
    EXPECT_EQ(RandomText(-3, 7), "");
    EXPECT_EQ(RandomText(1, 7).size(), 1u);
}

TEST(RandomTextTest, TextsInARowDiffer) { EXPECT_NE(RandomText(30, 3), RandomText(30, 3)); }

TEST(RandomTextTest, WebDeviceCookieIsBuiltOnce) {
    const std::regex shape("_did=web_[0-9A-Z]{16}; did=web_vp[0-9a-z]{30}");
    EXPECT_TRUE(std::regex_match(BuildWebDeviceCookie(), shape));
    EXPECT_NE(BuildWebDeviceCookie(), BuildWebDeviceCookie());
    EXPECT_TRUE(std::regex_match(WebDeviceCookie(), shape));
    // Equal addresses show that one stored cookie is returned, whereas each BuildWebDeviceCookie
    // call above makes a new one.
    EXPECT_EQ(&WebDeviceCookie(), &WebDeviceCookie());
    EXPECT_EQ(WebDeviceCookie(), WebDeviceCookie());
}

}  // namespace
}  // namespace corvanta
