// The analytics wrapper: which targets reach the service, the "none" name, and parameters.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "code/buildsettings.h"
#include "code/kvanalytics.h"
#include "code/targets.h"
#include "fakes.h"

namespace tessary {
namespace {

// The trace lines of the analytics service, without their time.
std::vector<nlohmann::json> analyticsLines(const std::string& trace) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        // Each line has to be a JSON document of its own: parse throws on anything else, a blank
        // line included, and that fails the calling test.
        nlohmann::json j = nlohmann::json::parse(line);
        // On a mutable object, [] inserts null for a missing "ev", so a line without one matches
        // neither name and is skipped.
        if (j["ev"] != "analytics" && j["ev"] != "analytics-init") continue;
        // With the time gone, the rest of the line can be compared whole with a fixed expected
        // object.
        j.erase("t");
        lines.push_back(j);
    }
    return lines;
}

TEST(KvAnalytics, WindowsReachesNoService) {
    testing::TestRuntime rt;
    // The calls below pass a key and both named and unnamed events, so an empty result must come
    // from the target.
    KvAnalytics analytics(platform::Target::Windows, rt.runtime.analytics());
    analytics.init("TESSARYAPPLE00000000");
    analytics.logEvent("reorder");
    analytics.logEvent(std::nullopt, AnalyticsParams{{"numWins", 3}});
    EXPECT_TRUE(analyticsLines(rt.runtime.trace().recent()).empty());
}

TEST(KvAnalytics, LogsByNameWithOrWithoutParameters) {
    for (const char* target : {"apple", "google", "amazon", "nook", "none"}) {
        SCOPED_TRACE(target);
        // A fresh runtime for each target keeps the events of the previous one out of the trace
        // that is compared.
        testing::TestRuntime rt;
        KvAnalytics analytics(testing::targetNamed(target), rt.runtime.analytics());
        // Targets without a key never start the service; their events are handed over anyway.
        analytics.logEvent("reorder");
        analytics.logEvent(std::nullopt);
        // An empty parameter set must leave no "params" member, whereas the 0 in the next event
        // must be kept.
        analytics.logEvent("solve", AnalyticsParams{});
        analytics.logEvent("LEVEL_UNLOCKED", AnalyticsParams{{"totalTimeMinutes", 61},
                                                             {"numWinsInTens", 0},
                                                             {"hintsUsedInTens", 2}});
        // Comparing whole vectors also checks the order of events and rejects extra lines, such as
        // an "analytics-init". The order of members within an object doesn't matter.
        const std::vector<nlohmann::json> expected{
            {{"ev", "analytics"}, {"name", "reorder"}},
            {{"ev", "analytics"}, {"name", "none"}},
            {{"ev", "analytics"}, {"name", "solve"}},
            {{"ev", "analytics"},
             {"name", "LEVEL_UNLOCKED"},
             {"params", {{"totalTimeMinutes", 61}, {"numWinsInTens", 0}, {"hintsUsedInTens", 2}}}},
        };
        EXPECT_EQ(analyticsLines(rt.runtime.trace().recent()), expected);
    }
}

TEST(KvAnalytics, InitStartsTheServiceWithTheKey) {
    testing::TestRuntime rt;
    KvAnalytics analytics(platform::Target::Amazon, rt.runtime.analytics());
    // The key is taken from the target's profile but expected from the build settings, which also
    // checks that the profile carries the Amazon key.
    analytics.init(std::string(targetProfile(platform::Target::Amazon).analyticsKey));
    const std::vector<nlohmann::json> expected{
        {{"ev", "analytics-init"}, {"key", std::string(buildsettings::kAnalyticsKeyAmazon)}}};
    EXPECT_EQ(analyticsLines(rt.runtime.trace().recent()), expected);
}

TEST(BuildSettings, AnalyticsKeysHaveTheirFormAndBelongToThreeTargets) {
    for (const char* target : {"apple", "amazon", "google"}) {
        SCOPED_TRACE(target);
        EXPECT_TRUE(buildsettings::isAnalyticsKey(
            targetProfile(testing::targetNamed(target)).analyticsKey));
    }
    EXPECT_NE(targetProfile(platform::Target::Apple).analyticsKey,
              targetProfile(platform::Target::Google).analyticsKey);
    for (const char* target : {"nook", "windows", "none"})
        EXPECT_TRUE(targetProfile(testing::targetNamed(target)).analyticsKey.empty()) << target;
    EXPECT_FALSE(buildsettings::isAnalyticsKey("TESSARYAPPLE0000000"));    // 19
    // Twelve letters, seven zeros and the "a" make 20 characters, so length can't be why this one
    // is refused, unlike its neighbours with 19 and 21.
    EXPECT_FALSE(buildsettings::isAnalyticsKey("TESSARYAPPLE0000000a"));   // lower case
    EXPECT_FALSE(buildsettings::isAnalyticsKey("TESSARYAPPLE00000000X"));  // 21
}

}  // namespace
}  // namespace tessary
