// Reading JsonDocument by path: the results a script engine holding the value would give.
#include "json/JsonDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace corvanta {
namespace {

// A response in the shape the features read, with the awkward corners in it.
constexpr std::string_view kResponse = R"({
  "result": 1, "error_msg": "参数错误", "pcursor": "20", "daily": 7,
  "data": {"total": 12.50, "shopInfo": {"shopTitle": {"shopName": "小店\n\"精选\""}},
           "skuList": [], "flag": true, "none": null},
  "itemList": [
    {"relItemId": 22488761234567, "itemTitle": "新款😀T恤", "reservePrice": "19.90",
     "commissionRate": 0.15, "tags": [1, [2, [3, null]], {"a": 1}]},
    {"relItemId": 1e21, "itemTitle": "", "reservePrice": 1990}
  ],
  "12": "twelve", "createFailItems": [{"failReason": "库存不足"}]
})";

// GoogleTest builds a new fixture for each test, so a test may change doc or parse another text
// into it, as NamesAndValuesInInsertionOrder does, without disturbing the others.
class JsonDocumentReadTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can take the parsed
    // response for granted.
    void SetUp() override { ASSERT_TRUE(doc.Parse(kResponse)); }
    JsonDocument doc;
};

// GetText has one answer for a path that leads nowhere: empty text. A null, an empty array, an
// empty string, a missing member and a malformed path therefore look the same here; the JSON, type
// and existence reads in the tests below tell some of them apart.
TEST_F(JsonDocumentReadTest, PathFormsReadTheSameValuesAsScript) {
    struct Case {
        std::string_view path;
        std::string_view text;
    };
    // Numbers are printed from their value and strings are copied: data.total is written 12.50 and
    // reads "12.5", while the string "19.90" keeps its zero. Arrays join with commas as in script,
    // nested ones included. For tags, 1 gives "1", [2,[3,null]] gives "2,3," because the null adds
    // nothing after its comma, and the object gives "[object Object]". The last row passes its
    // length, 11, because a view made from the bare literal would end at the NUL and read the
    // valid path "data".
    const Case cases[] = {
        {"result", "1"},
        {"da.result", "1"},
        {"['error_msg']", "参数错误"},
        {"[\"error_msg\"]", "参数错误"},
        {"da['error_msg']", "参数错误"},
        {"['\\u0065rror\\x5fmsg']", "参数错误"},  // script escapes in quoted names
        {"data.total", "12.5"},                   // a root member, not a global named data
        {"da.data.total", "12.5"},
        {"daily", "7"},  // begins with "da" but names a member
        {"data.shopInfo.shopTitle.shopName", "小店\n\"精选\""},
        {"itemList[0].relItemId", "22488761234567"},
        {"itemList['1'].reservePrice", "1990"},
        {"itemList[1].relItemId", "1e+21"},
        {"itemList[0].itemTitle", "新款😀T恤"},
        {"itemList[0].reservePrice", "19.90"},
        {"itemList[0].tags", "1,2,3,,[object Object]"},
        {"createFailItems[0].failReason", "库存不足"},
        {"data.flag", "true"},
        {"[12]", "twelve"},  // a numeric subscript names the member "12"
        {" data . total ", "12.5"},
        {"itemList [ 0 ] . itemTitle", "新款😀T恤"},
        {"data", "[object Object]"},
        {"data.skuList", ""},
        // Missing, null and wrong types along the way.
        {"data.none", ""},
        {"data.none.x", ""},
        {"missing", ""},
        {"missing.deeper.x", ""},
        {"itemList[2].relItemId", ""},
        {"itemList[0].itemTitle.length", ""},
        {"result.x", ""},
        {"data.total[0]", ""},
        {"da.da", ""},
        // Malformed paths.
        {"itemList[", ""},
        {"itemList[0", ""},
        {"itemList[0]x", ""},
        {"itemList[-1]", ""},
        {"itemList[1.5]", ""},
        {"itemList[99999999999999]", ""},
        {"['error_msg", ""},
        {"[error_msg]", ""},
        {"data..total", ""},
        {"data.total.", ""},
        {".data", ""},
        {"1abc", ""},
        {"[", ""},
        {"]", ""},
        {"'", ""},
        {std::string_view("data\0.total", 11), ""},
    };
    for (const Case& c : cases) {
        // The rows share one EXPECT line, so the path in the message is what tells which row
        // failed.
        EXPECT_EQ(doc.GetText(c.path), c.text) << "path " << c.path;
    }
}

