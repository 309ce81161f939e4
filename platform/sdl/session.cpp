#include "platform/sdl/session.h"

#include <SDL.h>

#include <iostream>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/script.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/desktop.h"
#include "platform/sdl/renderer.h"
#include "platform/sdl/window_loop.h"

namespace tessary::platform::sdl {

namespace {

// A fatal error once the window is up is shown in a message box as well.
int showFatal(const std::string& message) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tessary", message.c_str(), nullptr) != 0)
        std::cerr << "tessary: the message could not be shown in a window: " << SDL_GetError()
                  << '\n';
    return kExitFatal;
}

}  // namespace

int runWindow(const Options& options, const Game& game, const char* argv0) {
    std::vector<ScriptCommand> script;
    if (options.script) {
        auto loaded = loadScript(*options.script);
        if (!loaded) return failBeforeStart(options, loaded.error().message(), kExitBadUsage);
        script = std::move(loaded).value();
    }

    SdlSubsystems sdlSubsystems(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (!sdlSubsystems.ok())
        return failBeforeStart(options, std::string("cannot start SDL: ") + SDL_GetError(),
                               kExitFatal);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");

    DeviceInfo device;
    device.target = options.target;
    if (options.deviceModel) device.model = *options.deviceModel;
    if (options.deviceWidth) {
        device.pixelWidth = *options.deviceWidth;
        device.pixelHeight = *options.deviceHeight;
    } else {
        std::tie(device.pixelWidth, device.pixelHeight) = defaultWindowSize();
    }

    SystemClock clock;
    const auto wake = registerWakeEvent();

    // Nothing on the way to the first frame waits for the audio device, which opens on a thread
    // of its own; once the game has started, its first screen's images are decoded on worker
    // threads while the window's renderer is made, which takes as long.
    SdlPtr<SDL_Window> window(SDL_CreateWindow(
        "Tessary", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, device.pixelWidth,
        device.pixelHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window)
        return failBeforeStart(
            options, std::string("cannot open a window (") + SDL_GetError() + "); try --headless",
            kExitFatal);
    SDL_GetWindowSizeInPixels(window.get(), &device.pixelWidth, &device.pixelHeight);

    // The audio device outlives the session, whose sound back-ends play on it to the end.
    std::optional<AudioDevice> audio;
    Session session(options, game, device, clock, defaultAssetRoot(argv0));
    Runtime& runtime = session.runtime();
    if (Status opened = session.openTrace(); !opened) {
        std::cerr << "tessary: " << opened.message() << '\n';
        return kExitBadUsage;
    }
    audio.emplace(runtime.trace(), true, wake);
    session.attach(desktopBackend(runtime, *audio, true, wake));
    if (Status started = session.startGame(); !started) return showFatal(started.message());
    session.deliverStart();
    limitWindowSize(window.get(), runtime.content());

    // Declared after the session and before the renderer: no decode outlives either.
    ImageDecoder decoder;
    for (const TextureUse& use : texturesIn(runtime.stage()))
        decoder.request(runtime, use);
    SdlPtr<SDL_Renderer> windowRenderer(
        SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (!windowRenderer)
        windowRenderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!windowRenderer) {
        const std::string message = std::string("cannot draw in the window: ") + SDL_GetError();
        session.fail(message);
        return showFatal(message);
    }
    int pixelWidth = 0, pixelHeight = 0;
    SDL_GetRendererOutputSize(windowRenderer.get(), &pixelWidth, &pixelHeight);
    if (pixelWidth != device.pixelWidth || pixelHeight != device.pixelHeight)
        runtime.setScreenSize(pixelWidth, pixelHeight);

    int status = 0;
    WindowLoop driver(runtime, window.get(), windowRenderer.get(), &decoder, &*audio);
    if (options.script) {
        if (!runScript(script, runtime, driver, *options.script)) status = kExitBadUsage;
        if (!driver.closed() && status == 0) session.deliverExit();
    } else {
        driver.run(-1);
        if (runtime.exitRequested() && !driver.closed()) {
            driver.hide();
            session.deliverExit();
        }
    }
    // Gone from the screen before the shut-down, which the player need not watch, and the
    // process ends without waiting for the audio device to drain.
    driver.hide();
    audio->leaveOpenAtExit();
    return session.finish(status);
}

}  // namespace tessary::platform::sdl
