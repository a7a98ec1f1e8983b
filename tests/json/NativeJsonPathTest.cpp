// Reading by path: the collectors' reads, the path grammar, typed reads and printing.
#include <gtest/gtest.h>

#include <string>

#include "json/NativeJsonDocument.h"

namespace corvanta {
namespace {

// A shelf-list page as the whole-shop collection reads it.
constexpr const char* kShelfPage = R"({
  "result": 1,
  "data": {"itemSize": 12, "shop": {"name": "小店"}},
  "products": [
    {"productTitle": "连衣裙\n夏季 😀", "itemId": 1001, "productPrice": 1.50, "imageUrl": 'https://img/1.jpg', "volumeDesc": "已售1.2万"},
    {"productTitle": "T恤", "itemId": "1002", "productPrice": 29, "imageUrl": null}
  ],
  "a.b": {"[x]": 5, "c\\d": 6}
})";

// Each test gets a new fixture with its own freshly parsed page, so no test depends on another
// having run. A fatal failure in SetUp keeps the test body from running, so the reads below never
// start on a page that did not parse.
class NativeJsonPathTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(document.ParseText(kShelfPage)); }
    NativeJsonDocument document;
};

TEST_F(NativeJsonPathTest, CollectorReads) {
    EXPECT_EQ(document.NodeJson("data.itemSize"), "12");
    EXPECT_EQ(document.NodeValueText("data.itemSize"), "12");
    EXPECT_EQ(document.NodeJson("itemSize"), "");  // not a member of the root
    EXPECT_EQ(document.NodeValueText("itemSize"), "");
    EXPECT_EQ(document.NodeCount("products"), 2);
    EXPECT_EQ(document.NodeCount("missing"), 0);
    // The page is a raw string, so the parser receives a backslash and an "n" here. Decoding turns
    // that escape into CR LF because it follows other text.
    EXPECT_EQ(document.NodeValueText("products[0].productTitle"), "连衣裙\r\n夏季 😀");
    EXPECT_EQ(document.NodeJson("products[0].itemId"), "1001");
    // NodeJson keeps the quotes of a string, which is what tells the id "1002" from a number. The
    // first product's id prints as a bare 1001.
    EXPECT_EQ(document.NodeJson("products[1].itemId"), "\"1002\"");
    // Both reads return the number as it was written. Going through a double would lose the
    // trailing zero and give 1.5.
    EXPECT_EQ(document.NodeJson("products[0].productPrice"), "1.50");
    EXPECT_EQ(document.NodeValueText("products[0].productPrice"), "1.50");
    EXPECT_EQ(document.NodeValueText("products[0].imageUrl"), "https://img/1.jpg");
    EXPECT_EQ(document.NodeValueText("products[1].imageUrl"), "");
    // A null and a missing member both read as empty through NodeValueText. NodeJson tells them
    // apart: "null" here, but "" for the missing "itemSize" above.
    EXPECT_EQ(document.NodeJson("products[1].imageUrl"), "null");
    EXPECT_EQ(document.NodeValueText("products[1].volumeDesc"), "");
    // Indexes count from 0, so with two products [2] is the first one past the end and reads as
    // missing.
    EXPECT_EQ(document.NodeValueText("products[2].productTitle"), "");
}

struct PathCase {
    // Backslashes are doubled for C++ only: "a\\.b" is the path a\.b, where the backslash makes
    // the dot part of the name. Without it, "a.b" looks for a member "b" inside "a" and finds
    // nothing.
    const char* path;
    const char* json;  // NodeJson of the path; "" when missing
};

TEST_F(NativeJsonPathTest, PathGrammar) {
    const PathCase cases[] = {
        {"", nullptr},             // the root (checked below)
        {"data..itemSize", "12"},  // empty names are skipped
        {".data.itemSize.", "12"},
        {"products[1]itemId", "\"1002\""},
        {"[1]", "{\"itemSize\":12,\"shop\":{\"name\":\"小店\"}}"},  // n-th member of an object
        {"data[1].name", "\"小店\""},
        {"products[]", ""},  // "[]" finds nothing when reading
        {"products[2]", ""},
        {"products[x]", ""},
        {"products[-1]", ""},
        {"products[1", ""},
        {"products[99999999999999999999]", ""},
        {"a\\.b.\\[x\\]", "5"},
        {"a\\.b.c\\\\d", "6"},
        {"a.b", ""},
        {"result.x", ""},         // a step through a number
        {"products.itemId", ""},  // a name step on an array
        {"data.itemSize[0]", ""},
        {"Data.itemSize", ""},  // names are case-sensitive
    };
    for (const auto& c : cases) {
        // The root row has no expected text, since its print would be the whole page; its type is
        // checked after the loop instead.
        if (!c.json) continue;
        EXPECT_EQ(document.NodeJson(c.path), c.json) << c.path;
        // The first character of the expected text says whether the path should exist. This works
        // because a value that is present never prints as nothing: even an empty string prints its
        // two quotes.
        EXPECT_EQ(document.Exists(c.path), *c.json != 0) << c.path;
    }
    EXPECT_EQ(document.NodeType(""), kJsonObject);
    EXPECT_EQ(document.NodeType("nothing"), kJsonMissing);
}

