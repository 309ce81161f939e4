#include "platform/sdl/session.h"

#include <SDL.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <tuple>

#include "platform/curl/curl_http.h"
#include "platform/headless/runner.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/desktop_system.h"
#include "platform/sdl/renderer.h"
#include "platform/sdl/window_loop.h"
#include "platform/sqlite/box_store.h"
#include "platform/trace.h"

namespace tessary::platform::sdl {

namespace {

constexpr int kExitBadUsage = 2;
constexpr int kExitFatal = 1;
constexpr int kExitSignalled = 128;

struct SdlSession {
    bool ok = false;
    explicit SdlSession(Uint32 flags) { ok = SDL_Init(flags) == 0; }
    ~SdlSession() {
        // An audio device left open for the process's end (see AudioDevice::leaveOpenAtExit)
        // would be closed, slowly, by SDL_Quit.
        if (SDL_WasInit(SDL_INIT_AUDIO) != 0)
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        else
            SDL_Quit();
    }
};

// A run that stops before its runtime exists still leaves a trace of its own: the file is started
// afresh with the fatal line alone, so that an earlier run's trace is never taken for this one's.
int failBeforeStart(const Options& options, const std::string& message, int status) {
    std::cerr << "tessary: " << message << '\n';
    if (options.trace) {
        const VirtualClock launch(0);
        Trace trace(launch);
        if (trace.open(*options.trace)) trace.write("fatal", {{"message", message}});
    }
    return status;
}

int fatal(Runtime& runtime, const std::string& message, bool window) {
    runtime.trace().write("fatal", {{"message", message}});
    std::cerr << "tessary: " << message << '\n';
    if (window &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tessary", message.c_str(), nullptr) != 0)
        std::cerr << "tessary: the message could not be shown in a window: " << SDL_GetError()
                  << '\n';
    return kExitFatal;
}

}  // namespace

int runSession(const Options& options, const Game& game, const char* argv0, Loop loop) {
    std::vector<ScriptCommand> script;
    const std::string scriptName = options.script.value_or("");
    if (options.script) {
        auto loaded = headless::loadScript(*options.script);
        if (!loaded) return failBeforeStart(options, loaded.error().message(), kExitBadUsage);
        script = std::move(loaded).value();
    }
    const bool headlessRun = loop == Loop::Headless;

    if (headlessRun) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // SDL would turn the stop signals into a quit event that no headless loop reads.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        headless::installStopSignals();
    }
    SdlSession sdlSession(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (!sdlSession.ok)
        return failBeforeStart(options, std::string("cannot start SDL: ") + SDL_GetError(),
                               kExitFatal);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");

    DeviceInfo device;
    device.target = options.target;
    if (options.deviceModel) device.model = *options.deviceModel;
    if (options.deviceWidth) {
        device.pixelWidth = *options.deviceWidth;
        device.pixelHeight = *options.deviceHeight;
    } else if (!headlessRun) {
        std::tie(device.pixelWidth, device.pixelHeight) = defaultWindowSize();
    }

    SystemClock systemClock;
    VirtualClock virtualClock(options.clock.value_or(systemClock.nowSeconds()));
    Clock& clock = headlessRun ? static_cast<Clock&>(virtualClock) : systemClock;

    // Wakes a loop asleep on its events: for network completions and the audio device.
    const Uint32 wakeEvent = SDL_RegisterEvents(1);
    const auto wake = [wakeEvent] {
        SDL_Event e{};
        e.type = wakeEvent;
        SDL_PushEvent(&e);
    };

    // In a window nothing on the way to the first frame waits for the audio device, which opens
    // on a thread of its own; once the game has started, its first screen's images are decoded
    // on worker threads while the window's renderer is made, which takes as long.
    SdlPtr<SDL_Window> window;
    if (!headlessRun) {
        window.reset(SDL_CreateWindow("Tessary", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      device.pixelWidth, device.pixelHeight,
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
        if (!window)
            return failBeforeStart(
                options,
                std::string("cannot open a window (") + SDL_GetError() + "); try --headless",
                kExitFatal);
        SDL_GetWindowSizeInPixels(window.get(), &device.pixelWidth, &device.pixelHeight);
    }

    // The audio device outlives the runtime, whose sound back-ends play on it to the end.
    std::optional<AudioDevice> audio;
    Runtime runtime(device, clock, defaultAssetRoot(argv0));
    if (options.trace && !runtime.trace().open(*options.trace)) {
        std::cerr << "tessary: " << *options.trace << ": cannot be written\n";
        return kExitBadUsage;
    }
    if (headlessRun) runtime.setTimeHook([&](double ms) { virtualClock.advanceTo(ms); });

    audio.emplace(runtime.trace(), !headlessRun, wake);
    Backend backend;
    backend.mixer = makeMixer(*audio, runtime.trace());
    backend.eventSounds = makeEventSounds(*audio, runtime.trace());
    backend.system =
        makeDesktopSystem(runtime.trace(), !headlessRun, [&] { runtime.requestExit(); });
    backend.http = makeCurlHttpClient(runtime.trace(), wake);
    backend.files = std::make_unique<RealFileSystem>();
    backend.boxes = makeSqliteBoxStores();
    runtime.attach(std::move(backend));

    struct Stopper {
        const Game& game;
        ~Stopper() {
            if (game.stop) game.stop();
        }
    };
    // Declared after the runtime, so the game stops before the runtime goes, on every path.
    Stopper stopper{game};
    if (Status started = game.start(runtime, options); !started) {
        runtime.scenes().closeCurrent();
        return fatal(runtime, started.message(), !headlessRun);
    }
    runtime.settle();
    runtime.deliverAppEvent(AppEvent::Start);
    if (window) limitWindowSize(window.get(), runtime.content());

    // Declared after the runtime and before the renderer: no decode outlives either.
    std::optional<ImageDecoder> decoder;
    SdlPtr<SDL_Renderer> windowRenderer;
    if (!headlessRun) {
        decoder.emplace();
        for (const std::string& file : imagesIn(runtime.stage()))
            decoder->request(runtime, file);
        windowRenderer.reset(SDL_CreateRenderer(
            window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
        if (!windowRenderer)
            windowRenderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
        if (!windowRenderer)
            return fatal(runtime, std::string("cannot draw in the window: ") + SDL_GetError(),
                         true);
        int pixelWidth = 0, pixelHeight = 0;
        SDL_GetRendererOutputSize(windowRenderer.get(), &pixelWidth, &pixelHeight);
        if (pixelWidth != device.pixelWidth || pixelHeight != device.pixelHeight)
            runtime.setScreenSize(pixelWidth, pixelHeight);
    }

    int status = 0;
    const auto runScript = [&](headless::Driver& driver) {
        if (!headless::runScript(script, runtime, driver, scriptName)) status = kExitBadUsage;
    };
    if (headlessRun) {
        headless::HeadlessDriver driver(runtime, virtualClock);
        runScript(driver);
        // The run terminates here, at the script's end or at the game's own request: the exit
        // event comes last. A script line that cannot act ends the run at once, with no further
        // effects.
        if (status == 0) runtime.deliverAppEvent(AppEvent::Exit);
        if (const int signal = headless::stopSignal(); signal != 0 && status == 0)
            status = kExitSignalled + signal;
    } else {
        WindowLoop driver(runtime, window.get(), windowRenderer.get(), &*decoder, &*audio);
        if (options.script) {
            runScript(driver);
            if (!driver.closed() && status == 0) runtime.deliverAppEvent(AppEvent::Exit);
        } else {
            driver.run(-1);
            if (runtime.exitRequested() && !driver.closed()) {
                driver.hide();
                runtime.deliverAppEvent(AppEvent::Exit);
            }
        }
        // Gone from the screen before the shut-down, which the player need not watch, and
        // the process ends without waiting for the audio device to drain.
        driver.hide();
        audio->leaveOpenAtExit();
    }
    runtime.scenes().closeCurrent();
    // A trace that lost lines is no record of the run: the run fails with it.
    if (const auto& lost = runtime.trace().writeError()) {
        std::cerr << "tessary: the trace is incomplete: " << *lost << '\n';
        if (status == 0) status = kExitFatal;
    }
    return status;
}

}  // namespace tessary::platform::sdl
