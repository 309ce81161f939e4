#pragma once

#include "platform/session.h"

namespace tessary::platform {

// Parses the command line and runs the game on the back-end it asks for, the start event first,
// until the script ends or the game exits. Returns the process's exit status. Each build links
// one launcher: the desktop's (a window, or headless) or the browser's.
int launch(int argc, const char* const* argv, const Game& game);

}  // namespace tessary::platform
