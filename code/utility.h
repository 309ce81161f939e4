#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/random.h"

namespace tessary {

// Small helpers shared by the screens: random letters and the two shuffles. Every draw comes from
// the game's one generator, so a seeded generator always gives the same letters and orders.

// One lower-case letter, "a" to "z", with equal chance.
std::string getLetter(platform::Random& random);

// For k from n down to 1, swaps entries k and random(n) (1-based): the draw covers the whole list
// at every step. Reorders `list` in place and returns it.
template <typename T>
std::vector<T>& shuffle(std::vector<T>& list, platform::Random& random) {
    const int n = static_cast<int>(list.size());
    for (int k = n; k >= 1; --k) {
        const int j = random.random(n);
        std::swap(list[k - 1], list[j - 1]);
    }
    return list;
}

// Mixes a letter pool that enters with the answer's first letter at index 1 and its second at
// index 2, so that it leaves with those two at least three indexes apart. Needs at least six
// entries (the pool has twelve). Reorders `pool` in place and returns it.
std::vector<std::string>& shufflePuzzle(std::vector<std::string>& pool, platform::Random& random);

// The day clock the daily video cap runs on, in the local zone.
inline constexpr std::int64_t kDayLength = 86400;

// The local wall-clock time counted in seconds from local midnight, 1 January 1970: the local
// date's day number times 86400 plus the time of day the local clock shows. It follows the clock
// through daylight-saving changes of any size and through changes of the zone's standard offset.
std::int64_t now(const platform::Clock& clock);
// The number of the date the local calendar shows (days from 1970-01-01): consecutive local days
// have consecutive numbers and the number changes exactly at local midnight. Always now / 86400,
// rounded down.
std::int64_t currentDay(const platform::Clock& clock);

}  // namespace tessary
