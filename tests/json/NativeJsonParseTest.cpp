// Parsing: grammar, error codes and positions, escapes, numbers, and hostile input.
#include <gtest/gtest.h>

#include <string>

#include "json/NativeJsonDocument.h"

namespace corvanta {
namespace {

using namespace std::string_literals;

struct ParseCase {
    std::string text;
    int code;
    std::size_t position;
};

TEST(NativeJsonParse, ErrorCodesAndPositions) {
    const ParseCase cases[] = {
        {"", kNativeJsonNoText, 0},
        {" \r\n\t", kNativeJsonNoText, 4},
        {"{\"a\":1", kNativeJsonOpenContainer, 6},
        {"[[1,2]", kNativeJsonOpenContainer, 6},
        {"{\"a\"", kNativeJsonOpenContainer, 4},
        {"{a:1}", kNativeJsonObjectSyntax, 1},       // key without quotes
        {"{\"a\" 1}", kNativeJsonObjectSyntax, 5},   // ":" missing
        {"{\"a\":1,}", kNativeJsonObjectSyntax, 7},  // "," then no key
        {"{\"a\":1 \"b\":2}", kNativeJsonValueSyntax, 7},
        {"{\"a\":{} \"b\"}", kNativeJsonObjectSyntax, 8},
        {"{\"a\":}", kNativeJsonValueSyntax, 5},
        {"[1,]", kNativeJsonValueSyntax, 3},
        {"[,1]", kNativeJsonValueSyntax, 1},
        {"[1}", kNativeJsonValueSyntax, 2},
        {"{\"a\":1]", kNativeJsonValueSyntax, 6},
        {"]", kNativeJsonValueSyntax, 0},
        {"[nul]", kNativeJsonValueSyntax, 1},
        {"[True]", kNativeJsonValueSyntax, 1},
        {"[1e]", kNativeJsonValueSyntax, 1},
        {"[1-2]", kNativeJsonValueSyntax, 1},
        {"[\"abc\"x]", kNativeJsonValueSyntax, 6},
        {"[] []", kNativeJsonValueSyntax, 3},  // text after the value
        {"[\"abc", kNativeJsonOpenQuote, 5},
        {"{'a", kNativeJsonOpenQuote, 3},
        {"[\"a\\\"]", kNativeJsonOpenQuote, 6},  // the escaped quote does not close the string
        {"[\"a\\\\\"]", 0, 7},
        {"{'a':'b'}", 0, 9},
        {" 12 ", 0, 4},                  // a value at top level is the root
        {"[\0\"a\"\0,\0 1]\0"s, 0, 12},  // NUL is a blank between tokens
        {"[1\0 2]"s, kNativeJsonValueSyntax, 4},
    };
    for (const auto& c : cases) {
        // Parsing a copy and parsing the text where it lies follow the same rules.
        for (const bool inPlace : {false, true}) {
            NativeJsonDocument document;
            int code = 1;
            std::size_t position = 99;
            const bool parsed = inPlace ? document.ParseTextInPlace(std::string(c.text), 1, &code, &position)
                                        : document.ParseText(c.text, 1, &code, &position);
            EXPECT_EQ(parsed, c.code == 0) << c.text;
            EXPECT_EQ(code, c.code) << c.text;
            EXPECT_EQ(position, c.position) << c.text;
            if (c.code != 0) {
                EXPECT_EQ(document.NodeType(""), kJsonNull) << c.text;
                EXPECT_EQ(document.NodeJson(""), "null") << c.text;
            }
        }
    }
}

TEST(NativeJsonParse, ParsedInPlaceTheTreeOwnsItsText) {
    NativeJsonDocument document;
    std::string text = R"({"title":"a\"b\u4E2D","short":"x","list":[12,"y"]})";
    ASSERT_TRUE(document.ParseTextInPlace(std::move(text)));
    text.assign(64, '#');  // whatever the caller's string holds now, the tree does not use it
    EXPECT_EQ(document.NodeValueText("title"), "a\"b中");
    EXPECT_EQ(document.NodeJson("list"), R"([12,"y"])");
    // A later parse of a copy replaces the tree and lets go of the text.
    ASSERT_TRUE(document.ParseText(R"({"short":"z"})"));
    EXPECT_EQ(document.NodeValueText("short"), "z");
    EXPECT_FALSE(document.Exists("title"));
    // Short texts live inside the string object itself; the tree keeps them too.
    ASSERT_TRUE(document.ParseTextInPlace(std::string("[1,\"v\"]")));
    EXPECT_EQ(document.NodeValueText("[1]"), "v");
}

