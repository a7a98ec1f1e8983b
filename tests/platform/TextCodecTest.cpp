#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace corvanta {
namespace {

TEST(TextCodecTest, RoundTripIsLosslessBeyondGbk) {
    // CJK, a character outside GBK (four-byte GB18030) and an emoji outside the BMP.
    const std::string text = "免责声明 abc 𠀀 😀 €";
    const std::string encoded = Utf8ToGb18030(text);
    EXPECT_NE(encoded, text);
    EXPECT_EQ(Gb18030ToUtf8(encoded), text);
}

TEST(TextCodecTest, GbkBytesReadTheSame) {
    EXPECT_EQ(Utf8ToGb18030("中文"), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(Gb18030ToUtf8("\xD6\xD0\xCE\xC4"), "中文");
    EXPECT_EQ(Gb18030ToUtf8("a\xC3\xFB"
                            "b"),
              "a名b");                      // a second byte above 0x7F
    EXPECT_EQ(Gb18030ToUtf8("\x80"), "€");  // code page 936's one single-byte extra
}

TEST(TextCodecTest, PrivateUseCharactersWithoutCodeKeepTheirCodePage936Codes) {
    // U+E78D and U+E864 have no GB18030-2022 code; code page 936 writes them as A6D9 and FEA0,
    // which now stand for U+FE10 and U+9FBB. Nothing around them is touched.
    EXPECT_EQ(Utf8ToGb18030("a\xEE\x9E\x8D"
                            "b\xEE\xA1\xA4"),
              "a\xA6\xD9"
              "b\xFE\xA0");
    EXPECT_EQ(Gb18030ToUtf8("a\xA6\xD9"
                            "b\xFE\xA0"),
              "a\xEF\xB8\x90"
              "b\xE9\xBE\xBB");
    // The neighbouring private-use characters keep their four-byte codes and come back as such.
    EXPECT_EQ(Gb18030ToUtf8(Utf8ToGb18030("\xEE\x9E\x8C\xEE\xA1\xA5")), "\xEE\x9E\x8C\xEE\xA1\xA5");
}

TEST(TextCodecTest, InvalidBytesBecomeReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(Gb18030ToUtf8("a\xFF"
                            "b"),
              "a" + replacement + "b");
    EXPECT_EQ(Gb18030ToUtf8("a\xD6"), "a" + replacement);  // cut in the middle of a character
    EXPECT_EQ(Gb18030ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
    // Broken UTF-8 on the way out is written as U+FFFD, never dropped silently.
    EXPECT_EQ(Gb18030ToUtf8(Utf8ToGb18030("x\xC3")), "x" + replacement);
    EXPECT_EQ(Utf8ToGb18030(""), "");
}

TEST(TextCodecTest, IsValidUtf8) {
    struct Case {
        const char* bytes;
        bool valid;
    };
    const Case cases[] = {
        {"plain", true},         {"中文😀", true},         {"\xD6\xD0", false},         {"\xC0\xAF", false},
        {"\xE0\x80\xAF", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"\xE4\xB8", false},
        {"\x80", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
        // Repairing agrees with the codec's reading of UTF-8.
        EXPECT_EQ(ToValidUtf8(c.bytes), Gb18030ToUtf8(Utf8ToGb18030(c.bytes))) << c.bytes;
    }
    EXPECT_EQ(ToValidUtf8("a\xE4\xB8"
                          "b\xFF中"),
              "a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b\xEF\xBF\xBD中");
}

TEST(TextCodecTest, DecodeTextTakesUtf8OrGb18030) {
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF中文"), "中文");
    EXPECT_EQ(DecodeText("中文"), "中文");
    EXPECT_EQ(DecodeText("\xD6\xD0\xCE\xC4"), "中文");
}

}  // namespace
}  // namespace corvanta