struct TypedCase {
    const char* value;  // JSON text of the value
    int type;
    // Truth does not simply follow the number: the string "true" is true although it reads as 0,
    // while "abc" is false.
    bool truth;
    // Fractions are cut toward zero, so -3.75 gives -3. Values out of range stop at the nearest
    // limit: -9999999999 gives INT32_MIN here but fits the 64-bit read unchanged.
    std::int32_t int32;
    std::int64_t int64;
    double number;
    // Filled for numbers and booleans only. Strings, null and containers give "", unlike
    // NodeValueText, which returns the content of a string.
    const char* textForm;
};

TEST(NativeJsonTypedReads, Conversions) {
    const TypedCase cases[] = {
        {"12", kJsonInteger, true, 12, 12, 12, "12"},
        {"-3.75", kJsonDouble, true, -3, -3, -3.75, "-3.75"},
        {"1e20", kJsonDouble, true, INT32_MAX, INT64_MAX, 1e20, "1e20"},
        {"true", kJsonBoolean, true, 1, 1, 1, "true"},
        {"false", kJsonBoolean, false, 0, 0, 0, "false"},
        {"\" 42abc\"", kJsonString, true, 42, 42, 42, ""},  // numeric prefix; the rest is ignored
        {"\"2.5\"", kJsonString, true, 2, 2, 2.5, ""},
        {"\"-9999999999\"", kJsonString, true, INT32_MIN, -9999999999, -9999999999.0, ""},
        {"\"abc\"", kJsonString, false, 0, 0, 0, ""},
        {"\"true\"", kJsonString, true, 0, 0, 0, ""},
        {"null", kJsonNull, false, 0, 0, 0, ""},
        {"[1]", kJsonArray, false, 0, 0, 0, ""},
        {"{}", kJsonObject, false, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        NativeJsonDocument document;
        ASSERT_TRUE(document.ParseText(std::string("{\"v\":") + c.value + "}")) << c.value;
        EXPECT_EQ(document.NodeType("v"), c.type) << c.value;
        EXPECT_EQ(document.NodeBool("v"), c.truth) << c.value;
        EXPECT_EQ(document.NodeInt("v"), c.int32) << c.value;
        EXPECT_EQ(document.NodeInt64("v"), c.int64) << c.value;
        EXPECT_DOUBLE_EQ(document.NodeDouble("v"), c.number) << c.value;
        EXPECT_EQ(document.NodeTextForm("v"), c.textForm) << c.value;
        EXPECT_EQ(document.NodeKey("v"), "v");
        // Reads of a missing path are empty and create nothing.
        EXPECT_EQ(document.NodeInt("v.x[2]"), 0);
        EXPECT_EQ(document.NodeValueText("v.x[2]"), "");
        // This has to come after the reads above, as it shows that they did not add "x" on the
        // way, not even in the row where "v" is an empty object.
        EXPECT_FALSE(document.Exists("v.x"));
    }
}

TEST(NativeJsonPrint, PrettyAndEscapeOptions) {
    NativeJsonDocument document;
    ASSERT_TRUE(document.ParseText(R"({"a":[1,{"b":"x\ty"}],"c":{},"d":{"e":"q\"\\"}})"));
    // Only objects break lines. Array items stay on one line and add no indent level, so "b",
    // inside an object inside an array, gets two tabs rather than three. An empty object still
    // puts its closing brace on a new line.
    EXPECT_EQ(document.NodeJson("", true),
              "{\r\n\t\"a\":[1,{\r\n\t\t\"b\":\"x\\ty\"\r\n\t}],\r\n\t\"c\":{\r\n\t},\r\n"
              "\t\"d\":{\r\n\t\t\"e\":\"q\\\"\\\\\"\r\n\t}\r\n}");
    // With the third argument false, strings are written without escaping, so the quote and
    // backslash inside the value appear bare. Such output is for display, as it need not parse
    // again.
    EXPECT_EQ(document.NodeJson("d", false, false), "{\"e\":\"q\"\\\"}");
    // Indentation counts from the printed node, not from the root: "b" has one tab here and two in
    // the full print above.
    EXPECT_EQ(document.NodeJson("a", true), "[1,{\r\n\t\"b\":\"x\\ty\"\r\n}]");
    // A tiny starting buffer only means more growing.
    EXPECT_EQ(document.NodeJson("a", false, true, 1), R"([1,{"b":"x\ty"}])");
    // The size is only a starting hint, so even the largest possible value must print normally
    // rather than be allocated as given.
    EXPECT_EQ(document.NodeJson("a", false, true, SIZE_MAX), R"([1,{"b":"x\ty"}])");
    // Printed text parses back to the same print.
    NativeJsonDocument again;
    // The indented form is parsed but the compact forms are compared, so the layout's whitespace
    // cannot affect the result.
    ASSERT_TRUE(again.ParseText(document.NodeJson("", true)));
    EXPECT_EQ(again.NodeJson(""), document.NodeJson(""));
}

}  // namespace
}  // namespace corvanta
