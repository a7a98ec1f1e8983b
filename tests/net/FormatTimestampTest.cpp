/*
 * Checks how timestamp text becomes date text. The ten-character timestamps here are read as
 * seconds and shown at UTC+8, the others as milliseconds shown in the local zone. The fixture
 * therefore switches TZ, which belongs to the whole process, and restores it after each test.
 */
#include "net/FormatTimestamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "tests/tools/SystemFiles.h"

namespace corvanta {
namespace {

// Sets the machine zone for one test and puts the old one back.
class FormatTimestampTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = test::Environment("TZ"); }
    void TearDown() override {
        // An unset TZ differs from an empty one, so a variable that was absent before is removed
        // again.
        if (saved_) {
            test::SetEnvironment("TZ", *saved_);
        } else {
            test::UnsetEnvironment("TZ");
        }
        ReadZone();
    }
    static void UseZone(const char* zone) {
        test::SetEnvironment("TZ", zone);
        ReadZone();
    }
    // The C library keeps its own copy of the zone, so a change of TZ is certain to take effect
    // only after this call.
    static void ReadZone() {
#ifdef _WIN32
        _tzset();
#else
        tzset();
#endif
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(FormatTimestampTest, SecondsAreShownAtUtcPlusEightInAnyZone) {
    // POSIX zone text counts westwards: "EST5" is UTC-5 and "CST-8" is UTC+8.
    for (const char* zone : {"UTC0", "EST5", "CST-8", "NZST-12"}) {
        UseZone(zone);
        EXPECT_EQ(FormatTimestamp("0000000000"), "1970-01-01 08:00:00") << zone;
        EXPECT_EQ(FormatTimestamp("1683334984", 2), "2023-05-06 09:03:04") << zone;
    }
}

TEST_F(FormatTimestampTest, ClockModes) {
    struct Case {
        const char* timestamp;
        int mode;
        const char* expected;
    };
    // The minus sign counts towards the ten characters, so "-000000001" is one second before the
    // epoch, 07:59:59 at UTC+8.
    const Case cases[] = {
        {"1683370984", 2, "2023-05-06 19:03:04"},
        {"1683370984", 1, "2023-05-06 07:03:04"},  // 12-hour, no AM/PM marker
        {"1683302400", 1, "2023-05-06 12:00:00"},  // midnight reads 12 on the 12-hour clock
        {"1683302400", 2, "2023-05-06 00:00:00"},
#ifndef _WIN32
        // The C locale's clock is 24-hour; Windows asks the user's locale, whatever the process's.
        {"1683370984", 0, "2023-05-06 19:03:04"},
#endif
        {"-000000001", 2, "1970-01-01 07:59:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatTimestamp(c.timestamp, c.mode), c.expected) << c.timestamp << " mode " << c.mode;
    }
}

TEST_F(FormatTimestampTest, MillisecondsAreShownInTheLocalZone) {
    struct Case {
        const char* zone;
        const char* timestamp;
        const char* expected;
    };
    // Fractions of a second are rounded down, not towards zero: 999 ms are dropped, and -1 ms
    // falls in the last second of 1969.
    const Case cases[] = {
        {"CST-8", "1683334984000", "2023-05-06 09:03:04"}, {"UTC0", "1683334984999", "2023-05-06 01:03:04"},
        {"EST5", "1683334984000", "2023-05-05 20:03:04"},  {"UTC0", "-1", "1969-12-31 23:59:59"},
        {"UTC0", " 123 ", "1970-01-01 00:00:00"},          {"UTC0", "1.6833349840e12", "2023-05-06 01:03:04"},
    };
    for (const auto& c : cases) {
        UseZone(c.zone);
        EXPECT_EQ(FormatTimestamp(c.timestamp), c.expected) << c.zone << " " << c.timestamp;
    }
}

TEST_F(FormatTimestampTest, UnusableTimestampsGiveEmptyText) {
    // Some of these come close to being valid: "12345abcde" has the length of a seconds timestamp,
    // "1e400" overflows a double, and "9e15" is finite but still refused as too large.
    UseZone("UTC0");
    for (const char* bad :
         {"", "   ", "abc", "12345abcde", "+123456789", "1e400", "9e15", "168333498400x", "--1", "Infinity", "nan"}) {
        EXPECT_EQ(FormatTimestamp(bad), "") << bad;
    }
}

}  // namespace
}  // namespace corvanta
