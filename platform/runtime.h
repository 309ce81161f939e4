#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/alert.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/http.h"
#include "platform/input.h"
#include "platform/motion.h"
#include "platform/random.h"
#include "platform/scenes.h"
#include "platform/services.h"
#include "platform/storage.h"
#include "platform/system.h"
#include "platform/target.h"
#include "platform/text.h"
#include "platform/trace.h"

namespace tessary::platform {

// What the build and the device say about themselves.
struct DeviceInfo {
    Target target = Target::None;  // targetAppStore
    std::string model = "Desktop";
    int pixelWidth = 640;
    int pixelHeight = 1136;
};

// The logical screen and how it sits on the device: scaled uniformly until it just fits
// ("letterbox") and centred, the rest of the screen forming margins.
struct ContentArea {
    double width = 320;
    double height = 480;
    double scale = 1;    // device pixels per content unit
    double offsetX = 0;  // device pixels from the screen's left edge to the content's
    double offsetY = 0;

    Point toContent(Point pixels) const {
        return {(pixels.x - offsetX) / scale, (pixels.y - offsetY) / scale};
    }
    Point toPixels(Point content) const {
        return {content.x * scale + offsetX, content.y * scale + offsetY};
    }
    // The image variant suffix for this scale: "@4x" from 4, "@2x" from 2, else none.
    const char* imageSuffix() const { return scale >= 4 ? "@4x" : scale >= 2 ? "@2x" : ""; }
};
ContentArea letterbox(double width, double height, int pixelWidth, int pixelHeight);

// The back-end's services, handed to the runtime.
struct Backend {
    std::unique_ptr<AudioMixer> mixer;
    std::unique_ptr<EventSounds> eventSounds;
    std::unique_ptr<System> system;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<FileSystem> files;
    std::unique_ptr<BoxStores> boxes;
};

// Everything the game reaches of the platform, owned in one place and built in dependency order.
// The stage has three layers: the background (under every screen), the scenes, and the overlay
// where dialogs are drawn.
class Runtime {
  public:
    Runtime(DeviceInfo device, Clock& clock, std::filesystem::path assetRoot);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Back-end services; the trace exists first so that they can record into it.
    void attach(Backend backend);

    const DeviceInfo& device() const { return device_; }
    Target target() const { return device_.target; }
    Clock& clock() { return clock_; }
    Trace& trace() { return trace_; }
    Random& random() { return random_; }
    Motion& motion() { return motion_; }
    TouchDispatcher& input() { return input_; }
    SceneManager& scenes() { return scenes_; }
    TextStyles& textStyles() { return textStyles_; }
    Alerts& alerts() { return alerts_; }
    Analytics& analytics() { return analytics_; }
    VideoAds& videoAds() { return videoAds_; }
    InterstitialAds& interstitials() { return interstitials_; }
    Leaderboard& leaderboard() { return leaderboard_; }
    RatingPopup& ratingPopup() { return ratingPopup_; }
    AudioMixer& mixer() { return *backend_.mixer; }
    EventSounds& eventSounds() { return *backend_.eventSounds; }
    System& system() { return *backend_.system; }
    HttpClient& http() { return *backend_.http; }
    FileSystem& files() { return *backend_.files; }
    BoxStores& boxes() { return *backend_.boxes; }

    Group& stage() { return *stage_; }
    Group& backgroundLayer() { return *background_; }
    Group& sceneLayer() { return *sceneLayer_; }
    Group& overlayLayer() { return *overlay_; }

    // An asset path ("images/coin.png") as a file on disk.
    std::string assetPath(const std::string& relative) const;
    const std::filesystem::path& assetRoot() const { return assetRoot_; }

