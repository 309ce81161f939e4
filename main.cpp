// The entry point: the platform evaluates the command line and the content area, then the
// game's start-up sequence runs once and the loop takes over.

#include <memory>

#include "code/app.h"
#include "platform/launcher.h"

int main(int argc, char** argv) {
    std::unique_ptr<tessary::Tessary> game;
    tessary::platform::Game hooks;
    hooks.start = [&game](tessary::platform::Runtime& runtime,
                          const tessary::platform::Options& options) {
        game = std::make_unique<tessary::Tessary>(runtime, options);
        return game->start();
    };
    hooks.stop = [&game] { game.reset(); };
    return tessary::platform::launch(argc, argv, hooks);
}
