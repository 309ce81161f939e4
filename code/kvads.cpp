#include "code/kvads.h"

#include <string>

#include "code/events.h"
#include "code/settings.h"
#include "code/targets.h"
#include "code/utility.h"
#include "platform/runtime.h"

namespace tessary {

using platform::VideoAds;

namespace {

constexpr const char* kVideoProvider = "vungle";
constexpr const char* kVideoAdType = "incentivized";
constexpr const char* kMaxWatchedEvent = "VungleMaxWatched";

}  // namespace

KvAds::KvAds(platform::Runtime& runtime, Settings& settings, KvSound& sound,
             const SoundCatalogue& sounds, KvEnterprise& enterprise)
    : runtime_(runtime),
      settings_(settings),
      sound_(sound),
      sounds_(sounds),
      enterprise_(enterprise),
      profile_(targetProfile(runtime.target())),
      self_(std::make_shared<KvAds*>(this)) {}

void KvAds::initialize() {
    if (profile_.interstitials != InterstitialMode::Started) return;
    // The wrapper does nothing while the switch is off; the test here keeps the intent visible.
    if (enterprise_.useEnterprise)
        enterprise_.chartboostStartSession(std::string(profile_.interstitialAppId),
                                           std::string(profile_.interstitialSignature));
    if (profile_.videos != VideoMode::Offered) return;
    // The listener stays with the library for the whole run; it reaches the manager only while
    // the manager lives.
    std::weak_ptr<KvAds*> weak = self_;
    runtime_.videoAds().init(kVideoProvider, std::string(profile_.videoAppId),
                             [weak](const VideoAds::Event& event) {
                                 if (const auto self = weak.lock()) (*self)->onVideoEvent(event);
                             });
}

void KvAds::resume() {
    if (profile_.interstitials != InterstitialMode::Started || !enterprise_.useEnterprise) return;
    enterprise_.chartboostResume(std::string(profile_.interstitialAppId),
                                 std::string(profile_.interstitialSignature));
}

void KvAds::run() {
    if (!settings_.canShowAds()) return;
    settings_.incNumAds();
    if (settings_.getNumAds() % profile_.interstitialCadence != 0) return;
    // The request goes out on every target, also where the network was never started.
    if (enterprise_.useEnterprise)
        enterprise_.chartboostShowInterstitial();
    else if (profile_.interstitials == InterstitialMode::StandIn)
        runtime_.trace().log("kvads: an interstitial would be shown now");
}

bool KvAds::canShowVungle() const {
    return profile_.videos != VideoMode::NotOffered;
}

bool KvAds::isVungleAdAvailable() const {
    if (profile_.videos == VideoMode::PaidAtOnce) return true;
    return profile_.videoLibrary && runtime_.videoAds().isAdAvailable();
}

bool KvAds::canPlayVungleToday() {
    const int storedDay = settings_.getVungleDay();
    const int count = settings_.getVungleCount();
    const auto today = static_cast<int>(currentDay(runtime_.clock()));
    if (storedDay < today) {
        settings_.setVungleDay(today);
        settings_.setVungleCount(0);
        return true;
    }
    // A stored day after today (the clock was set back) refuses until the calendar gets there.
    return storedDay == today && count < kDailyCap;
}

void KvAds::playVungle() {
    if (profile_.videos == VideoMode::PaidAtOnce) {
        payReward();
        return;
    }
    // The wait outlives the main menu that asked for the video, so it runs on the application's
    // motion and holds only the checked handle on the manager.
    std::weak_ptr<KvAds*> weak = self_;
    runtime_.motion().after(kVideoDelayMs, [weak] {
        if (const auto self = weak.lock()) (*self)->showVideo();
    });
}

void KvAds::showVideo() {
    if (!profile_.videoLibrary) return;
    runtime_.videoAds().show(kVideoAdType, /*closeButtonHidden=*/true, /*animated=*/false);
}

void KvAds::onVideoEvent(const VideoAds::Event& event) {
    if (event.type == VideoAds::EventType::AdStart && event.isError) {
        // No video came; ask again after the same wait, as often as it takes.
        playVungle();
    } else if (event.type == VideoAds::EventType::AdEnd) {
        payReward();
    }
}

void KvAds::payReward() {
    sound_.playSound(sounds_.coins);
    settings_.addCoins(kReward);
    settings_.incVungleCount();
    runtime_.alerts().show("Thanks for watching!",
                           "Here are your " + std::to_string(kReward) + " free coins!", {"Ok"},
                           [](int) {});
    // Exactly the cap: a count that runs past it (two videos after one offer) announces nothing.
    if (settings_.getVungleCount() != kDailyCap) return;
    if (events_)
        events_->dispatch(kMaxWatchedEvent);
    else
        runtime_.trace().write("event", {{"name", kMaxWatchedEvent}});
}

}  // namespace tessary