TEST(NativeJsonParse, FailedParseEmptiesTheRootOfAnEarlierParse) {
    NativeJsonDocument document;
    ASSERT_TRUE(document.ParseText(R"({"products":[1,2,3]})"));
    int code = 0;
    EXPECT_FALSE(document.ParseText(R"({"products":[1,2,3])", 1, &code));
    EXPECT_EQ(code, kNativeJsonOpenContainer);
    EXPECT_EQ(document.NodeCount("products"), 0);
    EXPECT_EQ(document.NodeJson("products"), "");
}

TEST(NativeJsonParse, TopLevelValueOption) {
    NativeJsonDocument document;
    ASSERT_TRUE(document.ParseText("'x'"));
    EXPECT_EQ(document.NodeValueText(""), "x");
    // With bit 1 a value outside any container is skipped; a container after it is read.
    ASSERT_TRUE(document.ParseText("123 {\"a\":1}", kJsonDecodeUnicode | kJsonIgnoreTopLevelValue));
    EXPECT_EQ(document.NodeJson(""), R"({"a":1})");
    ASSERT_TRUE(document.ParseText("\"only\"", kJsonIgnoreTopLevelValue));
    EXPECT_EQ(document.NodeType(""), kJsonNull);
}

struct StringCase {
    std::string literal;  // as written in the JSON text
    std::string value;
    int options;
};

TEST(NativeJsonParse, StringEscapes) {
    const StringCase cases[] = {
        {R"("a\nb")", "a\r\nb", 1},
        {R"("\nb")", "\nb", 1},        // at the start of the text: LF alone
        {R"("a\r\nb")", "a\r\nb", 1},  // after a CR: LF alone
        {R"("\n\n")", "\n\r\n", 1},
        {R"("\t\b\f\/\\\"")", "\t\b\f/\\\"", 1},
        {R"('it\'s')", "it\\'s", 1},  // unknown escapes stay as written
        {R"("\x41\q")", "\\x41\\q", 1},
        {R"("\u00e9\u4e2d")", "\xC3\xA9\xE4\xB8\xAD", 1},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80", 1},  // a pair makes one code point
        {R"("\ud83dx")", "\xEF\xBF\xBDx", 1},          // lone surrogates become U+FFFD
        {R"("\ude00\ud83d")", "\xEF\xBF\xBD\xEF\xBF\xBD", 1},
        {R"("a\u0000b")", "ab", 1},
        {R"("\u12G4")", "\\u12G4", 1},
        {R"("\u00e9")", "\\u00e9", 0},  // without bit 0 "\u" stays as written
        {"\"\xE4\xB8\xAD\xF0\x9F\x98\x80\"", "\xE4\xB8\xAD\xF0\x9F\x98\x80", 1},
        // Invalid UTF-8 is kept byte for byte.
        {"\"\xFF\xC3(\xED\xA0\x80\"", "\xFF\xC3(\xED\xA0\x80", 1},
        {"\"a\0b\tc\"\n"s, "a\0b\tc"s, 1},
    };
    for (const auto& c : cases) {
        NativeJsonDocument document;
        const std::string text = "{\"k\":" + c.literal + ",\"" + c.literal.substr(1, c.literal.size() - 2) + "\":0}";
        ASSERT_TRUE(document.ParseText("[" + c.literal + "]", c.options)) << c.literal;
        EXPECT_EQ(document.NodeValueText("[0]"), c.value) << c.literal;
        EXPECT_EQ(document.NodeType("[0]"), kJsonString) << c.literal;
        // Keys are decoded the same way.
        if (c.literal[0] == '"' && document.ParseText(text, c.options)) {
            EXPECT_EQ(document.NodeKey("[1]"), c.value) << c.literal;
        }
    }
}

