#include "platform/runtime.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace tessary::platform {

namespace fs = std::filesystem;

ContentArea letterbox(double width, double height, int pixelWidth, int pixelHeight) {
    ContentArea area;
    area.width = width;
    area.height = height;
    if (width <= 0 || height <= 0 || pixelWidth <= 0 || pixelHeight <= 0) return area;
    area.scale = std::min(pixelWidth / width, pixelHeight / height);
    area.offsetX = (pixelWidth - width * area.scale) / 2;
    area.offsetY = (pixelHeight - height * area.scale) / 2;
    return area;
}

Runtime::Runtime(DeviceInfo device, Clock& clock, fs::path assetRoot)
    : device_(std::move(device)),
      clock_(clock),
      assetRoot_(std::move(assetRoot)),
      trace_(clock_),
      stage_(std::make_shared<Group>()),
      background_(newGroup(*stage_)),
      sceneLayer_(newGroup(*stage_)),
      overlay_(newGroup(*stage_)),
      input_(*stage_),
      scenes_(*sceneLayer_, motion_),
      alerts_(*overlay_, textStyles_, trace_),
      analytics_(trace_),
      videoAds_(trace_),
      interstitials_(trace_),
      leaderboard_(trace_),
      ratingPopup_(trace_) {
    input_.setInterceptor([this](const TouchEvent& event) { return alerts_.handleTouch(event); });
    scenes_.onEntered([this](const std::string& name) { trace_.write("scene", {{"name", name}}); });
    scenes_.onUnknown(
        [this](const std::string& name) { trace_.log("no scene named '" + name + "'"); });
    content_ = letterbox(content_.width, content_.height, device_.pixelWidth, device_.pixelHeight);
}

Runtime::~Runtime() {
    // Screens go before the services they use.
    scenes_.closeCurrent();
}

void Runtime::attach(Backend backend) {
    backend_ = std::move(backend);
    // Every file the game reads at run time goes through the back-end's file system.
    if (backend_.files) textStyles_.readThrough(*backend_.files);
}

std::string Runtime::assetPath(const std::string& relative) const {
    return (assetRoot_ / relative).string();
}

void Runtime::configureContent(double width, double height) {
    content_ = letterbox(width, height, device_.pixelWidth, device_.pixelHeight);
    alerts_.setContentSize(width, height);
    dirty = true;
}

void Runtime::setScreenSize(int pixelWidth, int pixelHeight) {
    device_.pixelWidth = pixelWidth;
    device_.pixelHeight = pixelHeight;
    content_ = letterbox(content_.width, content_.height, pixelWidth, pixelHeight);
    dirty = true;
}

void Runtime::deliverAppEvent(AppEvent event) {
    trace_.write("event", {{"name", appEventName(event)}});
    const auto handlers = appHandlers_;
    for (const auto& handler : handlers)
        handler(event);
    // A handler may show a dialog or change the screen while nothing moves.
    dirty = true;
    settle();
}

bool Runtime::deliverKey(const KeyEvent& delivered) {
    KeyEvent event = delivered;
    // Where the device has a back key, the keyboard's Escape stands for it.
    if (event.name == kEscapeKey && hasBackKey(target())) event.name = kBackKey;
    bool handled = false;
    if (alerts_.isOpen()) {
        // A dialog is modal and takes every key. The back key closes it without a button, as a
        // native dialog does on the devices that have the key; other keys may answer it.
        handled = true;
        if (event.name == kBackKey && !event.down && hasBackKey(target()))
            alerts_.closeWithoutButton();
        else if (dialogKeyHandler_)
            dialogKeyHandler_(event);
    } else {
        handled = keyHandler_ && keyHandler_(event);
        if (!handled && scenes_.current() != nullptr) handled = scenes_.current()->key(event);
    }
    trace_.write(
        "key", {{"name", event.name}, {"phase", event.down ? "down" : "up"}, {"handled", handled}});
    // What a key did (a dialog opened or answered, a list scrolled) is drawn at once, even
    // though nothing else moves.
    dirty = true;
    settle();
    return handled;
}

bool Runtime::deliverWheel(double notches) {
    const bool handled =
        !alerts_.isOpen() && scenes_.current() != nullptr && scenes_.current()->wheel(notches);
    dirty = true;
    settle();
    return handled;
}

void Runtime::touch(TouchPhase phase, Point contentPoint) {
    input_.dispatch(phase, contentPoint);
    dirty = true;
    settle();
}

void Runtime::advanceTo(double ms) {
    const bool moving = motion_.animating();
    const auto due = motion_.nextTimerDue();
    motion_.advanceTo(ms, timeHook_);
    // Network completions land at the frame's time, after the timers that fell due before it.
    // A dialog one of them shows is drawn even while nothing moves.
    const std::size_t dialogs = alerts_.queue().size();
    if (backend_.http) backend_.http->deliver();
    if (moving || (due && *due <= ms) || alerts_.queue().size() != dialogs) dirty = true;
    settle();
}

void Runtime::settle() {
    if (scenes_.flush()) dirty = true;
}

bool Runtime::wantsFrames() const {
    return dirty || motion_.animating() || scenes_.changePending();
}

fs::path defaultAssetRoot(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec && argv0 != nullptr && std::string_view(argv0).find('/') != std::string_view::npos)
        exe = fs::canonical(argv0, ec);
    // Without a path to the program, the folder it was configured to be installed into; the
    // current folder is never taken for the data.
    if (ec) return fs::path(TESSARY_INSTALLED_DATA_DIR);
#if defined(TESSARY_BUILD_DIR) && defined(TESSARY_SOURCE_DIR)
    // The program as built, run from the build folder (tests, development): the source tree.
    if (fs::equivalent(exe.parent_path(), fs::path(TESSARY_BUILD_DIR), ec))
        return fs::path(TESSARY_SOURCE_DIR);
#endif
    // Installed: the data folder sits where the install layout puts it relative to the program
    // (../share/games/tessary from games/), wherever the prefix is and however it was moved.
    return (exe.parent_path() / TESSARY_DATA_FROM_PROGRAM).lexically_normal();
}

}  // namespace tessary::platform
