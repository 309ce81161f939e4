#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/options.h"
#include "platform/runtime.h"
#include "platform/status.h"

namespace tessary::platform {

// The process's exit statuses: a fatal start-up error, a bad command line or script, and a stop
// signal (128 + the signal).
inline constexpr int kExitFatal = 1;
inline constexpr int kExitBadUsage = 2;
inline constexpr int kExitSignalled = 128;

// What the game gives the platform: its start-up, run once on a ready runtime before the first
// frame. An error is fatal: the message goes to stderr, the trace and (in a window) a message box.
// `stop` runs after the last event, while the runtime still stands, so that the game's modules
// go before the platform they use.
struct Game {
    std::function<Status(Runtime&, const Options&)> start;
    std::function<void()> stop;
};

// Ends a run that stops before its session exists: the message goes to stderr, and the trace
// the options name is started afresh with the fatal line alone, so that an earlier run's trace is
// never taken for this one's. Returns `status`.
int failBeforeStart(const Options& options, const std::string& message, int status);

// The device the options name: the target, the model, and the screen's size when one is given
// (DeviceInfo's own otherwise, for a back-end with a window or canvas to replace).
DeviceInfo deviceFrom(const Options& options);

// One run of the game, the same on every back-end: the runtime on the back-end's device and
// clock, the trace, the game started on the back-end's services and stopped before the runtime
// goes, the start and exit events, and at the end the trace checked. The back-end builds its
// services and its loop around it, in this order:
//   openTrace, attach, startGame, deliverStart, (the loop, then deliverExit where it applies),
//   finish.
// `options` and `game` must outlive the session.
class Session {
  public:
    Session(const Options& options, const Game& game, DeviceInfo device, Clock& clock,
            std::filesystem::path assetRoot);
    // Stops the game, if it was started, before the runtime goes.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Runtime& runtime() { return runtime_; }

    // Opens the trace the options name, if any; an error says that it cannot be written (the
    // run then ends with kExitBadUsage, nothing having happened).
    Status openTrace();
    // Hands the back-end's services to the runtime.
    void attach(Backend backend);
    // Starts the game. A failure is fatal: the current screen is closed, and the message goes
    // to the trace and stderr and is returned for the back-end to show.
    Status startGame();
    // The first screen's pending change is made and the start event delivered.
    void deliverStart();
    // The application's exit event, where the run ends with one.
    void deliverExit();
    // Stops the game now, if it was started and is not stopped yet: its modules go, and with
    // them whatever they still had to write. The runtime stays until the session goes.
    void stopGame();
    // A fatal error after the start: the message goes to the trace and stderr. Returns kExitFatal.
    int fail(const std::string& message);
    // Ends the run: the current screen closes, and a trace that lost lines, being no record of
    // the run, fails it. Returns the run's exit status from the loop's `status`.
    int finish(int status);

  private:
    const Options& options_;
    const Game& game_;
    Runtime runtime_;
    bool gameStarted_ = false;  // and not stopped yet
};

}  // namespace tessary::platform
