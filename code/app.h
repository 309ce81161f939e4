#pragma once

#include <memory>
#include <string>

#include "code/animate.h"
#include "code/events.h"
#include "code/kvads.h"
#include "code/kvanalytics.h"
#include "code/kvdata.h"
#include "code/kventerprise.h"
#include "code/kvnews.h"
#include "code/kvsound.h"
#include "code/services.h"
#include "code/settings.h"
#include "platform/options.h"
#include "platform/runtime.h"

namespace tessary {

namespace gameplay {
class ScreenLink;
}

// Reminder constants: three notifications on every suspension.
inline constexpr int kReminderDelays[] = {259200, 604800, 1209600};  // 3, 7 and 14 days
inline constexpr const char* kReminderSound = "sounds/right.wav";

// The reminder's text for a player with `puzzlesCompleted` level puzzles solved. The level tested
// is k+1 (k = solved / LevelRules::kPuzzlesPerOpening), the highest the count has already opened.
std::string reminderText(int puzzlesCompleted, bool nextLevelUnlocked, bool nextLevelCompleted,
                         int totalLevels);

// The application root: every game module, created once at start-up and alive until exit, and
// the start-up sequence, the application events, the reminders and the device back key.
class Tessary final : public Services {
  public:
    Tessary(platform::Runtime& runtime, const platform::Options& options);
    ~Tessary() override;
    Tessary(const Tessary&) = delete;
    Tessary& operator=(const Tessary&) = delete;

    // The start-up sequence, in order; an error (content that fails validation) is fatal.
    platform::Status start();

    platform::Runtime& runtime() override { return runtime_; }
    platform::Alerts& dialogs() override { return runtime_.alerts(); }
    platform::SceneManager& scenes() override { return runtime_.scenes(); }
    platform::Clock& clock() override { return runtime_.clock(); }
    KvSound& sound() override { return sound_; }
    KvAnalytics& analytics() override { return analytics_; }
    KvData& data() { return *data_; }
    Settings& settings() override { return *settings_; }
    Animate& animate() override { return animate_; }
    const SoundCatalogue& sounds() const override { return sounds_; }
    EventChannel& events() { return events_; }
    KvEnterprise& enterprise() override { return enterprise_; }
    KvAds& ads() override { return *ads_; }
    KvNews& news() override { return *news_; }
    const std::shared_ptr<gameplay::ScreenLink>& gameplayLink() const override {
        return gameplayLink_;
    }

  private:
    void onAppEvent(platform::AppEvent event);
    void scheduleReminders();
    // The device back key, on the targets that have one.
    bool onKey(const platform::KeyEvent& event);
    // Elsewhere, the keyboard's Escape: the screen's back arrow, or out of the tutorial.
    bool onDesktopKey(const platform::KeyEvent& event);
    // A key while a dialog is open: Escape declines it, Return answers a one-button dialog.
    void answerDialogKey(const platform::KeyEvent& event);
    // The text styles on their fonts; a descriptor that cannot be read is fatal.
    platform::Status registerTextStyles();
    void registerScenes();

    platform::Runtime& runtime_;
    platform::Options options_;
    KvSound sound_;
    KvAnalytics analytics_;
    // Held from start-up to exit, and let go after the store's last save.
    std::unique_ptr<platform::DirectoryLock> lock_;
    std::unique_ptr<KvData> data_;
    std::unique_ptr<Settings> settings_;
    Animate animate_;
    SoundCatalogue sounds_;
    EventChannel events_;  // before the modules that dispatch on it
    KvEnterprise enterprise_;
    std::unique_ptr<KvAds> ads_;
    std::unique_ptr<KvNews> news_;
    LoadedContent content_;
    // Last, so that it goes first: a late callback that still finds it finds every module.
    std::shared_ptr<gameplay::ScreenLink> gameplayLink_;
};

}  // namespace tessary
