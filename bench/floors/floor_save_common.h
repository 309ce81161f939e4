#pragma once

// What the two save floors share: the 202 keys the game's store holds, and the timing of every
// save, reported as one JSON line: {"median_us": M, "p99_us": P, "saves": N}.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace floors {

// The game's 202 keys ("level07Score" and so on): 18 counters and switches, 4 fields of each of 40
// levels and 6 themes.
inline std::vector<std::string> storeKeys() {
    std::vector<std::string> keys{"sound",
                                  "coins",
                                  "puzzlesCompleted",
                                  "themesCompleted",
                                  "showAds",
                                  "numWins",
                                  "didReview",
                                  "totalTime",
                                  "hintsUsed",
                                  "submittedNewsletter",
                                  "gaveNewsletterCoins",
                                  "numNews",
                                  "newsTag",
                                  "numOpens",
                                  "showedTutorial",
                                  "numAds",
                                  "vungleDay",
                                  "vungleCount"};
    for (const char* kind : {"level", "theme"}) {
        const int count = std::string(kind) == "level" ? 40 : 6;
        for (int n = 1; n <= count; ++n)
            for (const char* field : {"PuzzlesCompleted", "Score", "IsUnlocked", "IsCompleted"})
                keys.push_back(kind + std::string(n < 10 ? "0" : "") + std::to_string(n) + field);
    }
    return keys;
}

// Times `save(round)` `count` times and prints the summary line; false when a save failed.
template <typename Save>
bool timeSaves(int count, Save&& save) {
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(count));
    bool ok = true;
    for (int round = 1; round <= count; ++round) {
        const auto start = std::chrono::steady_clock::now();
        ok = save(round) && ok;
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        us.push_back(took.count());
    }
    std::sort(us.begin(), us.end());
    const std::size_t n = us.size();
    const double median = n % 2 == 1 ? us[n / 2] : (us[n / 2 - 1] + us[n / 2]) / 2;
    const double p99 = us[std::min(n - 1, (n * 99 + 99) / 100 - 1)];
    std::printf("{\"median_us\": %.1f, \"p99_us\": %.1f, \"saves\": %zu}\n", median, p99, n);
    return ok;
}

}  // namespace floors
