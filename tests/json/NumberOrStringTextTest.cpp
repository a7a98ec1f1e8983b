/*
 * Checks how the JSON text of a single value becomes plain text: numbers and booleans stay as
 * written, strings are unquoted and decoded, null becomes empty.
 */
#include "json/NumberOrStringText.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

TEST(NumberOrStringText, NumbersAsWrittenStringsWithoutQuotesNullAsEmpty) {
    const struct {
        const char* json;
        const char* text;
    } cases[] = {
        {"79.90", "79.90"},
        {R"("79.90")", "79.90"},
        {R"("1990")", "1990"},
        {R"("")", ""},
        {"", ""},
        {"null", ""},
        {"0", "0"},
        {"true", "true"},
        {R"("暂无")", "暂无"},
        {R"("a\"b")", "a\"b"},
        {R"("\u4e2d")", "中"},
        {"\"", "\""},
    };
    // A lone quote is not a complete string, and the table expects it back unchanged.
    for (const auto& c : cases) EXPECT_EQ(NumberOrStringText(c.json), c.text) << c.json;
}

}  // namespace
}  // namespace corvanta
