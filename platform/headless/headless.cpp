#include "platform/headless/headless.h"

#include "platform/sdl/session.h"

namespace tessary::platform::headless {

int runHeadless(const Options& options, const Game& game, const char* argv0) {
    // SDL's dummy drivers: the software renderer draws screenshots, and sounds load and play
    // on a device that no one hears.
    return sdl::runSession(options, game, argv0, sdl::Loop::Headless);
}

}  // namespace tessary::platform::headless
