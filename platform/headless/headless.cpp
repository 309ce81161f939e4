#include "platform/headless/headless.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/loop.h"
#include "platform/script.h"
#include "platform/sdl/desktop.h"

namespace tessary::platform::headless {

int runHeadless(const Options& options, const Game& game, const char* argv0) {
    std::vector<ScriptCommand> script;
    if (options.script) {
        auto loaded = loadScript(*options.script);
        if (!loaded) return failBeforeStart(options, loaded.error().message(), kExitBadUsage);
        script = std::move(loaded).value();
    }

    // SDL's dummy drivers: the software renderer draws screenshots, and sounds load and play
    // on a device that no one hears.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL would turn the stop signals into a quit event that no headless loop reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    installStopSignals();
    sdl::SdlSubsystems sdlSubsystems(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (!sdlSubsystems.ok())
        return failBeforeStart(options, std::string("cannot start SDL: ") + SDL_GetError(),
                               kExitFatal);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");

    const DeviceInfo device = deviceFrom(options);

    const SystemClock systemClock;
    VirtualClock clock(options.clock.value_or(systemClock.nowSeconds()));
    const auto wake = sdl::registerWakeEvent();

    // The audio device outlives the session, whose sound back-ends play on it to the end.
    std::optional<sdl::AudioDevice> audio;
    Session session(options, game, device, clock, defaultAssetRoot(argv0));
    Runtime& runtime = session.runtime();
    if (Status opened = session.openTrace(); !opened) {
        std::cerr << "tessary: " << opened.message() << '\n';
        return kExitBadUsage;
    }
    runtime.setTimeHook([&clock](double ms) { clock.advanceTo(ms); });
    audio.emplace(runtime.trace(), false, wake);
    session.attach(sdl::desktopBackend(runtime, *audio, false, wake));
    if (!session.startGame()) return kExitFatal;
    session.deliverStart();

    HeadlessDriver driver(runtime, clock);
    int status =
        runScript(script, runtime, driver, options.script.value_or("")) ? 0 : kExitBadUsage;
    // The run terminates here, at the script's end or at the game's own request: the exit event
    // comes last. A script line that cannot act ends the run at once, with no further effects.
    if (status == 0) session.deliverExit();
    if (const int signal = stopSignal(); signal != 0 && status == 0)
        status = kExitSignalled + signal;
    return session.finish(status);
}

}  // namespace tessary::platform::headless
