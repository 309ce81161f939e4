#pragma once

#include "platform/options.h"
#include "platform/session.h"

namespace tessary::platform::sdl {

// The desktop back-end: SDL and a window, the runtime on real time, the audio device and the
// desktop's services, the game started on them, then the window's loop until the script ends,
// the game exits or the window closes. Returns the process's exit status.
int runWindow(const Options& options, const Game& game, const char* argv0);

}  // namespace tessary::platform::sdl
