#pragma once

#include <memory>

#include "code/kventerprise.h"
#include "code/kvsound.h"
#include "code/targets.h"
#include "platform/services.h"

namespace tessary {

class EventChannel;
class Settings;

namespace platform {
class Runtime;
}

// The advertising manager: interstitials at a fixed cadence of puzzle-screen visits, and
// rewarded videos that pay coins, at most a few a day.
class KvAds {
  public:
    static constexpr int kReward = 50;             // coins per watched video
    static constexpr int kDailyCap = 10;           // videos paid on one local calendar day
    static constexpr double kVideoDelayMs = 1000;  // between accepting a video and showing it

    KvAds(platform::Runtime& runtime, Settings& settings, KvSound& sound,
          const SoundCatalogue& sounds, KvEnterprise& enterprise);
    KvAds(const KvAds&) = delete;
    KvAds& operator=(const KvAds&) = delete;

    // The application-wide channel that hears `VungleMaxWatched`; it must outlive the manager.
    // Without one the event is only written to the trace.
    void setEventChannel(EventChannel& events) { events_ = &events; }

    // Starts the networks of the target, once at start-up.
    void initialize();
    // Restarts the interstitial network when the application comes back from the background.
    void resume();
    // Counts one entry of the puzzle screen and shows an interstitial when its turn has come.
    void run();
    // Whether the target offers rewarded videos at all.
    bool canShowVungle() const;
    // Whether a video is ready to show now.
    bool isVungleAdAvailable() const;
    // The daily cap; the first offer of a new day starts the day's count afresh.
    bool canPlayVungleToday();
    // Starts a rewarded video (after a short wait); the reward is paid when it ends.
    void playVungle();
    // The video listener handed to the advertising library: a start with an error asks again
    // after the wait, an end pays the reward. Public so that a test can deliver the events the
    // recording network never sends.
    void onVideoEvent(const platform::VideoAds::Event& event);

  private:
    // Shows the rewarded video once the wait is over.
    void showVideo();
    void payReward();

    platform::Runtime& runtime_;
    Settings& settings_;
    KvSound& sound_;
    const SoundCatalogue& sounds_;
    KvEnterprise& enterprise_;
    EventChannel* events_ = nullptr;  // not owned
    // The target's networks, cadence and ids.
    const TargetProfile profile_;
    // What the wait before a video and the library's listener hold instead of `this`: the
    // manager as long as it lives, then nothing.
    std::shared_ptr<KvAds*> self_;
};

}  // namespace tessary
