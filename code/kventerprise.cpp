/*
 * Forwards session starts, pre-loads and shows to the interstitial network, with each call
 * returning at once while the switch is off. The session starts before the pre-loads are
 * requested.
 */
#include "code/kventerprise.h"

namespace tessary {

namespace {

constexpr const char* kInterstitial = "interstitial";
constexpr const char* kSplash = "splash";
constexpr const char* kDefaultLocation = "default";

}  // namespace

void KvEnterprise::chartboostStartSession(const std::string& appId,
                                          const std::string& appSignature) {
    if (!useEnterprise) return;
    network_.startSession(appId, appSignature);
    network_.cache(kInterstitial, kSplash);
    network_.cache(kInterstitial, kDefaultLocation);
}

void KvEnterprise::chartboostShowInterstitial() {
    if (!useEnterprise) return;
    network_.show(kInterstitial, kDefaultLocation);
    // Refills the location just shown, so the next call has an advertisement requested ahead of
    // time. The splash one is requested at session start only.
    network_.cache(kInterstitial, kDefaultLocation);
}

void KvEnterprise::chartboostMoreGames() {
    if (!useEnterprise) return;
    network_.showMoreApps();
}

void KvEnterprise::chartboostResume(const std::string& appId, const std::string& appSignature) {
    if (!useEnterprise) return;
    network_.startSession(appId, appSignature);
}

}  // namespace tessary
