#include "platform/clock.h"

#include <ctime>
#include <limits>

namespace tessary::platform {

double SystemClock::uptimeMs() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
        .count();
}

std::int64_t SystemClock::nowSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (month 1-12), counted
// without the C library, so that no zone or daylight-saving rule can shift it.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);  // 0-399
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

}  // namespace

std::optional<std::int64_t> localDateToSeconds(int year, int month, int day, int hour, int minute,
                                               int second) {
    // Fields out of range never name a real time; refusing them first also keeps the arithmetic
    // below from overflowing.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59 || year < std::numeric_limits<int>::min() + 1900)
        return std::nullopt;
    std::tm asked{};
    asked.tm_year = year - 1900;
    asked.tm_mon = month - 1;
    asked.tm_mday = day;
    asked.tm_hour = hour;
    asked.tm_min = minute;
    asked.tm_sec = second;
    // mktime moves a date or time that does not exist onto one that does (30 February becomes
    // 1 March, a skipped 02:30 becomes 03:30) and -1 is both its error and a real second, so
    // each answer is checked by reading it back. Trying both daylight-saving states as well as
    // "let the zone decide" finds both moments of a time shown twice.
    std::optional<std::int64_t> earliest;
    for (const int isDst : {-1, 0, 1}) {
        std::tm tm = asked;
        tm.tm_isdst = isDst;
        const std::time_t t = std::mktime(&tm);
        std::tm back{};
        if (localtime_r(&t, &back) == nullptr) continue;
        if (back.tm_year != asked.tm_year || back.tm_mon != asked.tm_mon ||
            back.tm_mday != asked.tm_mday || back.tm_hour != asked.tm_hour ||
            back.tm_min != asked.tm_min || back.tm_sec != asked.tm_sec)
            continue;
        if (!earliest || t < *earliest) earliest = static_cast<std::int64_t>(t);
    }
    return earliest;
}

std::int64_t localDayNumber(std::int64_t epochSeconds) {
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    // Past the years a struct tm holds (hundreds of billions of years away) the UTC day is the
    // only answer left.
    if (localtime_r(&t, &tm) == nullptr)
        return epochSeconds / 86400 - (epochSeconds % 86400 < 0 ? 1 : 0);
    return daysFromCivil(static_cast<std::int64_t>(tm.tm_year) + 1900,
                         static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday));
}

bool isDaylightSavingTime(std::int64_t epochSeconds) {
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) return false;
    return tm.tm_isdst > 0;
}

}  // namespace tessary::platform
