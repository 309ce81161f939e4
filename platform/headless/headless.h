#pragma once

#include "platform/options.h"
#include "platform/session.h"

namespace tessary::platform::headless {

// The headless back-end: no window and no audio device; time is virtual and moves only through
// the script. Returns the process's exit status.
int runHeadless(const Options& options, const Game& game, const char* argv0);

}  // namespace tessary::platform::headless