    // Fixes the logical size; the letterbox follows the device's pixels.
    void configureContent(double width, double height);
    void setScreenSize(int pixelWidth, int pixelHeight);
    const ContentArea& content() const { return content_; }
    // The image variant ("", "@2x" or "@4x") that the data folder holds beside the plain images
    // for this screen: the content area's own, unless the back-end has fetched another one.
    std::string shippedImageSuffix() const {
        return shippedImageSuffix_ ? *shippedImageSuffix_ : content_.imageSuffix();
    }
    void setShippedImageSuffix(std::string suffix) { shippedImageSuffix_ = std::move(suffix); }
    // Whether the back-end answers for `path` itself, so that the start-up check does not look
    // for it: the browser's page fetches only the image set the screen draws, streams what the
    // first screen does not draw behind the first frame, and checks each package whole.
    bool leftToBackEnd(const std::filesystem::path& path) const {
        return leftToBackEnd_ && leftToBackEnd_(path);
    }
    void setLeftToBackEnd(std::function<bool(const std::filesystem::path&)> answersFor) {
        leftToBackEnd_ = std::move(answersFor);
    }

    void onAppEvent(std::function<void(AppEvent)> handler) {
        appHandlers_.push_back(std::move(handler));
    }
    void deliverAppEvent(AppEvent event);
    // The application-wide key handler runs first; an unhandled key goes to the current scene.
    // While a dialog is open every key is the dialog's: the dialog handler may answer it.
    // Escape is delivered as the back key on the targets whose devices have one.
    void onKey(std::function<bool(const KeyEvent&)> handler) { keyHandler_ = std::move(handler); }
    void onDialogKey(std::function<void(const KeyEvent&)> handler) {
        dialogKeyHandler_ = std::move(handler);
    }
    bool deliverKey(const KeyEvent& event);
    // The mouse wheel goes to the current scene unless a dialog is open.
    bool deliverWheel(double notches);
    void touch(TouchPhase phase, Point contentPoint);

    // Runs timers, tweens, frame callbacks and network completions up to `ms` since launch,
    // then any screen change they asked for.
    void advanceTo(double ms);
    // Performs pending screen changes.
    void settle();
    // Whether the next frame would differ from the last: something moves or a change waits.
    bool wantsFrames() const;
    std::optional<double> nextTimerDue() const { return motion_.nextTimerDue(); }

    // A virtual clock follows each timer's due time through this.
    void setTimeHook(std::function<void(double)> hook) { timeHook_ = std::move(hook); }

    void requestExit() { exitRequested_ = true; }
    bool exitRequested() const { return exitRequested_; }
    // Set by anything that changes what is drawn; the back-end clears it after drawing.
    bool dirty = true;

  private:
    DeviceInfo device_;
    Clock& clock_;
    std::filesystem::path assetRoot_;
    Trace trace_;
    Random random_;
    Motion motion_;
    std::shared_ptr<Group> stage_;
    std::shared_ptr<Group> background_;
    std::shared_ptr<Group> sceneLayer_;
    std::shared_ptr<Group> overlay_;
    TouchDispatcher input_;
    SceneManager scenes_;
    TextStyles textStyles_;
    Alerts alerts_;
    Analytics analytics_;
    VideoAds videoAds_;
    InterstitialAds interstitials_;
    Leaderboard leaderboard_;
    RatingPopup ratingPopup_;
    Backend backend_;
    ContentArea content_;
    std::optional<std::string> shippedImageSuffix_;
    std::function<bool(const std::filesystem::path&)> leftToBackEnd_;
    std::vector<std::function<void(AppEvent)>> appHandlers_;
    std::function<bool(const KeyEvent&)> keyHandler_;
    std::function<void(const KeyEvent&)> dialogKeyHandler_;
    std::function<void(double)> timeHook_;
    bool exitRequested_ = false;
};

// The directory holding images/, sounds/, levels/ and the fonts: for an installed program, its
// data folder in the install layout relative to the program; for the program in its build
// folder, the source tree it was built from.
std::filesystem::path defaultAssetRoot(const char* argv0);

}  // namespace tessary::platform
