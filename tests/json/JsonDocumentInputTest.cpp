// Hostile and odd input: the JSON test suite, truncation, depth, size, bad UTF-8, NUL bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "json/JsonDocument.h"
#include "json/NativeJsonError.h"
#include "tests/json/JsonTestSuite.h"

namespace corvanta {
namespace {

// Binary mode hands the bytes over unchanged, which matters for texts with bad UTF-8 or odd line
// ends. A file that can't be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(JsonDocumentInput, TestSuiteAcceptsValidAndRejectsInvalidTexts) {
    const std::filesystem::path folder = JsonTestSuiteFolder();
    CORVANTA_NEED_JSON_TEST_SUITE(folder);
    // Valid texts whose root is null or undefined: read without error, but Parse is false.
    const std::set<std::string> noValue = {
        "y_structure_lonely_null.json",
        "y_structure_string_empty.json",  // string literals with blank content
        "y_string_space.json",
    };
    // A string literal is read once more, and "asd" is no JSON value.
    const std::set<std::string> stringNotJson = {"y_structure_lonely_string.json"};
    // Implementation-defined texts this reader accepts (the rest it rejects).
    const std::set<std::string> acceptedI = {
        "i_number_double_huge_neg_exp.json",
        "i_number_huge_exp.json",
        "i_number_neg_int_huge_exp.json",
        "i_number_pos_double_huge_exp.json",
        "i_number_real_neg_overflow.json",
        "i_number_real_pos_overflow.json",
        "i_number_real_underflow.json",
        "i_number_too_big_neg_int.json",
        "i_number_too_big_pos_int.json",
        "i_number_very_big_negative_int.json",
        "i_object_key_lone_2nd_surrogate.json",
        "i_string_1st_surrogate_but_2nd_missing.json",
        "i_string_1st_valid_surrogate_2nd_invalid.json",
        "i_string_UTF-8_invalid_sequence.json",
        "i_string_UTF8_surrogate_U+D800.json",
        "i_string_incomplete_surrogate_and_escape_valid.json",
        "i_string_incomplete_surrogate_pair.json",
        "i_string_incomplete_surrogates_escape_valid.json",
        "i_string_invalid_lonely_surrogate.json",
        "i_string_invalid_surrogate.json",
        "i_string_invalid_utf-8.json",
        "i_string_inverted_surrogates_U+1D11E.json",
        "i_string_iso_latin_1.json",
        "i_string_lone_second_surrogate.json",
        "i_string_lone_utf8_continuation_byte.json",
        "i_string_not_in_unicode_range.json",
        "i_string_overlong_sequence_2_bytes.json",
        "i_string_overlong_sequence_6_bytes.json",
        "i_string_overlong_sequence_6_bytes_null.json",
        "i_string_truncated-utf-8.json",
        "i_structure_500_nested_arrays.json",
        "i_structure_UTF-8_BOM_empty_object.json",
    };
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const std::string text = ReadFile(entry.path());
        JsonDocument doc;
        ScriptError error;
        // The result and the error say different things: a text that is read but holds no value
        // gives false with error number 0, so both are checked.
        const bool parsed = doc.Parse(text, false, &error);
        ++files;
        // The suite puts its verdict in the first letter of the file name: y must be accepted, n
        // must be rejected, and i is left to the implementation.
        switch (name[0]) {
            case 'y':
                if (stringNotJson.count(name) != 0) {
                    EXPECT_EQ(error.number, kJsonStringNotJson) << name;
                    break;
                }
                EXPECT_EQ(error.number, 0) << name << ": " << error.description;
                EXPECT_EQ(parsed, noValue.count(name) == 0) << name;
                if (parsed) {
                    // What ToText writes reads back to the same document.
                    JsonDocument again;
                    // Compares the two printed forms, not the file's text, because spacing and
                    // escapes may differ from the source.
                    ASSERT_TRUE(again.Parse(doc.ToText())) << name;
                    EXPECT_EQ(again.ToText(), doc.ToText()) << name;
                }
                break;
            case 'n':
                EXPECT_FALSE(parsed) << name;
                EXPECT_NE(error.number, 0) << name;
                // A rejected text must leave no partly built tree behind.
                EXPECT_EQ(doc.ToText(), "") << name;
                break;
            default:
                // Checked in both directions: a listed text that is now rejected fails the test,
                // and so does an unlisted one that is now accepted.
                EXPECT_EQ(parsed, acceptedI.count(name) != 0) << name;
                if (parsed) {
                    JsonDocument again;  // replaced bytes still make valid JSON
                    EXPECT_TRUE(again.Parse(doc.ToText())) << name;
                }
                break;
        }
    }
    // Without this, an empty or incomplete folder would pass, as the loop would have little or
    // nothing to check.
    EXPECT_GT(files, 300);
}

