#include "net/TextNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvanta {
namespace {

TEST(TextNumbersTest, NumberToText) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {19.9, "19.9"},
        {20, "20"},
        {0.1, "0.1"},
        {-3.25, "-3.25"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.3"},  // 13 significant digits hide the binary noise
        {1.0 / 3, "0.3333333333333"},
        {123456789012.5, "123456789012.5"},
        {1234567890123456.0, "1234567890123000"},  // no exponent, 13 significant digits
        {9999999999999.9, "10000000000000"},
        {0.00001234, "0.00001234"},
        {1e-7, "0.0000001"},
        {1e25, "1e+25"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberToText(c.value), c.expected) << c.expected;
    }
}

TEST(TextNumbersTest, TextToInteger) {
    struct Case {
        const char* text;
        long long expected;
    };
    const Case cases[] = {
        {"42", 42},
        {"  -17abc", -17},
        {"+8", 8},
        {"\t12 34", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"3.9", 3},
        {"99999999999999999999", std::numeric_limits<long long>::max()},
        {"-9223372036854775808", std::numeric_limits<long long>::min()},
        {"-99999999999999999999", std::numeric_limits<long long>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextToInteger(c.text), c.expected) << c.text;
    }
}

TEST(TextNumbersTest, TextToNumber) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"19.9", 19.9}, {" -3.25", -3.25}, {"1e3", 1000}, {"12abc", 12}, {".5", 0.5},   {"+2.5e-1x", 0.25}, {"abc", 0},
        {"", 0},        {"inf", 0},        {"nan", 0},    {"0x10", 0},   {"1e-400", 0}, {"- 1", 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.expected) << c.text;
    }
    EXPECT_EQ(TextToNumber("-1e400"), -std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace corvanta
