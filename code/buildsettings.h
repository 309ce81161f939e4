#pragma once

// Values that belong to the build rather than to the game's logic. Each may be given by the build
// as a macro (CMake cache variables of the same name); otherwise a placeholder of the right form
// is used, good for test runs that reach no outside service.

#include <string_view>

#include "platform/target.h"

namespace tessary::buildsettings {

// The leaderboard category that `apple` builds submit the total score to: the application's
// reverse-domain identifier followed by ".topscores".
#ifdef TESSARY_LEADERBOARD_CATEGORY
inline constexpr std::string_view kLeaderboardCategory = TESSARY_LEADERBOARD_CATEGORY;
#else
inline constexpr std::string_view kLeaderboardCategory = "com.korvane.tessary.topscores";
#endif

// The analytics keys of the three targets that start analytics: 20 characters, A-Z and 0-9.
#ifdef TESSARY_ANALYTICS_KEY_APPLE
inline constexpr std::string_view kAnalyticsKeyApple = TESSARY_ANALYTICS_KEY_APPLE;
#else
inline constexpr std::string_view kAnalyticsKeyApple = "TESSARYAPPLE00000000";
#endif
#ifdef TESSARY_ANALYTICS_KEY_AMAZON
inline constexpr std::string_view kAnalyticsKeyAmazon = TESSARY_ANALYTICS_KEY_AMAZON;
#else
inline constexpr std::string_view kAnalyticsKeyAmazon = "TESSARYAMAZON0000000";
#endif
#ifdef TESSARY_ANALYTICS_KEY_GOOGLE
inline constexpr std::string_view kAnalyticsKeyGoogle = TESSARY_ANALYTICS_KEY_GOOGLE;
#else
inline constexpr std::string_view kAnalyticsKeyGoogle = "TESSARYGOOGLE0000000";
#endif

// Whether `key` has the form the analytics service accepts.
constexpr bool isAnalyticsKey(std::string_view key) {
    if (key.size() != 20) return false;
    for (char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}
static_assert(isAnalyticsKey(kAnalyticsKeyApple), "the apple analytics key must be 20 of A-Z0-9");
static_assert(isAnalyticsKey(kAnalyticsKeyAmazon), "the amazon analytics key must be 20 of A-Z0-9");
static_assert(isAnalyticsKey(kAnalyticsKeyGoogle), "the google analytics key must be 20 of A-Z0-9");
static_assert(kLeaderboardCategory.ends_with(".topscores"),
              "the leaderboard category ends with .topscores");

// The key start-up passes to analytics on `target`; nothing for targets that never start it.
constexpr std::string_view analyticsKey(platform::Target target) {
    switch (target) {
        case platform::Target::Apple:
            return kAnalyticsKeyApple;
        case platform::Target::Amazon:
            return kAnalyticsKeyAmazon;
        case platform::Target::Google:
            return kAnalyticsKeyGoogle;
        default:
            return {};
    }
}

}  // namespace tessary::buildsettings