// The root can be addressed by an empty path or by its name "da". As text an object is only
// "[object Object]", so the whole content has to be read through GetJson or ToText.
TEST_F(JsonDocumentReadTest, EmptyPathAndRootNameReadTheRoot) {
    EXPECT_EQ(doc.GetText(), "[object Object]");
    EXPECT_EQ(doc.GetText("da"), "[object Object]");
    EXPECT_EQ(doc.GetJson(""), doc.ToText());
    EXPECT_EQ(doc.GetJson("da"), doc.ToText());
}

// Copying a value out and printing it must give the same JSON as asking for it directly. Unlike
// GetText, this form separates a null, which gives "null", from a missing member or a malformed
// path, which give empty text.
TEST_F(JsonDocumentReadTest, GetObjectThenToTextGivesTheValuesJson) {
    struct Case {
        std::string_view path;
        std::string_view json;
    };
    // Strings come back quoted and escaped, so the shop name shows \n and \" as two characters
    // each, and tags keeps the nesting that its text form flattens.
    const Case cases[] = {
        {"data.total", "12.5"},
        {"itemList[0].relItemId", "22488761234567"},
        {"itemList[0].reservePrice", "\"19.90\""},
        {"itemList[0].commissionRate", "0.15"},
        {"data.shopInfo.shopTitle.shopName", "\"小店\\n\\\"精选\\\"\""},
        {"data.flag", "true"},
        {"data.none", "null"},
        {"data.skuList", "[]"},
        {"itemList[0].tags", "[1,[2,[3,null]],{\"a\":1}]"},
        {"missing", ""},
        {"missing.deeper", ""},
        {"itemList[", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc.GetObject(c.path).ToText(), c.json) << "path " << c.path;
        EXPECT_EQ(doc.GetJson(c.path), c.json) << "path " << c.path;
    }
}

// These four reads must agree about one path. Count is about arrays only: "data" has members and
// still counts 0. A JSON null is reported as missing and not existing, although GetJson prints it
// as "null".
TEST_F(JsonDocumentReadTest, CountTypeOfExistsAndNumbers) {
    struct Case {
        std::string_view path;
        int count;
        int type;
        bool exists;
        // Numeric strings convert, so "20" gives 20 and "19.90" gives 19.9. Text that is no number
        // gives 0, and so do containers, missing values and even the boolean true, so a 0 alone
        // does not show that a number was there.
        double number;
    };
    const Case cases[] = {
        {"itemList", 2, JsonDocument::kTypeArray, true, 0},
        {"data.skuList", 0, JsonDocument::kTypeArray, true, 0},
        {"data", 0, JsonDocument::kTypeObject, true, 0},
        {"data.none", 0, JsonDocument::kTypeMissing, false, 0},
        {"missing", 0, JsonDocument::kTypeMissing, false, 0},
        {"data.flag", 0, JsonDocument::kTypeBoolean, true, 0},
        {"data.total", 0, JsonDocument::kTypeNumber, true, 12.5},
        {"pcursor", 0, JsonDocument::kTypeString, true, 20},
        {"itemList[0].reservePrice", 0, JsonDocument::kTypeString, true, 19.9},
        {"error_msg", 0, JsonDocument::kTypeString, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc.Count(c.path), c.count) << c.path;
        EXPECT_EQ(doc.TypeOf(c.path), c.type) << c.path;
        EXPECT_EQ(doc.Exists(c.path), c.exists) << c.path;
        // The comparison is exact: "19.90" has to convert to the very double that the literal 19.9
        // denotes.
        EXPECT_EQ(doc.GetNumber(c.path), c.number) << c.path;
    }
}

// A path that resolves as written from the root name is kept. Otherwise the root name goes in
// front, with a dot before a plain name and none before a bracket. That is why "da.missing" turns
// into "da.da.missing": no such value exists, so its "da" is taken for a member name.
TEST_F(JsonDocumentReadTest, ResolvePathQualifiesWithTheRootName) {
    struct Case {
        std::string_view path;
        std::string_view resolved;
        // False for a null value as well as for a missing one; the qualified path is written in
        // both cases.
        bool exists;
    };
    const Case cases[] = {
        {"", "da", true},
        {"da", "da", true},
        {"da.result", "da.result", true},
        {"data.total", "da.data.total", true},
        {"['error_msg']", "da['error_msg']", true},
        {"da.missing", "da.da.missing", false},
        {"data.none", "da.data.none", false},
    };
    for (const Case& c : cases) {
        // ResolvePath writes its result into the argument, so it needs a string of its own, not
        // the view from the table.
        std::string path(c.path);
        EXPECT_EQ(doc.ResolvePath(path), c.exists) << c.path;
        EXPECT_EQ(path, c.resolved);
    }
}

