#pragma once

#include "platform/launcher.h"
#include "platform/options.h"

namespace tessary::platform::sdl {

enum class Loop { Window, Headless };

// One run of the game on SDL: SDL itself, the runtime on its clock, the audio device and the
// back-end services, the game started on them, then the loop of `loop` (the window's, or the
// headless runner's virtual frames) until the script ends, the game exits or the window closes.
// Returns the process's exit status.
int runSession(const Options& options, const Game& game, const char* argv0, Loop loop);

// The desktop back-end: a window, real time and real audio.
inline int runWindow(const Options& options, const Game& game, const char* argv0) {
    return runSession(options, game, argv0, Loop::Window);
}

}  // namespace tessary::platform::sdl
