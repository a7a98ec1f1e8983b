#include "collect/SortOrder.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

using Order = std::vector<int>;

TEST(SortOrder, NumbersWithEqualKeysComeOutInReverseOfTheirOrder) {
    EXPECT_EQ(NumberSortOrder({"5", "3", "5"}, false), (Order{2, 0, 1}));
    EXPECT_EQ(NumberSortOrder({"5", "3", "5"}, true), (Order{1, 2, 0}));
    // Letters count as 0 and a leading number as itself, so this column only reverses.
    EXPECT_EQ(NumberSortOrder({"abc", "标题", "x1"}, true), (Order{2, 1, 0}));
    EXPECT_EQ(NumberSortOrder({"12abc", "1e3", "xyz", "-4", " 99"}, false), (Order{1, 4, 0, 2, 3}));
    // Keys within 1e-7 are equal; further apart they are not.
    EXPECT_EQ(NumberSortOrder({"1.00000001", "1", "1.0000002"}, true), (Order{1, 0, 2}));
}

TEST(SortOrder, TextComparesBytesAndFoldsAsciiCaseUnlessAsked) {
    EXPECT_EQ(TextSortOrder({"b", "A", "a", "B"}, true, false), (Order{2, 1, 3, 0}));
    EXPECT_EQ(TextSortOrder({"b", "A", "a", "B"}, true, true), (Order{1, 3, 2, 0}));
    EXPECT_EQ(TextSortOrder({"é", "z"}, false, false), (Order{0, 1}));
}

TEST(SortOrder, DatesOnOneTimeLineAndUnreadableFirst) {
    EXPECT_EQ(DateSortOrder({"2024-03-07 14:05:09", "2023/12/31", "never", "2024-03-07 9:00"}, true),
              (Order{2, 1, 3, 0}));
    EXPECT_EQ(DateSortOrder({"0099-01-01", "2024-13-01", "2024-01-01"}, false), (Order{2, 1, 0}));
}

}  // namespace
}  // namespace corvanta