TEST(JsonDocumentInput, EveryTruncationOfAResponseFailsCleanly) {
    const std::string full = R"({"result":1,"itemList":[{"relItemId":123,"itemTitle":"标题\"😀\"\u4e2d","p":-1.5e-3,)"
                             R"("ok":true,"no":false,"z":null,"e":{},"a":[]}],"pcursor":"20"})";
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse(full));
    // The outermost brace closes with the last byte, so no shorter prefix is complete JSON. Length
    // 0 is included: an empty text has to report an error too.
    for (std::size_t length = 0; length < full.size(); ++length) {
        ScriptError error;
        EXPECT_FALSE(doc.Parse(std::string_view(full).substr(0, length), false, &error)) << length;
        EXPECT_NE(error.number, 0) << length;
        // The same document held the full text before the loop, so a "20" or a count of 1 here
        // would be left over from that earlier parse.
        EXPECT_EQ(doc.GetText("pcursor"), "");
        EXPECT_EQ(doc.Count("itemList"), 0);
    }
}

TEST(JsonDocumentInput, NestingToTheLimitParsesPrintsCopiesAndFrees) {
    constexpr int kDepth = kJsonMaxDepth;
    // The number sits inside exactly kDepth arrays, the deepest nesting that is still accepted.
    std::string arrays = std::string(kDepth, '[') + "1" + std::string(kDepth, ']');
    std::string objects;
    for (int i = 0; i < kDepth; ++i) objects += "{\"a\":";
    objects += "\"leaf\"" + std::string(kDepth, '}');
    {
        JsonDocument doc;
        ASSERT_TRUE(doc.Parse(arrays));
        EXPECT_EQ(doc.ToText(), arrays);
        EXPECT_EQ(doc.GetText(), "1");
        std::vector<std::string> values;
        EXPECT_EQ(doc.AllValues(values, "", true), 1);
        // Taking element 0 drops the outermost pair of brackets, hence two characters fewer. The
        // copy is nearly as deep as the original, so copying and freeing are tried at depth as
        // well.
        JsonDocument copy = doc.GetObject("[0]");
        EXPECT_EQ(copy.ToText().size(), arrays.size() - 2);
    }
    {
        JsonDocument doc;
        ASSERT_TRUE(doc.Parse(objects));
        EXPECT_EQ(doc.ToText(), objects);
        // A merge as deep as the text; the source's leaf object replaces the target's "leaf".
        EXPECT_TRUE(doc.SetValue("a", objects, true));
        // The result is one level deeper than the parser accepts, so printing has to cope with
        // more than kJsonMaxDepth levels.
        EXPECT_EQ(doc.ToText(), "{\"a\":" + objects + "}");
        // Builds a path of kDepth keys. With a depth of 2 the document is now
        // {"a":{"a":{"a":"leaf"}}}, and a.a, which led to "leaf" before the merge, leads to an
        // object.
        std::string path = "a";
        for (int i = 1; i < kDepth; ++i) path += ".a";
        EXPECT_EQ(doc.TypeOf(path), JsonDocument::kTypeObject);
    }
    JsonDocument unclosed;
    // The depth is allowed here; the text fails because nothing closes the arrays.
    EXPECT_FALSE(unclosed.Parse(std::string(kDepth, '[')));

    // One level more fails where the level opens, however the levels are made up.
    const std::string tooDeep[] = {
        std::string(kDepth + 1, '[') + std::string(kDepth + 1, ']'),
        std::string(60 << 20, '['),
        "{\"a\":" + arrays.substr(0, kDepth),
        "[" + objects,
    };
    // Two of these texts never close their brackets, and one is 60 MiB of them. The error must
    // still be the depth, which shows that reading stops at the level too many instead of running
    // on to the end of the text.
    for (const std::string& text : tooDeep) {
        JsonDocument doc;
        ScriptError error;
        EXPECT_FALSE(doc.Parse(text, false, &error));
        EXPECT_EQ(error.number, kJsonTooDeep) << text.substr(0, 40);
    }
}