// GetElementText takes the index first and the path of the array second. Element 1 of tags is
// [2,[3,null]], which joins to "2,3,". With the last argument true the element comes back as JSON,
// and an index below zero or past the end gives empty text.
TEST_F(JsonDocumentReadTest, ElementReadsAndGetObjectIsIndependent) {
    EXPECT_EQ(doc.GetElementText(1, "itemList[0].tags"), "2,3,");
    EXPECT_EQ(doc.GetElementText(0, "itemList[0].tags"), "1");  // numbers read as text too
    EXPECT_EQ(doc.GetElementText(2, "itemList[0].tags", true), "{\"a\":1}");
    EXPECT_EQ(doc.GetElementText(-1, "itemList"), "");
    EXPECT_EQ(doc.GetElementText(9, "itemList"), "");
    EXPECT_EQ(doc.GetElementObject(1, "itemList").GetText("reservePrice"), "1990");

    // GetObject hands out a copy, so the change made to item below must not show in doc.
    JsonDocument item = doc.GetObject("itemList[0]");
    ASSERT_TRUE(item.SetValue("itemTitle", "changed"));
    EXPECT_EQ(item.GetText("itemTitle"), "changed");
    EXPECT_EQ(doc.GetText("itemList[0].itemTitle"), "新款😀T恤");
}

// MemberNames returns the number of names and replaces what the vector held. An array or a missing
// path gives 0 and leaves no names from an earlier call behind.
TEST_F(JsonDocumentReadTest, NamesAndValuesInInsertionOrder) {
    std::vector<std::string> names;
    EXPECT_EQ(doc.MemberNames(names, "itemList[1]"), 3);
    EXPECT_EQ(names, (std::vector<std::string>{"relItemId", "itemTitle", "reservePrice"}));
    EXPECT_EQ(doc.MemberNames(names, "itemList"), 0);
    EXPECT_EQ(doc.MemberNames(names, "missing"), 0);
    EXPECT_TRUE(names.empty());

    // Integer-like names keep their place, as in the engine the callers were written for.
    ASSERT_TRUE(doc.Parse(R"({"b":1,"a":2,"10":3,"2":4})"));
    doc.MemberNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "10", "2"}));
    EXPECT_EQ(doc.ToText(), R"({"b":1,"a":2,"10":3,"2":4})");

    std::vector<std::string> values;
    ASSERT_TRUE(doc.Parse(R"({"s":"x","n":1.5,"o":{"t":true,"z":null},"a":["y",[2]],"e":""})"));
    EXPECT_EQ(doc.AllValues(values), 2);  // "e" is the empty last piece, which is dropped
    EXPECT_EQ(values, (std::vector<std::string>{"x", "1.5"}));
    // With the last argument true the nested containers are searched too: "t" gives "true" and the
    // array gives "y" and "2". The null "z" between them leaves no entry, not even an empty one.
    EXPECT_EQ(doc.AllValues(values, "", true), 5);
    EXPECT_EQ(values, (std::vector<std::string>{"x", "1.5", "true", "y", "2"}));
    // A plain string has no members to list, so the result is 0 and not the string itself.
    EXPECT_EQ(doc.AllValues(values, "s"), 0);

    // A value holding the separator splits in two.
    std::string withSeparator = "{\"v\":\"a" + std::string(JsonDocument::kValueSeparator) + "b\"}";
    ASSERT_TRUE(doc.Parse(withSeparator));
    // The document has one member, so the returned count is a number of pieces and must not be
    // taken for a number of members.
    EXPECT_EQ(doc.AllValues(values), 2);
}

