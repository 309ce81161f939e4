// Local calendar time: turning a local date and time into a moment (and refusing the ones the
// local calendar never shows), and the local day number the day counters run on, in zones with
// and without daylight saving, including shifts of half an hour and a day that starts at 01:00.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "platform/clock.h"
#include "tests/files.h"

namespace tessary {
namespace {

using platform::localDateToSeconds;
using platform::localDayNumber;
using testing::LocalZone;

// An unknown zone silently reads as UTC, which would make every case below meaningless.
::testing::AssertionResult zoneIsInstalled(const std::string& zone) {
    if (zone == "UTC" || std::filesystem::exists("/usr/share/zoneinfo/" + zone))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no zone data for " << zone << " (install tzdata)";
}

struct DateCase {
    const char* name;
    const char* zone;
    int year, month, day, hour, minute, second;
    std::optional<std::int64_t> expected;  // nothing: the local calendar never shows it
};

std::ostream& operator<<(std::ostream& os, const DateCase& c) {
    return os << c.name;
}

class LocalDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(LocalDate, IsTheMomentTheLocalCalendarShowsOrNothing) {
    const DateCase& c = GetParam();
    ASSERT_TRUE(zoneIsInstalled(c.zone));
    const LocalZone zone(c.zone);
    EXPECT_EQ(localDateToSeconds(c.year, c.month, c.day, c.hour, c.minute, c.second), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, LocalDate,
    ::testing::Values(
        DateCase{"Epoch", "UTC", 1970, 1, 1, 0, 0, 0, 0},
        // The second before the epoch is a real one, not a failure.
        DateCase{"SecondBeforeTheEpoch", "UTC", 1969, 12, 31, 23, 59, 59, -1},
        DateCase{"SecondBeforeTheEpochInBerlin", "Europe/Berlin", 1970, 1, 1, 0, 59, 59, -1},
        DateCase{"LeapDay", "UTC", 2024, 2, 29, 12, 0, 0, 1709208000},
        DateCase{"LeapDayOfACommonYear", "UTC", 2023, 2, 29, 12, 0, 0, std::nullopt},
        DateCase{"ThirtiethOfFebruary", "UTC", 2024, 2, 30, 0, 0, 0, std::nullopt},
        DateCase{"ThirtyFirstOfApril", "America/New_York", 2024, 4, 31, 0, 0, 0, std::nullopt},
        DateCase{"MonthZero", "UTC", 2024, 0, 10, 0, 0, 0, std::nullopt},
        DateCase{"MonthThirteen", "UTC", 2024, 13, 1, 0, 0, 0, std::nullopt},
        DateCase{"DayZero", "UTC", 2024, 3, 0, 0, 0, 0, std::nullopt},
        DateCase{"HourTwentyFour", "UTC", 2024, 3, 1, 24, 0, 0, std::nullopt},
        DateCase{"LeapSecond", "UTC", 2016, 12, 31, 23, 59, 60, std::nullopt},
        DateCase{"NegativeMinute", "UTC", 2024, 3, 1, 10, -1, 0, std::nullopt},
        DateCase{"YearAtTheBottomOfAnInt", "UTC", INT_MIN, 1, 1, 0, 0, 0, std::nullopt},
        // Clocks forward at 02:00 local: 02:00 to 02:59:59 are skipped.
        DateCase{"BerlinSkippedHour", "Europe/Berlin", 2024, 3, 31, 2, 30, 0, std::nullopt},
        DateCase{"BerlinBeforeTheSkip", "Europe/Berlin", 2024, 3, 31, 1, 59, 59, 1711846799},
        DateCase{"BerlinAfterTheSkip", "Europe/Berlin", 2024, 3, 31, 3, 0, 0, 1711846800},
        // Clocks back at 03:00 local: 02:00 to 02:59:59 happen twice; the earlier is taken.
        DateCase{"BerlinRepeatedHour", "Europe/Berlin", 2024, 10, 27, 2, 30, 0, 1729989000},
        DateCase{"NewYorkSkippedHour", "America/New_York", 2024, 3, 10, 2, 30, 0, std::nullopt},
        DateCase{"NewYorkAfterTheSkip", "America/New_York", 2024, 3, 10, 3, 0, 0, 1710054000},
        DateCase{"NewYorkRepeatedHour", "America/New_York", 2024, 11, 3, 1, 30, 0, 1730611800},
        // Moscow left permanent summer time in 2014: back an hour with no daylight saving on
        // either side.
        DateCase{"MoscowRepeatedHourWithoutDaylightSaving", "Europe/Moscow", 2014, 10, 26, 1, 30, 0,
                 1414272600},
        // Half-hour shifts: 02:00 to 02:29 skipped, 01:30 to 01:59 repeated.
        DateCase{"LordHoweSkippedHalfHour", "Australia/Lord_Howe", 2024, 10, 6, 2, 15, 0,
                 std::nullopt},
        DateCase{"LordHoweAfterTheSkip", "Australia/Lord_Howe", 2024, 10, 6, 2, 30, 0, 1728142200},
        DateCase{"LordHoweRepeatedHalfHour", "Australia/Lord_Howe", 2024, 4, 7, 1, 45, 0,
                 1712414700},
        // Havana moves its clocks at midnight, so that day has no 00:00.
        DateCase{"HavanaMissingMidnight", "America/Havana", 2024, 3, 10, 0, 0, 0, std::nullopt},
        DateCase{"HavanaFirstMomentOfTheDay", "America/Havana", 2024, 3, 10, 1, 0, 0, 1710046800}),
    [](const ::testing::TestParamInfo<DateCase>& info) { return info.param.name; });

// Four days in a row around a clock change: when each begins (the first second the local
// calendar shows it), as UTC seconds, and the day number of the first.
struct DaysCase {
    const char* name;
    const char* zone;
    std::int64_t firstDay;
    std::int64_t starts[4];
};

std::ostream& operator<<(std::ostream& os, const DaysCase& c) {
    return os << c.name;
}

class LocalDayNumber : public ::testing::TestWithParam<DaysCase> {};

TEST_P(LocalDayNumber, MovesOnExactlyAtLocalMidnight) {
    const DaysCase& c = GetParam();
    ASSERT_TRUE(zoneIsInstalled(c.zone));
    const LocalZone zone(c.zone);
    // Each minute of the three days (and the last second before each start): a day of 23, 23.5,
    // 24.5 or 25 hours still counts as one day, and only its start moves the number on.
    for (int d = 0; d < 3; ++d) {
        const std::int64_t day = c.firstDay + d;
        ASSERT_EQ(localDayNumber(c.starts[d] - 1), day - 1) << "just before day " << d;
        for (std::int64_t t = c.starts[d]; t < c.starts[d + 1]; t += 60)
            ASSERT_EQ(localDayNumber(t), day) << "day " << d << ", " << t;
        ASSERT_EQ(localDayNumber(c.starts[d + 1] - 1), day) << "the last second of day " << d;
    }
    EXPECT_EQ(localDayNumber(c.starts[3]), c.firstDay + 3);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, LocalDayNumber,
    ::testing::Values(DaysCase{"BerlinSpring",
                               "Europe/Berlin",
                               19812,
                               {1711753200, 1711839600, 1711922400, 1712008800}},
                      DaysCase{"BerlinAutumn",
                               "Europe/Berlin",
                               20022,
                               {1729893600, 1729980000, 1730070000, 1730156400}},
                      DaysCase{"NewYorkSpring",
                               "America/New_York",
                               19791,
                               {1709960400, 1710046800, 1710129600, 1710216000}},
                      DaysCase{"NewYorkAutumn",
                               "America/New_York",
                               20029,
                               {1730520000, 1730606400, 1730696400, 1730782800}},
                      DaysCase{"LordHoweSpring",
                               "Australia/Lord_Howe",
                               20001,
                               {1728048600, 1728135000, 1728219600, 1728306000}},
                      DaysCase{"LordHoweAutumn",
                               "Australia/Lord_Howe",
                               19819,
                               {1712322000, 1712408400, 1712496600, 1712583000}},
                      // 10 March 2024 begins at 01:00: its midnight never happens.
                      DaysCase{"HavanaSpring",
                               "America/Havana",
                               19791,
                               {1709960400, 1710046800, 1710129600, 1710216000}},
                      // Around the epoch the count goes negative without a gap or a doubled day.
                      DaysCase{"UtcAroundTheEpoch", "UTC", -2, {-172800, -86400, 0, 86400}}),
    [](const ::testing::TestParamInfo<DaysCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tessary
