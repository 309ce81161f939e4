#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace tessary::platform {

// Time as the game sees it: milliseconds since launch for animation and the trace, and the wall
// clock in whole seconds since the epoch for play time and the day counter.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double uptimeMs() const = 0;
    virtual std::int64_t nowSeconds() const = 0;
};

// Real time.
class SystemClock final : public Clock {
  public:
    SystemClock() : start_(std::chrono::steady_clock::now()) {}
    double uptimeMs() const override;
    std::int64_t nowSeconds() const override;

  private:
    std::chrono::steady_clock::time_point start_;
};

// Time that moves only when told to: headless runs are repeatable to the byte.
class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(std::int64_t epochSeconds) : epochSeconds_(epochSeconds) {}
    double uptimeMs() const override { return elapsedMs_; }
    std::int64_t nowSeconds() const override {
        return epochSeconds_ + static_cast<std::int64_t>(elapsedMs_ / 1000);
    }
    void advanceTo(double ms) {
        if (ms > elapsedMs_) elapsedMs_ = ms;
    }

  private:
    std::int64_t epochSeconds_;
    double elapsedMs_ = 0;
};

// Seconds since the epoch of a local date and time in the local zone (month 1-12), or nothing
// when the local calendar never shows it: 30 February, 24:00, or a time skipped when the clocks
// go forward. A time shown twice when the clocks go back gives the earlier of the two moments.
std::optional<std::int64_t> localDateToSeconds(int year, int month, int day, int hour = 0,
                                               int minute = 0, int second = 0);
// The days from 1970-01-01 to the date the local calendar shows at that moment, so the number
// moves on exactly at local midnight however long the day was (23 or 25 hours when the clocks
// change). Negative before 1970.
std::int64_t localDayNumber(std::int64_t epochSeconds);
// Whether daylight saving time is in effect in the local zone at that moment.
bool isDaylightSavingTime(std::int64_t epochSeconds);

}  // namespace tessary::platform