// Checks the text of a number both as GetText gives it and as it appears in JSON output.
TEST(JsonDocumentNumberText, PrintsNumbersTheEcmaScriptWay) {
    struct Case {
        std::string_view json;
        std::string_view text;
    };
    // Plain digits are used from 0.000001 up to just below 1e21, and an exponent outside that
    // range. Only the digits needed to identify the double are printed, then zeros:
    // 123456789012345678901 becomes 12345678901234568 followed by four zeros. 9007199254740993 is
    // 2^53 + 1, which a double cannot hold, and rounds to the even neighbour ending in 992. Too
    // large a number becomes Infinity, too small a one becomes 0, and minus zero loses its sign.
    const Case cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"12.50", "12.5"},
        {"100", "100"},
        {"1E2", "100"},
        {"-1.5", "-1.5"},
        {"0.1", "0.1"},
        {"0.30000000000000004", "0.30000000000000004"},
        {"0.000001", "0.000001"},
        {"0.0000015", "0.0000015"},
        {"1.5e-7", "1.5e-7"},
        {"1e-7", "1e-7"},
        {"123456789012345678901", "123456789012345680000"},
        {"1e21", "1e+21"},
        {"1.25e22", "1.25e+22"},
        {"9007199254740993", "9007199254740992"},
        {"5e-324", "5e-324"},
        {"1.7976931348623157e308", "1.7976931348623157e+308"},
        {"1e400", "Infinity"},
        {"-1e400", "-Infinity"},
        {"1e-400", "0"},
        {"0.001e3", "1"},
        {"1000000000000000000000000e-24", "1"},
    };
    // One document serves the whole table, because a new Parse replaces the previous tree.
    JsonDocument doc;
    for (const Case& c : cases) {
        // Inside an array the number has a path, "[0]", so one parsed value can be read as text
        // and also copied out with GetObject.
        std::string text = "[" + std::string(c.json) + "]";
        ASSERT_TRUE(doc.Parse(text)) << c.json;
        EXPECT_EQ(doc.GetText("[0]"), c.text) << c.json;
        // JSON has no Infinity: stringify writes null.
        std::string json = doc.GetObject("[0]").ToText();
        // The search also finds "-Infinity", so both signs expect null. For finite numbers the
        // JSON form and the text form are the same.
        EXPECT_EQ(json, c.text.find("Infinity") != std::string_view::npos ? "null" : c.text) << c.json;
    }
}

// The texts are an empty one, a blank one, an object cut off at two places, half a literal, a
// trailing comma, and a complete value with something after it.
TEST(JsonDocumentParse, EmptyAndFailedTextsLeaveEveryReadEmpty) {
    for (std::string_view text : {"", "   ", "{", "{\"a\":1", "nul", "[1,]", "{\"a\":1} x"}) {
        JsonDocument doc;
        // A good document is parsed first, so the empty reads below show that a failed Parse drops
        // the old tree instead of keeping it readable.
        ASSERT_TRUE(doc.Parse(R"({"a":[1]})"));
        EXPECT_FALSE(doc.Parse(text)) << text;
        EXPECT_EQ(doc.ToText(), "") << text;
        EXPECT_EQ(doc.GetText(), "");
        EXPECT_EQ(doc.GetText("a"), "");
        EXPECT_EQ(doc.Count("a"), 0);
        EXPECT_EQ(doc.GetObject("a").ToText(), "");
        EXPECT_FALSE(doc.Exists());
        EXPECT_EQ(doc.TypeOf(), 0);
    }
}

// A false result from Parse does not have to mean bad JSON. For null the error number stays 0 and
// the document does hold the null, so a caller who needs the difference must look at the error
// record.
TEST(JsonDocumentParse, NullRootParsesButIsNotAValue) {
    JsonDocument doc;
    ScriptError error;
    EXPECT_FALSE(doc.Parse("null", false, &error));
    EXPECT_EQ(error.number, 0);
    EXPECT_EQ(doc.ToText(), "null");
    EXPECT_EQ(doc.GetText(), "");
}

