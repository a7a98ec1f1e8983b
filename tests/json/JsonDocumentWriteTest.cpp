// Changing a JsonDocument: SetValue and its backslash guard, merges, arrays, removal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json/JsonDocument.h"

namespace corvanta {
namespace {

// A text with backslashes must come back unchanged through GetText, through a copied-out value,
// through AllValues and through JSON. The price is that U+2400 stands in for the backslash: a text
// that really contains that character reads as a backslash.
TEST(JsonDocumentWrite, BackslashGuardKeepsStoredTextsAndReadsPlaceholdersAsBackslash) {
    JsonDocument doc;
    // Covers backslashes before letters that would form escapes (\n and \t), two in a row that
    // must not shrink to one, one alone, quotes with a line break, and the empty text.
    const std::string_view texts[] = {"C:\\new\\table", "a\\\\b", "\\", "it's \"quoted\"\r\n", ""};
    for (std::string_view text : texts) {
        ASSERT_TRUE(doc.SetValue("v", text));
        EXPECT_EQ(doc.GetText("v"), text);
        EXPECT_EQ(doc.GetObject("v").GetText(), text);
        // The JSON form holds a real, escaped backslash, so it reads back as the same text.
        JsonDocument reread;
        ASSERT_TRUE(reread.Parse(doc.ToText()));
        EXPECT_EQ(reread.GetText("v"), text);
    }
    std::vector<std::string> values;
    doc.SetValue("v", "x\\y");
    doc.AllValues(values);
    EXPECT_EQ(values, (std::vector<std::string>{"x\\y"}));

    // U+2400 in parsed text stands for a backslash in every text result.
    ASSERT_TRUE(doc.Parse("{\"p\":\"a\xE2\x90\x80z\",\"q\":\"\\u2400\",\"k\xE2\x90\x80\":1}"));
    EXPECT_EQ(doc.GetText("p"), "a\\z");
    EXPECT_EQ(doc.GetText("q"), "\\");
    EXPECT_EQ(doc.ToText(), R"({"p":"a\\z","q":"\\","k\\":1})");
    std::vector<std::string> names;
    doc.MemberNames(names);
    // Member names are converted as well as values; this one is the third member.
    EXPECT_EQ(names[2], "k\\");
}

// Only the last step of a path may be created. The parent must already be an object or array, so
// "missing.x" and "s.x" are refused.
TEST(JsonDocumentWrite, AssignmentsCreateMembersOnlyUnderExistingContainers) {
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse(R"({"data":{"n":1},"list":[1],"s":"text"})"));
    EXPECT_TRUE(doc.SetValue("data.name", "小店"));
    EXPECT_TRUE(doc.SetNumber("data.n", 2.5));
    EXPECT_TRUE(doc.SetExpression("data.o", R"({"x":[true,null]})"));
    EXPECT_TRUE(doc.SetValue("['quoted key']", "q"));
    EXPECT_TRUE(doc.SetValue("list[3]", "3"));  // pads with undefined, written as null
    EXPECT_FALSE(doc.SetValue("missing.x", "v"));
    EXPECT_FALSE(doc.SetValue("s.x", "v"));
    EXPECT_FALSE(doc.SetValue("list[", "v"));
    // SetExpression takes JSON text only; script such as a sum is refused and not evaluated.
    EXPECT_FALSE(doc.SetExpression("data.e", "1 + 1"));
    // An index this far past the end is refused instead of padding the array up to it.
    EXPECT_FALSE(doc.SetNumber("list[99999999]", 1));
    // The whole document is compared so that a refused write which left something behind, such as
    // a member "e" or "missing", would show.
    EXPECT_EQ(doc.ToText(), R"({"data":{"n":2.5,"name":"小店","o":{"x":[true,null]}},"list":[1,null,null,"3"],)"
                            R"("s":"text","quoted key":"q"})");
    EXPECT_EQ(doc.Count("list"), 4);

    // Infinity can be stored and read back as text, but JSON output has to write null for it.
    EXPECT_TRUE(doc.SetNumber("data.n", std::numeric_limits<double>::infinity()));
    EXPECT_EQ(doc.GetText("data.n"), "Infinity");
    EXPECT_EQ(doc.GetJson("data.n"), "null");

    // An empty path replaces the root itself, here with a string. Clear then brings back an empty
    // object whatever the root was.
    EXPECT_TRUE(doc.SetValue("", "root text"));
    EXPECT_EQ(doc.ToText(), "\"root text\"");
    EXPECT_TRUE(doc.Clear());
    EXPECT_EQ(doc.ToText(), "{}");
}

TEST(JsonDocumentWrite, JsonValuesMergeIntoObjectsAndReplaceEverythingElse) {
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse(R"({"o":{"a":1,"n":{"x":1,"y":2},"l":[1],"s":"old"},"v":5})"));
    // Merging goes down member by member: "a" is replaced, "n" keeps x, changes y and gains z, "l"
    // is extended from [1] to [1,2,3], "s" is untouched, and the new "add" goes last.
    EXPECT_TRUE(doc.SetValue("o", R"({"a":"new","n":{"y":3,"z":4},"l":[2,3],"add":true})", true));
    EXPECT_EQ(doc.GetJson("o"), R"({"a":"new","n":{"x":1,"y":3,"z":4},"l":[1,2,3],"s":"old","add":true})");
    EXPECT_TRUE(doc.SetValue("o", "", true));  // merging nothing changes nothing
    // An empty array adds nothing to "l" but does create "e", which the next call then extends.
    EXPECT_TRUE(doc.SetValue("o", R"({"l":[],"e":[]})", true));
    EXPECT_TRUE(doc.SetValue("o", R"({"e":[1]})", true));
    EXPECT_EQ(doc.GetJson("o.l"), "[1,2,3]");
    EXPECT_EQ(doc.GetJson("o.e"), "[1]");
    // "v" is a number, so there is nothing to merge with and the new value takes its place.
    EXPECT_TRUE(doc.SetValue("v", "[1,2]", true));
    EXPECT_EQ(doc.GetText("v"), "1,2");
    EXPECT_FALSE(doc.SetValue("v", "{bad", true));
    EXPECT_EQ(doc.GetText("v"), "1,2");
    // Empty JSON text over a non-object stores undefined: listed, but not in JSON.
    EXPECT_TRUE(doc.SetValue("v", "", true));
    std::vector<std::string> names;
    EXPECT_EQ(doc.MemberNames(names), 2);
    EXPECT_FALSE(doc.Exists("v"));
    EXPECT_EQ(doc.ToText().find("\"v\""), std::string::npos);
}

