// The desktop launcher: the command line chooses the window or the headless back-end.

#include "platform/launcher.h"

#include <iostream>
#include <new>

#include "platform/headless/headless.h"
#include "platform/sdl/session.h"

namespace tessary::platform {

namespace {

// As a fatal start-up error.
constexpr int kExitOutOfMemory = kExitFatal;

}  // namespace

int launch(int argc, const char* const* argv, const Game& game) {
    auto parsed = parseOptions(argc, argv);
    if (!parsed) {
        std::cerr << "tessary: " << parsed.error().message() << '\n';
        return kExitBadUsage;
    }
    const Options options = std::move(parsed).value();
    if (options.help) {
        std::cout << usageText();
        return 0;
    }
    if (options.version) {
        std::cout << versionText() << '\n';
        return 0;
    }

    const char* argv0 = argc > 0 ? argv[0] : nullptr;
    // Inputs are bounded where they are read; should memory still run out, the run ends with a
    // message and the status of a fatal error rather than an abort.
    try {
        return options.headless ? headless::runHeadless(options, game, argv0)
                                : sdl::runWindow(options, game, argv0);
    } catch (const std::bad_alloc&) {
        std::cerr << "tessary: out of memory\n";
        return kExitOutOfMemory;
    }
}

}  // namespace tessary::platform
