// The launcher of the browser build: the same options as on the desktop, handed in by the page
// (from its address: ?target=google becomes --target google), then the browser's loop.

#include <iostream>

#include "platform/launcher.h"
#include "platform/web/web_session.h"

namespace tessary::platform {

int launch(int argc, const char* const* argv, const Game& game) {
    auto parsed = parseOptions(argc, argv);
    if (!parsed) {
        std::cerr << "tessary: " << parsed.error().message() << '\n';
        return kExitBadUsage;
    }
    Options options = std::move(parsed).value();
    if (options.headless || options.script || options.help || options.version) {
        std::cerr << "tessary: the browser build runs the game only: no --headless, --script, "
                     "--help or --version\n";
        return kExitBadUsage;
    }
    return web::runBrowser(std::move(options), game);
}

}  // namespace tessary::platform