// When the root is a string, its content is parsed as JSON in turn, which unwraps a document that
// was encoded twice.
TEST(JsonDocumentParse, StringLiteralTextIsReadOnceMore) {
    struct Case {
        std::string_view text;
        bool parsed;
        std::string_view json;
        int error;
    };
    // This happens once only: the fourth row holds the text "abc" with its quotes, which parses to
    // the string abc and stays a string. Content that is not JSON is an error, while empty or
    // blank content just gives false with error 0. The content null also gives false, but the
    // document then holds that null.
    const Case cases[] = {
        {R"("[1,2]")", true, "[1,2]", 0},
        {R"("{\"a\":\"b\"}")", true, R"({"a":"b"})", 0},
        {R"("  12.5 ")", true, "12.5", 0},
        {R"("\"abc\"")", true, R"("abc")", 0},
        {R"("abc")", false, "", kJsonStringNotJson},
        {R"("")", false, "", 0},
        {R"("  ")", false, "", 0},
        {R"("null")", false, "null", 0},
    };
    for (const Case& c : cases) {
        JsonDocument doc;
        ScriptError error;
        EXPECT_EQ(doc.Parse(c.text, false, &error), c.parsed) << c.text;
        EXPECT_EQ(doc.ToText(), c.json) << c.text;
        EXPECT_EQ(error.number, c.error) << c.text;
    }
    JsonDocument literal;
    // With the second argument true the root string is kept as it is, so the text that failed in
    // the table now parses.
    ASSERT_TRUE(literal.Parse(R"("abc")", true));
    EXPECT_EQ(literal.GetText(), "abc");
}

TEST(JsonDocumentParse, ErrorRecordTellsWhereAndIsClearedBySuccess) {
    JsonDocument doc;
    ScriptError error;
    EXPECT_FALSE(doc.Parse("{\n  \"a\": [1,\n  2,,3]\n}", false, &error));
    EXPECT_EQ(error.number, kJsonUnexpectedCharacter);
    EXPECT_EQ(error.source, "JSON");
    EXPECT_FALSE(error.description.empty());
    EXPECT_EQ(error.line, 3);
    EXPECT_EQ(error.column, 5);
    EXPECT_TRUE(error.text.empty());
    // The same error record is passed again on purpose: success has to wipe the number and
    // description left by the failure.
    EXPECT_TRUE(doc.Parse("[1]", false, &error));
    EXPECT_EQ(error.number, 0);
    EXPECT_TRUE(error.description.empty());
}

// Only quotes, backslashes and control characters below U+0020 are escaped, with short forms where
// JSON has them and lower-case hex otherwise. The slash loses its escape, and U+007F, U+2028, é
// and the emoji are written as plain UTF-8.
TEST(JsonDocumentParse, JsonOutputEscapesLikeStringify) {
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse(R"(["q\"b\\s\/\b\f\n\r\t\u0001\u001f\u007f é\u2028😀",{"k\"ey":1}])"));
    EXPECT_EQ(doc.ToText(), "[\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f é\xE2\x80\xA8😀\",{\"k\\\"ey\":1}]");
    // Duplicate names: first position, last value.
    ASSERT_TRUE(doc.Parse(R"({"a":1,"b":2,"a":{"c":3}})"));
    EXPECT_EQ(doc.ToText(), R"({"a":{"c":3},"b":2})");
    EXPECT_EQ(doc.GetText("a.c"), "3");
}

// Two of the 102 members repeat earlier names, one near the front and one at the end, so 100 names
// must remain. k98, next to a replaced member, checks that only the repeated names took new
// values.
TEST(JsonDocumentParse, ManyMembersWithDuplicatesKeepFirstPositions) {
    std::string text = "{";
    // The comma after the last number is valid because the two repeated members always follow.
    for (int i = 0; i < 100; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k5\":\"five\",\"k99\":\"last\"}";
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse(text));
    std::vector<std::string> names;
    EXPECT_EQ(doc.MemberNames(names), 100);
    EXPECT_EQ(names[5], "k5");
    EXPECT_EQ(doc.GetText("k5"), "five");
    EXPECT_EQ(doc.GetText("k99"), "last");
    EXPECT_EQ(doc.GetText("k98"), "98");
}

// The standard library leaves moved-from objects in an unspecified state; this class promises an
// empty document that can parse again, after move construction and move assignment alike.
TEST(JsonDocumentMove, MovedFromDocumentIsEmpty) {
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse(R"({"a":"text"})"));
    JsonDocument moved(std::move(doc));
    EXPECT_EQ(moved.GetText("a"), "text");
    EXPECT_EQ(doc.ToText(), "");  // NOLINT(bugprone-use-after-move): stated behaviour
    JsonDocument assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.GetText("a"), "text");
    EXPECT_TRUE(doc.Parse("[1]"));  // a moved-from document can be used again
    EXPECT_EQ(doc.GetText(), "1");
}

}  // namespace
}  // namespace corvanta
