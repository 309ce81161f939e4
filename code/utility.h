#pragma once

#include <string>
#include <utility>
#include <vector>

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

}  // namespace tessary