TEST(JsonDocumentWrite, AppendSetElementAndRemovals) {
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse(R"({"a":[1,2,3],"s":"x","o":{"k":1,"m":2}})"));
    // The third argument reads the value as JSON, so this adds the number 4, not the text "4". The
    // fourth, used next, puts the value at the front.
    EXPECT_TRUE(doc.Append("4", "a", true));
    EXPECT_TRUE(doc.Append("front", "a", false, true));
    EXPECT_TRUE(doc.Append("it's \\n", "a"));  // plain text is stored as it is
    EXPECT_EQ(doc.GetJson("a"), R"(["front",1,2,3,4,"it's \\n"])");
    // The value is checked before "s" is turned into an array, so bad JSON cannot destroy the old
    // string.
    EXPECT_FALSE(doc.Append("{bad", "s", true));
    EXPECT_EQ(doc.GetText("s"), "x");         // a rejected value changes nothing
    EXPECT_TRUE(doc.Append("1", "s", true));  // a non-array becomes an array first
    EXPECT_EQ(doc.GetJson("s"), "[1]");
    // "grow" does not exist at first; the first Append creates the array.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(doc.Append(std::to_string(i), "grow", true));
    EXPECT_EQ(doc.Count("grow"), 100);
    EXPECT_EQ(doc.GetText("grow[99]"), "99");

    EXPECT_TRUE(doc.SetElement(1, "a", "one"));
    // The array has 6 elements, so writing index 7 makes it 8 long. Index 6 is padding and prints
    // as null, just like the null stored after it.
    EXPECT_TRUE(doc.SetElement(7, "a", "null", true));
    EXPECT_TRUE(doc.SetElement(3, "o", "[3]", true));  // an object takes the member "3"
    EXPECT_FALSE(doc.SetElement(-1, "a", "x"));
    // Unlike Append, SetElement does not create a missing container.
    EXPECT_FALSE(doc.SetElement(0, "missing", "x"));
    EXPECT_EQ(doc.GetJson("a"), R"(["front","one",2,3,4,"it's \\n",null,null])");
    EXPECT_EQ(doc.GetText("o[3]"), "3");

    // These act like script's splice with a count of 1: -1 means the last element and 50 removes
    // nothing, yet both succeed. The 8 elements become 6.
    EXPECT_TRUE(doc.RemoveElement(0, "a"));
    EXPECT_TRUE(doc.RemoveElement(-1, "a"));
    EXPECT_TRUE(doc.RemoveElement(50, "a"));
    EXPECT_FALSE(doc.RemoveElement(0, "o"));
    EXPECT_EQ(doc.GetJson("a"), R"(["one",2,3,4,"it's \\n",null])");

    EXPECT_TRUE(doc.Remove("o.k"));
    // Removing a member that is not there succeeds, as script's delete does, but a missing parent
    // or the root itself is refused.
    EXPECT_TRUE(doc.Remove("o.gone"));
    EXPECT_TRUE(doc.Remove("a[0]"));  // leaves a hole, the length stays
    EXPECT_FALSE(doc.Remove("missing.x"));
    EXPECT_FALSE(doc.Remove(""));
    EXPECT_FALSE(doc.Remove("da"));
    EXPECT_EQ(doc.GetJson("o"), R"({"m":2,"3":[3]})");
    EXPECT_EQ(doc.GetJson("a"), R"([null,2,3,4,"it's \\n",null])");
    EXPECT_EQ(doc.Count("a"), 6);
    // The hole at the front and the null at the end both read as empty, leaving only their commas:
    // 6 elements, 5 commas.
    EXPECT_EQ(doc.GetText("a"), ",2,3,4,it's \\n,");
}

TEST(JsonDocumentWrite, RootNamePathsAssignOnlyWhereTheyResolve) {
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse(R"({"x":1})"));
    EXPECT_TRUE(doc.SetValue("da.x", "2"));   // da.x exists, so the path is used as written
    EXPECT_FALSE(doc.SetValue("da.y", "3"));  // read as root.da.y, whose parent is missing
    EXPECT_TRUE(doc.SetValue("y", "3"));
    // SetValue stores text, so the number 1 in "x" has become the string "2".
    EXPECT_EQ(doc.ToText(), R"({"x":"2","y":"3"})");
}

}  // namespace
}  // namespace corvanta
