// Writes, structure edits, copies, merges, sub-parsing, ordering and the document's life.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "json/NativeJsonDocument.h"

namespace corvanta {
namespace {

// One row of the path-writing table. For refused rows the result is compared with start itself, so
// start must be compact JSON exactly as NodeJson prints it.
struct WriteCase {
    const char* start;  // document before the write
    const char* path;
    const char* after;  // whole document after SetInt(path, 7); nullptr when the write is refused
};

// Unlike JsonDocument, this class builds the missing parents of a path, and it replaces a scalar
// that stands in the way.
TEST(NativeJsonWrite, PathsAreCreatedOnTheWay) {
    // A numeric index on an object means the member at that position, so o[1] writes y. With one
    // member, o[3] has no such position, and the object gives way to a padded array, losing x. The
    // path a\.b escapes its dot and names the single member "a.b". An index that is not a number,
    // an unclosed bracket and a very large index are refused.
    const WriteCase cases[] = {
        {"{}", "a.b", R"({"a":{"b":7}})"},
        {"{\"a\":1}", "a.b", R"({"a":{"b":7}})"},           // a scalar on the way becomes an object
        {"{}", "list[2]", R"({"list":[null,null,7]})"},     // padded with nulls
        {"{\"list\":[1]}", "list[]", R"({"list":[1,7]})"},  // "[]" appends
        {"{\"list\":[1,2]}", "list[0]", R"({"list":[7,2]})"},
        {"{\"o\":{\"x\":1,\"y\":2}}", "o[1]", R"({"o":{"x":1,"y":7}})"},  // as reading addresses it
        {"{\"o\":{\"x\":1}}", "o[3]", R"({"o":[null,null,null,7]})"},
        {"[1]", "", "7"},
        {"{}", "a\\.b", R"({"a.b":7})"},
        {"{}", "x[y]", nullptr},
        {"{}", "x[", nullptr},
        {"{}", "big[99999999]", nullptr},  // more padding than any real list needs
        {"{\"a\":[1]}", "a[5000000].b", nullptr},
    };
    for (const auto& c : cases) {
        NativeJsonDocument document;
        ASSERT_TRUE(document.ParseText(c.start)) << c.start;
        EXPECT_EQ(document.SetInt(c.path, 7), c.after != nullptr) << c.path;
        // A refused write changes nothing.
        EXPECT_EQ(document.NodeJson(""), c.after ? c.after : c.start) << c.path;
    }
}

// Writes one value of each kind and checks the printed text, then parses that text again to see
// that the string survives its escaping.
TEST(NativeJsonWrite, ValueTypesAndTextForms) {
    NativeJsonDocument document;  // no root yet: the first write makes one
    EXPECT_FALSE(document.HasRoot());
    EXPECT_TRUE(document.SetNull("n"));
    EXPECT_TRUE(document.SetBool("b", true));
    EXPECT_TRUE(document.SetDouble("d", 0.1 + 0.2));
    // The exponent is printed with at least two digits, e-08, unlike the e-7 style of
    // JsonDocument.
    EXPECT_TRUE(document.SetDouble("e", 2.5e-8));
    // The smallest 64-bit integer is printed with its 19 digits, so integers must not pass through
    // the 13-digit format used for doubles.
    EXPECT_TRUE(document.SetInt("i", INT64_MIN));
    EXPECT_TRUE(document.SetString("s", "a\"\r\n中"));
    EXPECT_TRUE(document.SetEmptyObject("o"));
    EXPECT_TRUE(document.SetEmptyArray("a"));
    // JSON has no way to write NaN. The value is refused before the path is built, so no member
    // "nan" appears.
    EXPECT_FALSE(document.SetDouble("nan", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(document.Exists("nan"));
    EXPECT_EQ(document.NodeJson(""),
              R"({"n":null,"b":true,"d":0.3,"e":2.5e-08,"i":-9223372036854775808,"s":"a\"\r\n中","o":{},"a":[]})");
    EXPECT_DOUBLE_EQ(document.NodeDouble("d"), 0.1 + 0.2);  // the value is exact; the text has 13 digits
    EXPECT_EQ(document.NodeType("d"), kJsonDouble);
    NativeJsonDocument again;
    ASSERT_TRUE(again.ParseText(document.NodeJson("")));
    EXPECT_EQ(again.NodeValueText("s"), "a\"\r\n中");
}

// With V for the inserted value, the list goes from [1,2,3] to [V,1,2,3], then [V,1,2,3,V], then
// [V,1,2,3,V,V], then [V,V,2,3,V,V] after the replacement, and ends as [V,V,3,V,V].
TEST(NativeJsonEdit, StructureEdits) {
    NativeJsonDocument document;
    ASSERT_TRUE(document.ParseText(R"({"list":[1,2,3],"obj":{"a":1,"b":2}})"));
    NativeJsonDocument value;
    ASSERT_TRUE(value.ParseText(R"({"v":true})"));

    EXPECT_TRUE(document.AddMember("obj", "c", value));
    EXPECT_TRUE(document.AddMember("obj", "a", value));  // replaces, same position
    EXPECT_TRUE(document.InsertElement("list", 0, value));
    EXPECT_TRUE(document.AppendElement("list", value));
    EXPECT_TRUE(document.InsertElement("list", 99, value));  // past the end: appends
    EXPECT_TRUE(document.ReplaceElement("list", 1, value));
    // Replacing and removing need an existing index, while inserting past the end simply appends.
    EXPECT_FALSE(document.ReplaceElement("list", 9, value));
    EXPECT_TRUE(document.RemoveElement("list", 2));
    EXPECT_FALSE(document.RemoveElement("list", 99));
    EXPECT_TRUE(document.RemoveMember("obj", "b"));
    EXPECT_FALSE(document.RemoveMember("obj", "zz"));
    // RemoveMember works on objects only, so an array is refused.
    EXPECT_FALSE(document.RemoveMember("list", "a"));
    EXPECT_EQ(document.NodeJson(""),
              R"({"list":[{"v":true},{"v":true},3,{"v":true},{"v":true}],"obj":{"a":{"v":true},"c":{"v":true}}})");
    // The copies are independent of the source document.
    value.ReleaseTree();
    EXPECT_EQ(document.NodeJson("obj.c"), R"({"v":true})");

    // Clear depends on what it finds: a container stays and loses its content, while a scalar,
    // here the 3 at list[2], becomes null. A missing path is refused.
    EXPECT_TRUE(document.Clear("obj"));
    EXPECT_TRUE(document.Clear("list[2]"));
    EXPECT_FALSE(document.Clear("nothing"));
    EXPECT_EQ(document.NodeJson(""), R"({"list":[{"v":true},{"v":true},null,{"v":true},{"v":true}],"obj":{}})");
}

// Fills one object far enough to make its lookup table grow, removes half of the members, and then
// checks that lookup by name and order by position still agree.
TEST(NativeJsonEdit, MembersStayFoundAcrossTableGrowthAndRemoval) {
    NativeJsonDocument document;
    ASSERT_TRUE(document.SetEmptyObject(""));
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(document.SetInt("k" + std::to_string(i), i));
    for (int i = 0; i < 200; i += 2) ASSERT_TRUE(document.RemoveMember("", "k" + std::to_string(i)));
    EXPECT_EQ(document.NodeCount(""), 100);
    // Both halves are asked for: the odd names must still be found, and the removed even ones must
    // not turn up again.
    for (int i = 0; i < 200; ++i) EXPECT_EQ(document.Exists("k" + std::to_string(i)), i % 2 == 1) << i;
    // Removal closes the gaps, so k1 moves to position 0. A removed name written again counts as
    // new and goes to the end, position 100, not back to its old place.
    EXPECT_EQ(document.NodeKey("[0]"), "k1");
    EXPECT_TRUE(document.SetInt("k4", 4));
    EXPECT_EQ(document.NodeKey("[100]"), "k4");
}

// The source document is passed whole, and its root decides what is possible: MergeMembers needs
// an object, MergeElements an array.
TEST(NativeJsonEdit, CopiesAndMerges) {
    NativeJsonDocument document, other;
    ASSERT_TRUE(document.ParseText(R"({"a":{"x":1,"y":2},"l":[1]})"));
    ASSERT_TRUE(other.ParseText(R"({"y":20,"z":30})"));
    // A name present on both sides keeps its position and takes the new value, so y becomes 20 in
    // place and z is added after it.
    EXPECT_TRUE(document.MergeMembers("a", other));
    EXPECT_EQ(document.NodeJson("a"), R"({"x":1,"y":20,"z":30})");
    ASSERT_TRUE(other.ParseText("[2,3]"));
    EXPECT_TRUE(document.MergeElements("l", other));
    EXPECT_FALSE(document.MergeMembers("a", other));  // the source is not an object
    EXPECT_EQ(document.NodeJson("l"), "[1,2,3]");
    // SetCopy builds its path like the other writes: "copy" is created as an array and index 0 is
    // padded with null.
    EXPECT_TRUE(document.SetCopy("copy[1]", other));
    EXPECT_EQ(document.NodeJson("copy"), "[null,[2,3]]");
    // A node copied into its own subtree: the copy is taken before the tree changes.
    EXPECT_TRUE(document.SetCopy("a.self", document.Find("a")));
    // The copy shows "a" as it was before the write, without a "self" member of its own; copying
    // while writing would have no end.
    EXPECT_EQ(document.NodeJson("a.self"), R"({"x":1,"y":20,"z":30})");
    EXPECT_TRUE(document.SetRoot(other));
    EXPECT_EQ(document.NodeJson(""), "[2,3]");
}

// A node handle refers to a place in the document's tree and is not a copy: writes through it show
// in the document, and paths given to it start at its own node.
TEST(NativeJsonEdit, HandlesNavigateAndWrite) {
    NativeJsonDocument document;
    ASSERT_TRUE(document.ParseText(R"({"data":{"products":[{"id":1},{"id":2}]}})"));
    NativeJsonNode products = document.Member("data", "products");
    ASSERT_TRUE(products.IsValid());
    EXPECT_EQ(products.NodeCount(""), 2);
    NativeJsonNode second = document.Element("data.products", 1);
    EXPECT_EQ(second.NodeValueText("id"), "2");
    EXPECT_EQ(second.Parent().NodeCount(""), 2);
    EXPECT_EQ(document.Parent("data").NodeType(""), kJsonObject);
    EXPECT_FALSE(document.Parent("").IsValid());  // the root has no parent
    EXPECT_FALSE(document.Member("data", "nothing").IsValid());
    EXPECT_FALSE(document.Element("data.products", 5).IsValid());
    // A handle that refers to nothing can still be used: reads give empty results and writes are
    // refused, so a failed lookup needs no check before a read.
    EXPECT_EQ(NativeJsonNode().NodeValueText("x"), "");
    EXPECT_FALSE(NativeJsonNode().SetInt("x", 1));

    EXPECT_TRUE(second.SetString("name", "B"));
    EXPECT_EQ(document.NodeJson("data.products[1]"), R"({"id":2,"name":"B"})");

    // A created node is attached to nothing yet. It can be filled first and shows up in the
    // document only once it is appended.
    NativeJsonNode created = document.CreateNode(kJsonArray);
    ASSERT_TRUE(created.IsValid());
    EXPECT_TRUE(created.SetInt("[]", 5));
    EXPECT_TRUE(products.AppendElement("", created));
    EXPECT_EQ(document.NodeJson("data.products[2]"), "[5]");
    // 9 is not one of the node types, so the result is an invalid handle.
    EXPECT_FALSE(document.CreateNode(9).IsValid());

    // products was taken before the append and still sees the third element, because it refers to
    // the live array.
    const std::vector<NativeJsonNode> children = products.Children("");
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].NodeValueText("id"), "1");
}

// Sorting changes the order of the members themselves, so it shows in enumeration and in the JSON,
// but lookup by name has to keep working.
TEST(NativeJsonEdit, SortingAndEnumeration) {
    NativeJsonDocument document;
    ASSERT_TRUE(document.ParseText(R"({"b":2,"a":3,"中":1,"C":4})"));
    EXPECT_EQ(document.MemberNames(""), (std::vector<std::string>{"b", "a", "中", "C"}));
    EXPECT_TRUE(document.SortMembers(""));
    // The first byte of 中 in UTF-8 is E4. Compared as a signed char it would be negative and sort
    // before "C"; compared as unsigned it comes last.
    EXPECT_EQ(document.MemberNames(""), (std::vector<std::string>{"C", "a", "b", "中"}));  // unsigned bytes
    EXPECT_TRUE(document.SortMembers("", true));
    EXPECT_EQ(document.MemberNames(""), (std::vector<std::string>{"中", "b", "a", "C"}));
    // The callback gets handles to the two members' values and answers whether the first belongs
    // before the second. The empty path reads the value itself, so the order follows 1, 2, 3, 4.
    EXPECT_TRUE(document.SortMembersBy(
        "", [](const NativeJsonNode& x, const NativeJsonNode& y) { return x.NodeInt("") < y.NodeInt(""); }));
    EXPECT_EQ(document.NodeJson(""), R"({"中":1,"b":2,"a":3,"C":4})");
    EXPECT_EQ(document.NodeValueText("a"), "3");  // lookups still work after reordering
    // "a" is a number here, so there are no members to sort or to list.
    EXPECT_FALSE(document.SortMembers("a"));
    EXPECT_TRUE(document.MemberNames("a").empty());
}

TEST(NativeJsonEdit, ParseIntoANode) {
    NativeJsonDocument document;
    ASSERT_TRUE(document.ParseText(R"({"keep":1,"slot":5})"));
    // Starts at 1 so that the 0 checked below must have been written by ParseInto.
    int code = 1;
    // The target path is built as for other writes, so the 5 in "slot" gives way to an object.
    EXPECT_TRUE(document.ParseInto("slot.inner", R"({"x":[1,2]})", 1, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(document.NodeJson(""), R"({"keep":1,"slot":{"inner":{"x":[1,2]}}})");
    std::size_t position = 0;
    // The text ends before its object is closed. Unlike a refused write, a failed parse does
    // change the document: the target's old value is gone and a null stands in its place, while
    // "keep" is untouched.
    EXPECT_FALSE(document.ParseInto("slot.inner", R"({"x":[1,2])", 1, &code, &position));
    EXPECT_EQ(code, kNativeJsonOpenContainer);
    EXPECT_EQ(document.NodeJson(""), R"({"keep":1,"slot":{"inner":null}})");
}

// Without a root, reads give empty text or the missing type instead of failing, and the same
// object can be filled again afterwards.
TEST(NativeJsonDocumentLife, ReleaseReparseAndMove) {
    NativeJsonDocument document;
    EXPECT_FALSE(document.HasRoot());
    EXPECT_EQ(document.NodeJson(""), "");
    EXPECT_EQ(document.NodeType(""), kJsonMissing);
    ASSERT_TRUE(document.ParseText(R"({"a":1})"));
    EXPECT_TRUE(document.HasRoot());
    document.ReleaseTree();
    EXPECT_FALSE(document.HasRoot());
    EXPECT_EQ(document.NodeValueText("a"), "");
    EXPECT_TRUE(document.Reparse(R"([1,2])"));
    EXPECT_EQ(document.NodeCount(""), 2);
    // Called without a text, Reparse succeeds and leaves the document without a root, so success
    // does not promise that there is something to read.
    EXPECT_TRUE(document.Reparse());
    EXPECT_FALSE(document.HasRoot());

    ASSERT_TRUE(document.ParseText(R"({"a":"moved"})"));
    NativeJsonDocument moved(std::move(document));
    EXPECT_EQ(moved.NodeValueText("a"), "moved");
    // Reads on the document and reads through a handle from Root() must both reach the tree in its
    // new owner.
    EXPECT_EQ(moved.Root().NodeValueText("a"), "moved");
    NativeJsonDocument assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.NodeValueText("a"), "moved");
    // A moved-from document is empty but usable again.
    EXPECT_EQ(moved.NodeValueText("a"), "");  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(moved.ParseText("[3]"));      // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(moved.NodeValueText("[0]"), "3");
}

}  // namespace
}  // namespace corvanta
