#include "platform/sdl/session.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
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

// Starts the game on a thread of its own, while the caller makes the window's renderer: the
// image decoder (whose image libraries and worker threads take a few milliseconds to start),
// the game's start-up (its store, content, sounds and first screen), then the start event, then
// the first screen's images handed to the decoder. Until `join` nothing else may touch the
// decoder, the session, its runtime or the audio device, whose state only the loop's thread
// changes. Without a thread to be had, the game starts in `join`, on the caller's thread.
class GameStarter {
  public:
    GameStarter(Session& session, std::optional<ImageDecoder>& decoder)
        : session_(session), decoder_(decoder) {
        try {
            thread_ = std::thread([this] { start(); });
        } catch (const std::system_error&) {
            // started in join
        }
    }
    ~GameStarter() {
        if (thread_.joinable()) thread_.join();
    }
    GameStarter(const GameStarter&) = delete;
    GameStarter& operator=(const GameStarter&) = delete;

    // Waits for the start-up (or runs it); its outcome. What it threw is thrown here.
    Status join() {
        if (thread_.joinable())
            thread_.join();
        else if (!done_)
            start();
        if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
        return started_;
    }

  private:
    void start() {
        done_ = true;
        try {
            decoder_.emplace();
            started_ = session_.startGame();
            if (!started_) return;
            session_.deliverStart();
            Runtime& runtime = session_.runtime();
            for (const TextureUse& use : texturesIn(runtime.stage()))
                decoder_->request(runtime, use);
        } catch (...) {
            thrown_ = std::current_exception();
        }
    }

    Session& session_;
    std::optional<ImageDecoder>& decoder_;
    Status started_ = Status::ok();
    std::exception_ptr thrown_;
    bool done_ = false;
    std::thread thread_;
};

// Whether this build checks, as the process ends, that everything it allocated was freed.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeaksChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLeaksChecked = true;
#else
constexpr bool kLeaksChecked = false;
#endif
#else
constexpr bool kLeaksChecked = false;
#endif

// Ends the process at once, at the end of a window's run: the window and SDL's video are gone,
// the game has stopped (its last save made durable, its store closed and its lock let go) and
// the trace is written through, so nothing is left that a file or the player would see. Taking
// down the audio device, the runtime and the rest of SDL one by one, then every library's exit
// handlers, would keep the process going for milliseconds that nobody sees; the system frees all
// of it at once instead. A build that checks for leaks goes the whole way down (so returns from
// here), so that its check still sees every allocation freed.
void endProcessNow(int status) {
    if constexpr (kLeaksChecked) return;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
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

    DeviceInfo device = deviceFrom(options);
    if (!options.deviceWidth) std::tie(device.pixelWidth, device.pixelHeight) = defaultWindowSize();

    SystemClock clock;
    const auto wake = registerWakeEvent();

    // Nothing on the way to the first frame waits for the audio device, which opens on a thread
    // of its own once that frame is up; the game starts, and its first screen's images are
    // decoded, on other threads while this one makes the window's renderer, which takes longer
    // than both.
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

    int status = 0;
    {
        // Declared after the session and before the renderer: no decode outlives either.
        std::optional<ImageDecoder> decoder;
        SdlPtr<SDL_Renderer> windowRenderer;
        {
            GameStarter starter(session, decoder);
            windowRenderer.reset(SDL_CreateRenderer(
                window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
            if (!windowRenderer)
                windowRenderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
            if (Status started = starter.join(); !started) return showFatal(started.message());
        }
        if (!windowRenderer) {
            const std::string message = std::string("cannot draw in the window: ") + SDL_GetError();
            session.fail(message);
            return showFatal(message);
        }
        int pixelWidth = 0, pixelHeight = 0;
        SDL_GetRendererOutputSize(windowRenderer.get(), &pixelWidth, &pixelHeight);
        if (pixelWidth != device.pixelWidth || pixelHeight != device.pixelHeight)
            runtime.setScreenSize(pixelWidth, pixelHeight);

        WindowLoop driver(runtime, window.get(), windowRenderer.get(), &*decoder, &*audio);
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
        // Gone from the screen before the shut-down, which the player need not watch.
        driver.hide();
    }
    // The renderer has gone, and the decoders with their threads; the window and SDL's video
    // go next, which stops the renderer's rasterising threads too: the system takes longer, and
    // at times far longer, to end a process in which they still run. The process then ends
    // without waiting for the audio device to drain, and right after the game stops: its last
    // save is made, and its store closed, here.
    window.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    audio->leaveOpenAtExit();
    session.stopGame();
    status = session.finish(status);
    endProcessNow(status);
    return status;
}

}  // namespace tessary::platform::sdl