struct NumberCase {
    std::string literal;
    int type;
    double value;
};

TEST(NativeJsonParse, NumbersKeepTheirLiteral) {
    const NumberCase cases[] = {
        {"1.50", kJsonDouble, 1.5},
        {"1e3", kJsonDouble, 1000},
        {"-2.5E-1", kJsonDouble, -0.25},
        {"12", kJsonInteger, 12},
        {"123456789012345678", kJsonInteger, 123456789012345678.0},    // the longest short form
        {"1234567890123456789", kJsonInteger, 1234567890123456789.0},  // one digit more
        {"12345678901234567890", kJsonDouble, 12345678901234567890.0},
        {"-0", kJsonInteger, 0},
        {"+7", kJsonInteger, 7},
        {"007", kJsonInteger, 7},
        {".5", kJsonDouble, 0.5},
        {"9223372036854775807", kJsonInteger, 9223372036854775807.0},
        {"-9223372036854775808", kJsonInteger, -9223372036854775808.0},
        // Beyond 64 bits an integer literal reads as a double rather than wrapping around.
        {"9223372036854775808", kJsonDouble, 9223372036854775808.0},
        {"123456789012345678901234567890", kJsonDouble, 1.2345678901234568e29},
    };
    for (const auto& c : cases) {
        NativeJsonDocument document;
        ASSERT_TRUE(document.ParseText("{\"n\":" + c.literal + "}")) << c.literal;
        EXPECT_EQ(document.NodeType("n"), c.type) << c.literal;
        EXPECT_EQ(document.NodeValueText("n"), c.literal);
        EXPECT_EQ(document.NodeJson("n"), c.literal);
        EXPECT_DOUBLE_EQ(document.NodeDouble("n"), c.value) << c.literal;
    }
    NativeJsonDocument document;
    ASSERT_TRUE(document.ParseText("[true,false,null,1e999,-1e999,1e-999]"));
    EXPECT_EQ(document.NodeValueText("[0]"), "true");
    EXPECT_TRUE(document.NodeBool("[0]"));
    EXPECT_FALSE(document.NodeBool("[1]"));
    EXPECT_EQ(document.NodeValueText("[2]"), "");
    EXPECT_EQ(document.NodeDouble("[3]"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(document.NodeInt64("[3]"), INT64_MAX);
    EXPECT_EQ(document.NodeDouble("[4]"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(document.NodeDouble("[5]"), 0.0);
}

TEST(NativeJsonParse, DuplicateKeysKeepTheFirstPosition) {
    NativeJsonDocument document;
    ASSERT_TRUE(document.ParseText(R"({"a":1,"b":2,"a":{"x":3}})"));
    EXPECT_EQ(document.NodeJson(""), R"({"a":{"x":3},"b":2})");
    EXPECT_EQ(document.NodeValueText("a.x"), "3");
    // The same in an object large enough for a hash table.
    std::string big = "{";
    for (int i = 0; i < 40; ++i) big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    big += "\"k7\":\"late\"}";
    ASSERT_TRUE(document.ParseText(big));
    EXPECT_EQ(document.NodeCount(""), 40);
    EXPECT_EQ(document.NodeValueText("k7"), "late");
    EXPECT_EQ(document.NodeKey("[7]"), "k7");
    EXPECT_EQ(document.NodeValueText("k39"), "39");
}

TEST(NativeJsonParse, EveryTruncationFailsCleanly) {
    const std::string text =
        R"({"products":[{"productTitle":"T\n\u4e2d","itemId":12,"price":1.50,"ok":true,'s':'x'}],"itemSize":12})";
    for (std::size_t n = 0; n < text.size(); ++n) {
        NativeJsonDocument document;
        int code = 0;
        std::size_t position = 0;
        EXPECT_FALSE(document.ParseText(text.substr(0, n), 1, &code, &position)) << n;
        EXPECT_LT(code, 0) << n;
        EXPECT_LE(position, n);
        EXPECT_EQ(document.NodeCount("products"), 0);
    }
}

TEST(NativeJsonParse, NestingToTheLimitParsesAndPrints) {
    constexpr int kDepth = kJsonMaxDepth;
    const std::string arrays = std::string(kDepth, '[') + std::string(kDepth, ']');
    NativeJsonDocument document;
    ASSERT_TRUE(document.ParseText(arrays));
    EXPECT_EQ(document.NodeJson(""), arrays);
    std::string objects;
    for (int i = 0; i < kDepth; ++i) objects += "{\"a\":";
    objects += "1" + std::string(kDepth, '}');
    ASSERT_TRUE(document.ParseText(objects));
    EXPECT_EQ(document.NodeJson(""), objects);
    int code = 0;
    EXPECT_FALSE(document.ParseText(std::string(kDepth, '['), 1, &code));
    EXPECT_EQ(code, kNativeJsonOpenContainer);

    // One level more fails where the level opens, however the levels are made up.
    const std::string tooDeep[] = {
        std::string(kDepth + 1, '[') + std::string(kDepth + 1, ']'),
        std::string(60 << 20, '['),
        "{\"a\":" + arrays.substr(0, kDepth),
        "[" + objects,
    };
    for (const std::string& text : tooDeep) {
        std::size_t position = 0;
        EXPECT_FALSE(document.ParseText(text, 1, &code, &position));
        EXPECT_EQ(code, kNativeJsonTooDeep) << text.substr(0, 40);
        EXPECT_LE(position, text.size());
    }
}

// A text whose tree would be many times its size fails instead of taking the memory; a text of
// real records as large parses.
TEST(NativeJsonParse, TheTreeStaysWithinABudgetOfItsText) {
    const auto repeated = [](const std::string& item) {
        std::string text = "{\"products\":[";
        while (text.size() < (4u << 20)) text += item + ",";
        text.back() = ']';
        return text + "}";
    };
    const std::pair<std::string, int> cases[] = {
        {repeated("{}"), kNativeJsonOutOfMemory},
        {repeated("[]"), kNativeJsonOutOfMemory},
        {repeated("0"), kNativeJsonOutOfMemory},
        {repeated(R"({"productTitle":"商品","itemId":123456789,"productPrice":"79.90","volumeDesc":"已售5"})"),
         kNativeJsonNoError},
    };
    for (const auto& [text, expected] : cases) {
        NativeJsonDocument document;
        int code = 0;
        EXPECT_EQ(document.ParseText(text, 1, &code), expected == kNativeJsonNoError) << text.substr(14, 20);
        EXPECT_EQ(code, expected);
        // The document stays usable: a small text parses afterwards.
        EXPECT_TRUE(document.ParseText("{\"a\":[{}]}"));
        EXPECT_EQ(document.NodeCount("a"), 1);
    }
}

TEST(NativeJsonParse, HundredMegabyteText) {
    // A hundred strings of 1 MB, one with escapes near its end.
    const std::string chunk(1u << 20, 'x');
    std::string text = "[";
    for (int i = 0; i < 100; ++i) text += "\"" + chunk + "\",";
    text += "\"" + chunk + "\\n\\u4e2d\"]";
    NativeJsonDocument document;
    ASSERT_TRUE(document.ParseText(text));
    EXPECT_EQ(document.NodeCount(""), 101);
    const std::string last = document.NodeValueText("[100]");
    EXPECT_EQ(last.size(), chunk.size() + 5);
    EXPECT_EQ(last.substr(chunk.size()), "\r\n\xE4\xB8\xAD");
}

}  // namespace
}  // namespace corvanta
