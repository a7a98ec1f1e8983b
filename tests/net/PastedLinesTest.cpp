#include "net/PastedLines.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

TEST(PastedLinesTest, Cases) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* text;
        Lines expected;
    };
    const Case cases[] = {
        {"111\r\n\r\n222", {"111", "222"}},
        {"111\n222\n", {"111", "222"}},
        {" a b \r\n", {" a b "}},  // no trimming
        {"a\rb\r\n", {"a\rb"}},    // a lone CR is part of the line
        {"\r\n\r\n", {}},
        {"", {}},
        {"关键词", {"关键词"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PastedLines(c.text), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace corvanta
