// Every file of the shared JSON parsing suite: none may crash, hang or leak; y_ files must
// parse, n_ files must be refused unless the grammar accepts them on purpose (below).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "json/NativeJsonDocument.h"
#include "tests/json/JsonTestSuite.h"

namespace corvanta {
namespace {

// Files the reader accepts on purpose, with the reason.
const std::set<std::string> kAcceptedByDesign = {
    // Strings (values and keys) may be written in single quotes.
    "n_string_single_quote.json",
    "n_object_single_quote.json",
    // A number is a sign, digits with at most one ".", and an exponent: "+1", "01", ".5",
    // "2." are numbers and keep that literal.
    "n_number_+1.json",
    "n_number_-01.json",
    "n_number_-2..json",
    "n_number_.2e-3.json",
    "n_number_0.e1.json",
    "n_number_2.e+3.json",
    "n_number_2.e-3.json",
    "n_number_2.e3.json",
    "n_number_neg_int_starting_with_zero.json",
    "n_number_neg_real_without_int_part.json",
    "n_number_real_without_fractional_part.json",
    "n_number_starting_with_dot.json",
    "n_number_with_leading_zero.json",
    // NUL counts as a blank between tokens.
    "n_multidigit_number_then_00.json",
    "n_structure_null-byte-outside-string.json",
    // An escape the reader does not know (or a malformed "\u") stays in the text as written.
    "n_string_1_surrogate_then_escape_u.json",
    "n_string_1_surrogate_then_escape_u1.json",
    "n_string_1_surrogate_then_escape_u1x.json",
    "n_string_backslash_00.json",
    "n_string_escape_x.json",
    "n_string_escaped_ctrl_char_tab.json",
    "n_string_escaped_emoji.json",
    "n_string_incomplete_escaped_character.json",
    "n_string_incomplete_surrogate.json",
    "n_string_incomplete_surrogate_escape_invalid.json",
    "n_string_invalid-utf-8-in-escape.json",
    "n_string_invalid_backslash_esc.json",
    "n_string_invalid_unicode_escape.json",
    "n_string_invalid_utf8_after_escape.json",
    "n_string_unicode_CapitalU.json",
    // Control characters inside a string are kept as they are.
    "n_string_unescaped_ctrl_char.json",
    "n_string_unescaped_newline.json",
    "n_string_unescaped_tab.json",
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(NativeJsonSuite, EveryFileBehaves) {
    const std::filesystem::path dir = JsonTestSuiteFolder();
    CORVANTA_NEED_JSON_TEST_SUITE(dir);
    int files = 0;
    std::set<std::string> acceptedSeen;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const std::string text = ReadFile(entry.path());
        NativeJsonDocument document;
        int code = 1;
        std::size_t position = 0;
        const bool parsed = document.ParseText(text, 1, &code, &position);
        ++files;
        EXPECT_LE(position, text.size()) << name;
        // Whatever parsed must print and parse again.
        if (parsed) {
            NativeJsonDocument again;
            EXPECT_TRUE(again.ParseText(document.NodeJson(""))) << name;
        } else {
            EXPECT_EQ(document.NodeType(""), kJsonNull) << name;
            EXPECT_LT(code, 0) << name;
        }
        if (name.starts_with("y_")) {
            EXPECT_TRUE(parsed) << name << " code " << code << " at " << position;
        } else if (name.starts_with("n_")) {
            if (kAcceptedByDesign.count(name)) {
                acceptedSeen.insert(name);
                EXPECT_TRUE(parsed) << name << " is listed as accepted";
            } else {
                EXPECT_FALSE(parsed) << name;
            }
        }
    }
    EXPECT_GT(files, 300);
    EXPECT_EQ(acceptedSeen, kAcceptedByDesign);
}

}  // namespace
}  // namespace corvanta
