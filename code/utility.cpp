#include "code/utility.h"

#include <cstdlib>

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

}  // namespace tessary
