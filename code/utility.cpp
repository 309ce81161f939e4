#include "code/utility.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace tessary {

namespace {

constexpr const char* kAlphabet = "abcdefghijklmnopqrstuvwxyz";
constexpr int kLetters = 26;
// Indexes closer than this to the second letter are drawn again for the first.
constexpr int kMinimumGap = 3;

}  // namespace

std::string getLetter(platform::Random& random) {
    return std::string(1, kAlphabet[random.random(kLetters) - 1]);
}

std::vector<std::string>& shufflePuzzle(std::vector<std::string>& pool, platform::Random& random) {
    const int n = static_cast<int>(pool.size());
    // With fewer entries no index may be three away from every choice of the second letter.
    if (n < 6) return pool;
    const auto swapEntries = [&pool](int a, int b) { std::swap(pool[a - 1], pool[b - 1]); };
    // Everything but the first two entries, over indexes 3 to n.
    for (int k = n; k >= 3; --k)
        swapEntries(k, random.random(n - 2) + 2);
    // The second letter to any index from 2 to n.
    const int j2 = random.random(n - 1) + 1;
    swapEntries(2, j2);
    // The first letter to an index at least three away from the second.
    int j1 = random.random(n);
    while (std::abs(j1 - j2) < kMinimumGap)
        j1 = random.random(n);
    swapEntries(1, j1);
    return pool;
}

namespace {

struct CivilDate {
    std::int64_t year;
    int month;  // 1-12
    int day;    // 1-31
};

// The proleptic Gregorian date `days` after 1970-01-01, by arithmetic alone.
CivilDate civilFromDays(std::int64_t days) {
    days += 719468;  // from 0000-03-01
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;  // 0-146096
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;  // 0-399
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 = March
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The moment the local clock first shows `secondOfDay` on local day `dayNumber`, if it ever does.
std::optional<std::int64_t> localMoment(std::int64_t dayNumber, std::int64_t secondOfDay) {
    const CivilDate date = civilFromDays(dayNumber);
    if (date.year < -100000 || date.year > 100000) return std::nullopt;
    return platform::localDateToSeconds(
        static_cast<int>(date.year), date.month, date.day, static_cast<int>(secondOfDay / 3600),
        static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
}

}  // namespace

std::int64_t now(const platform::Clock& clock) {
    const std::int64_t t = clock.nowSeconds();
    const std::int64_t day = platform::localDayNumber(t);
    const std::int64_t dayStart = day * kDayLength;
    // The local clock runs at the zone's offset from UTC, which a day can change once (clocks
    // forward or back, by an hour or by any other amount). The offsets that held at the day's
    // midnight and at the next one are the only candidates; each is tried by asking the calendar
    // whether its clock reading really belongs to this moment. A midnight the clocks skip gives
    // no candidate.
    std::optional<std::int64_t> offsets[2];
    if (const auto midnight = localMoment(day, 0)) offsets[0] = dayStart - *midnight;
    if (const auto next = localMoment(day + 1, 0)) offsets[1] = dayStart + kDayLength - *next;
    std::optional<std::int64_t> wall;
    for (const auto& offset : offsets) {
        if (!offset || wall) continue;
        const std::int64_t candidate = t + *offset;
        if (candidate < dayStart || candidate >= dayStart + kDayLength) continue;
        if (localMoment(day, candidate - dayStart) == t) wall = candidate;
    }
    // Neither reading is first shown at this moment: it is the second showing of a time the
    // clocks went back over, which runs at the later offset.
    if (!wall) wall = t + offsets[1].value_or(offsets[0].value_or(0));
    // Whatever the zone data says, the reading stays within its own day.
    return std::clamp(*wall, dayStart, dayStart + kDayLength - 1);
}

std::int64_t currentDay(const platform::Clock& clock) {
    return platform::localDayNumber(clock.nowSeconds());
}

}  // namespace tessary