// A text whose tree would be many times its size fails instead of taking the memory; a text of
// real records as large is read.
TEST(JsonDocumentInput, TheTreeStaysWithinABudgetOfItsText) {
    // Repeats the item until the text reaches 4 MiB, then turns the last comma into the closing
    // bracket. With "{}" that makes about 1.4 million elements of three bytes each, with "0" about
    // 2.1 million of two.
    const auto repeated = [](const std::string& item) {
        std::string text = "{\"products\":[";
        while (text.size() < (4u << 20)) text += item + ",";
        text.back() = ']';
        return text + "}";
    };
    const std::pair<std::string, std::int32_t> cases[] = {
        {repeated("{}"), kJsonTooLarge},
        {repeated("[]"), kJsonTooLarge},
        {repeated("0"), kJsonTooLarge},
        {repeated(R"({"productTitle":"商品","itemId":123456789,"productPrice":"79.90","volumeDesc":"已售5"})"),
         kJsonNoError},
    };
    for (const auto& [text, expected] : cases) {
        JsonDocument doc;
        ScriptError error;
        EXPECT_EQ(doc.Parse(text, false, &error), expected == kJsonNoError) << text.substr(14, 20);
        EXPECT_EQ(error.number, expected);
        // The document is used again after the failure or the large read: a small text must parse
        // as usual, with nothing of the earlier budget counted against it.
        EXPECT_TRUE(doc.Parse("{\"a\":[{}]}"));
        EXPECT_EQ(doc.Count("a"), 1);
    }
}

// Length alone is no reason to refuse a text: this one is 25 times as long as those in the budget
// test, but its tree has only two members. The short member after the long string shows that
// reading goes on correctly behind it.
TEST(JsonDocumentInput, HundredMegabyteTextIsRead) {
    std::string text = "{\"big\":\"";
    text.append(100u << 20, 'x');
    text += "\",\"after\":2}";
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse(text));
    EXPECT_EQ(doc.GetText("big").size(), 100u << 20);
    EXPECT_EQ(doc.GetText("after"), "2");
}

TEST(JsonDocumentInput, InvalidUtf8InStringsBecomesReplacementCharacters) {
    struct Case {
        std::string_view json;
        std::string_view text;
    };
    const Case cases[] = {
        {"[\"a\xFF"
         "b\"]",
         "a\xEF\xBF\xBD"
         "b"},
        {"[\"\xC0\xAF\"]", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
        {"[\"\xED\xA0\x80\"]", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
        {"[\"\xE6\x97\"]", "\xEF\xBF\xBD"},                              // truncated sequence
        {"[\"\\uD800x\"]", "\xEF\xBF\xBDx"},
        {"[\"\\uDC00\\uD834\\uDD1E\"]", "\xEF\xBF\xBD\xF0\x9D\x84\x9E"},
        {"[\"\xF0\x9F\x98\x80\"]", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        JsonDocument doc;
        ASSERT_TRUE(doc.Parse(c.json)) << c.json;
        EXPECT_EQ(doc.GetText("[0]"), c.text) << c.json;
    }
    JsonDocument doc;
    EXPECT_FALSE(doc.Parse("[\xFF]"));  // outside a string it is no JSON at all
}

TEST(JsonDocumentInput, NulBytesAreDataInsideStringsAndErrorsOutside) {
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse(R"({"a\u0000b":"x\u0000y"})"));
    // In a path the NUL is spelled \0 inside the quoted key. The expected string needs its length
    // of 3, or it would end at the NUL.
    EXPECT_EQ(doc.GetText("['a\\0b']"), std::string("x\0y", 3));
    EXPECT_EQ(doc.ToText(), R"({"a\u0000b":"x\u0000y"})");
    // The explicit lengths keep the NUL in the view; without one, this text would end after "[1]"
    // and be valid.
    EXPECT_FALSE(doc.Parse(std::string_view("[1]\0", 4)));
    // Even inside a string a raw NUL byte is refused, like other unescaped control characters in
    // JSON; only the escaped form counts as data.
    EXPECT_FALSE(doc.Parse(std::string_view("[\"a\0\"]", 6)));
    EXPECT_FALSE(doc.Parse(std::string_view("\0[1]", 4)));
}

}  // namespace
}  // namespace corvanta
