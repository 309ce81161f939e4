/*
 * Checks the target table and the per-target settings from both ends: names must survive a round
 * trip through the parser, stray enum values must land on the row of None, and the consistency
 * check must accept each listed row yet refuse spoiled copies. The platform's functions and the
 * game's profile lookup are driven by the same Target values, so the two sides are held to the
 * same fallback. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "code/targets.h"
#include "platform/target.h"

namespace tessary {
namespace {

using platform::Target;

TEST(Targets, EveryNameReadsBackAndNoOtherNameIsATarget) {
    for (const Target target : platform::kTargets) {
        SCOPED_TRACE(std::string(platform::targetName(target)));
        // The round trip also proves the names distinct: if two targets shared one, parsing it
        // could give back only one of them and the other would fail here.
        EXPECT_EQ(platform::parseTarget(platform::targetName(target)), target);
    }
    // Near misses: matching is exact, so a change of case or a single blank at either end is
    // enough to get nullopt, not None.
    for (const std::string_view name : {"", "Apple", "APPLE", "mars", " none", "none ", "wp8"})
        EXPECT_EQ(platform::parseTarget(name), std::nullopt) << "'" << name << "'";
}

// A value that no row names (a stored or computed value gone wrong) behaves as the build for no
// store, on the platform's side and on the game's.
TEST(Targets, AValueNoRowNamesTakesTheRowOfNone) {
    for (const int value : {static_cast<int>(platform::kTargetCount), 99, -1}) {
        SCOPED_TRACE(value);
        const auto stray = static_cast<Target>(value);
        EXPECT_EQ(platform::targetName(stray), "none");
        EXPECT_EQ(platform::storeKind(stray), platform::StoreKind::Box);
        EXPECT_FALSE(platform::hasBackKey(stray));
        EXPECT_TRUE(targetProfile(stray) == targetProfile(Target::None));
    }
}

// The check that keeps a new row honest: every shipped row passes it, and each way of getting a
// row wrong fails it.
TEST(Targets, TheRowCheckRefusesSettingsThatDoNotFitTheRow) {
    // This is also the baseline for the faults below: since the untouched rows pass, a refusal
    // there comes from the edit.
    for (const Target target : platform::kTargets)
        EXPECT_TRUE(isConsistent(targetProfile(target))) << platform::targetName(target);

    struct Fault {
        const char* name;
        Target base;
        std::function<void(TargetProfile&)> spoil;
    };
    const Fault faults[] = {
        {"analytics started without a key", Target::Apple,
         [](TargetProfile& row) { row.analyticsKey = {}; }},
        {"analytics key of the wrong form", Target::Apple,
         [](TargetProfile& row) { row.analyticsKey = "tessaryapple00000000"; }},
        {"a key where analytics never starts", Target::Nook,
         [](TargetProfile& row) { row.analyticsKey = "TESSARYNOOK000000000"; }},
        {"interstitials started without a signature", Target::Google,
         [](TargetProfile& row) { row.interstitialSignature = {}; }},
        {"no interstitial cadence", Target::Nook,
         [](TargetProfile& row) { row.interstitialCadence = 0; }},
        {"videos offered where the network never starts", Target::Nook,
         [](TargetProfile& row) {
             // Both fields change together, so that the refusal cannot be put down to offered
             // videos lacking an app id.
             row.videos = VideoMode::Offered;
             row.videoAppId = "0000000000000000000b0004";
         }},
        {"videos offered without the library", Target::Apple,
         [](TargetProfile& row) { row.videoLibrary = false; }},
        {"a video app id where none are offered", Target::Amazon,
         [](TargetProfile& row) { row.videoAppId = "0000000000000000000b0002"; }},
        {"a package name where an EAN belongs", Target::Nook,
         [](TargetProfile& row) { row.ratingDetail = "com.korvane.tessary"; }},
        {"a package name without its store", Target::Google,
         [](TargetProfile& row) { row.ratingStore = {}; }},
        {"a store page that does not name the app", Target::Windows,
         [](TargetProfile& row) { row.ratingDetail = "https://store.korvane.example/app"; }},
        {"details for a bare popup", Target::None,
         [](TargetProfile& row) { row.ratingDetail = "000000001"; }},
        {"a sign-up form that is no web address", Target::Apple,
         [](TargetProfile& row) { row.signUpForm = "lists.korvane.example/signup"; }},
    };
    for (const Fault& fault : faults) {
        // A fresh copy for each fault keeps one edit from leaking into the next case.
        TargetProfile row = targetProfile(fault.base);
        fault.spoil(row);
        // Only the refusal is seen, not which rule caused it, so a new fault should break one rule
        // alone.
        EXPECT_FALSE(isConsistent(row)) << fault.name;
    }
}

}  // namespace
}  // namespace tessary
