/*
 * Carries one run from the command line's options to its exit status. The session owns the runtime
 * and passes the game's start, events and stop through it, while gameStarted_ makes sure that a
 * started game is stopped once. Fatal messages go to both the trace and stderr.
 */
#include "platform/session.h"

#include <iostream>
#include <utility>

#include "platform/trace.h"

namespace tessary::platform {

DeviceInfo deviceFrom(const Options& options) {
    DeviceInfo device;
    device.target = options.target;
    if (options.deviceModel) device.model = *options.deviceModel;
    // A width or a height alone is ignored, so the two never come from different sources.
    if (options.deviceWidth && options.deviceHeight) {
        device.pixelWidth = *options.deviceWidth;
        device.pixelHeight = *options.deviceHeight;
    }
    return device;
}

int failBeforeStart(const Options& options, const std::string& message, int status) {
    std::cerr << "tessary: " << message << '\n';
    if (options.trace) {
        // No runtime exists yet to lend its clock, so the trace gets one of its own, starting at
        // 0.
        const VirtualClock launch(0);
        Trace trace(launch);
        if (trace.open(*options.trace)) trace.write("fatal", {{"message", message}});
    }
    return status;
}

Session::Session(const Options& options, const Game& game, DeviceInfo device, Clock& clock,
                 std::filesystem::path assetRoot)
    : options_(options), game_(game), runtime_(std::move(device), clock, std::move(assetRoot)) {}

Session::~Session() {
    // Members are destroyed after this body, so the game still has a whole runtime to stop on.
    stopGame();
}

void Session::stopGame() {
    if (!gameStarted_) return;
    // Cleared before the call, so that a stop reached again from inside it does nothing.
    gameStarted_ = false;
    if (game_.stop) game_.stop();
}

Status Session::openTrace() {
    if (options_.trace && !runtime_.trace().open(*options_.trace))
        return Status::error(*options_.trace + ": cannot be written");
    return Status::ok();
}

void Session::attach(Backend backend) {
    runtime_.attach(std::move(backend));
}

Status Session::startGame() {
    // Set before the start runs: a game that fails halfway is still stopped.
    gameStarted_ = true;
    Status started = game_.start(runtime_, options_);
    if (!started) {
        runtime_.scenes().closeCurrent();
        fail(started.message());
    }
    return started;
}

void Session::deliverStart() {
    runtime_.settle();
    runtime_.deliverAppEvent(AppEvent::Start);
}

void Session::deliverExit() {
    runtime_.deliverAppEvent(AppEvent::Exit);
}

int Session::fail(const std::string& message) {
    runtime_.trace().write("fatal", {{"message", message}});
    std::cerr << "tessary: " << message << '\n';
    return kExitFatal;
}

int Session::finish(int status) {
    runtime_.scenes().closeCurrent();
    if (const auto& lost = runtime_.trace().writeError()) {
        std::cerr << "tessary: the trace is incomplete: " << *lost << '\n';
        // An earlier failure keeps its own status: 0 becomes 1, but 2 stays 2.
        if (status == 0) status = kExitFatal;
    }
    return status;
}

}  // namespace tessary::platform
