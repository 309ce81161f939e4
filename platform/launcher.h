#pragma once

#include <functional>

#include "platform/options.h"
#include "platform/runtime.h"
#include "platform/status.h"

namespace tessary::platform {

// What the game gives the launcher: its start-up, run once on a ready runtime before the first
// frame. An error is fatal: the message goes to stderr, the trace and (in a window) a message box.
// `stop` runs after the last event, while the runtime still stands, so that the game's modules
// go before the platform they use.
struct Game {
    std::function<Status(Runtime&, const Options&)> start;
    std::function<void()> stop;
};

// Parses the command line, builds the runtime on the desktop or the headless back-end, starts the
// game, delivers the start event and runs until the script ends or the game exits.
int launch(int argc, const char* const* argv, const Game& game);

}  // namespace tessary::platform
