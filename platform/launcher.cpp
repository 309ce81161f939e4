/*
 * Runs one session from the command line to the exit status. Options and script are read first;
 * then SDL, the clock, the window, the runtime and its back-ends are set up, the game is started
 * and a Driver moves time on. Script commands act on the Runtime directly and need the Driver only
 * for passing time and screenshots, so one script runs headless or in a window. The order of the
 * locals in launch() matters, since they are destroyed in reverse: the game stops first, then go
 * the runtime, the audio device, the window and at last SDL.
 */
#include "platform/launcher.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/curl/curl_http.h"
#include "platform/dump.h"
#include "platform/headless/script.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/desktop_system.h"
#include "platform/sdl/renderer.h"

namespace tessary::platform {

namespace {

// The length of a virtual frame, about 16.67 ms; scripted drags are cut into steps no longer than
// this.
constexpr double kFrameMs = 1000.0 / 60.0;
// Also the status when the script cannot be read or parsed, when one of its commands fails, and
// when the trace cannot be written.
constexpr int kExitBadUsage = 2;
constexpr int kExitFatal = 1;

// Moves time forward for a script: virtual frames headless, the real loop in a window.
class Driver {
  public:
    virtual ~Driver() = default;
    virtual void advance(double ms) = 0;
    virtual Status screenshot(const std::string& file) = 0;
};

// Ties SDL_Quit to the scope of launch(), so each return path runs it. It also runs when SDL_Init
// failed, which SDL permits.
struct SdlSession {
    bool ok = false;
    explicit SdlSession(Uint32 flags) { ok = SDL_Init(flags) == 0; }
    ~SdlSession() { SDL_Quit(); }
};

// Runs one script command; an error ends the run with status 2.
Status runCommand(const ScriptCommand& c, Runtime& runtime, Driver& driver,
                  const std::string& source) {
    // Gives messages the form "file:line: reason", such as "demo.txt:12: no alert is open".
    const auto fail = [&](const std::string& why) {
        return Status::error(source + ":" + std::to_string(c.line) + ": " + why);
    };
    // Reads arguments i and i + 1 as x and y. A drag therefore has its start at 0, its end at 2
    // and its duration at 4.
    const auto point = [&](std::size_t i) { return Point{c.number(i), c.number(i + 1)}; };
    if (c.verb == "wait") {
        driver.advance(c.number(0));
    } else if (c.verb == "tap") {
        // No time passes between the two phases, so a tap lasts zero milliseconds on the script's
        // clock.
        runtime.touch(TouchPhase::Began, point(0));
        runtime.touch(TouchPhase::Ended, point(0));
    } else if (c.verb == "tap-id") {
        DisplayObject* target = findByName(runtime, c.args[0]);
        if (target == nullptr) return fail("no visible object named '" + c.args[0] + "'");
        // The tap is sent as a position, not to the object itself, so it goes wherever touch
        // routing takes that point. A box from (100, 40) to (300, 80) is tapped at (200, 60).
        const Bounds b = target->contentBounds();
        const Point centre{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
        runtime.touch(TouchPhase::Began, centre);
        runtime.touch(TouchPhase::Ended, centre);
    } else if (c.verb == "press") {
        runtime.touch(TouchPhase::Began, point(0));
    } else if (c.verb == "move") {
        runtime.touch(TouchPhase::Moved, point(0));
    } else if (c.verb == "release") {
        runtime.touch(TouchPhase::Ended, point(0));
    } else if (c.verb == "cancel") {
        runtime.touch(TouchPhase::Cancelled, {});
    } else if (c.verb == "drag") {
        const Point from = point(0), to = point(2);
        const double ms = c.number(4);
        runtime.touch(TouchPhase::Began, from);
        // One step for each frame begun: 40 ms is 2.4 frames, so 3 steps of 13.33 ms. The minimum
        // of 1 keeps a drag of 0 ms from dividing by zero and still gives it one move.
        const int steps = std::max(1, static_cast<int>(std::ceil(ms / kFrameMs)));
        for (int i = 1; i <= steps; ++i) {
            // Time passes before each move, so the last one reaches the end point just as the full
            // duration is over. Dragging x from 0 to 300 in 3 steps moves to 100, 200 and 300, and
            // the release follows with no further delay.
            driver.advance(ms / steps);
            const double f = static_cast<double>(i) / steps;
            runtime.touch(TouchPhase::Moved,
                          {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        }
        runtime.touch(TouchPhase::Ended, to);
    } else if (c.verb == "alert") {
        // Asked before pressing, so that a missing alert and a missing button get different
        // messages.
        if (!runtime.alerts().isOpen()) return fail("no alert is open");
        if (!runtime.alerts().press(static_cast<int>(c.number(0))))
            return fail("the open alert has no button " + c.args[0]);
        runtime.settle();
    } else if (c.verb == "alert-close") {
        if (!runtime.alerts().closeWithoutButton()) return fail("no alert is open");
        runtime.settle();
    } else if (c.verb == "key") {
        runtime.deliverKey({c.args[0], true});
        runtime.deliverKey({c.args[0], false});
    } else if (c.verb == "suspend") {
        runtime.deliverAppEvent(AppEvent::Suspend);
    } else if (c.verb == "resume") {
        runtime.deliverAppEvent(AppEvent::Resume);
    } else if (c.verb == "exit") {
        // The event is delivered here because the exit request makes launch() skip its own Exit
        // event; the game hears it once.
        runtime.deliverAppEvent(AppEvent::Exit);
        runtime.requestExit();
    } else if (c.verb == "screenshot") {
        if (Status s = driver.screenshot(c.args[0]); !s)
            return fail("screenshot failed: " + s.message());
    } else if (c.verb == "dump") {
        std::ofstream out(c.args[0], std::ios::binary);
        // The replace handler writes invalid UTF-8 in the state as replacement characters, where
        // the default would throw.
        out << dumpState(runtime).dump(1, ' ', false, nlohmann::json::error_handler_t::replace)
            << '\n';
        // Output to a stream that failed to open does nothing and leaves it failed, so this one
        // check covers the opening too.
        if (!out) return fail("cannot write " + c.args[0]);
    }
    // Any command may have changed what is shown, so the next pass of the window's loop draws even
    // if nothing else asked for it.
    runtime.dirty = true;
    return Status::ok();
}

// Keeps its own time, starting at 0, and hands it to the clock and the runtime frame by frame. It
// does no sleeping of its own except while an HTTP request is pending.
class HeadlessDriver final : public Driver {
  public:
    HeadlessDriver(Runtime& runtime, VirtualClock& clock)
        : runtime_(runtime), clock_(clock), canvas_(runtime) {}

    void advance(double ms) override {
        const double target = now_ + ms;
        // The slack absorbs rounding: when the frames add up to a hair less than the target, no
        // extra sliver of a frame is run. An exit request ends the wait early.
        while (now_ < target - 1e-9 && !runtime_.exitRequested()) {
            // The virtual clock stands still while a request is out; the completion lands on the
            // next frame.
            while (runtime_.http().pending())
                runtime_.http().waitForAny(100);
            // The last frame is cut short to land on the target: from 0, a wait of 40 ms steps to
            // 16.67, 33.33 and 40. The clock moves before the runtime, so code run by that frame
            // reads the new time.
            now_ = std::min(now_ + kFrameMs, target);
            clock_.advanceTo(now_);
            runtime_.advanceTo(now_);
        }
    }

    Status screenshot(const std::string& file) override { return canvas_.savePng(file); }

  private:
    Runtime& runtime_;
    VirtualClock& clock_;
    sdl::SoftwareCanvas canvas_;
    double now_ = 0;
};

// Runs on the runtime's clock in real time. A script's wait goes through the same loop as normal
// play, so window events are handled during it as well.
class WindowDriver final : public Driver {
  public:
    WindowDriver(Runtime& runtime, SDL_Window* window, SDL_Renderer* renderer)
        : runtime_(runtime),
          window_(window),
          sdlRenderer_(renderer),
          renderer_(renderer, runtime) {}

    // Runs the loop until `untilMs` (or forever when negative), the game exits or the window
    // closes. Sleeps while nothing moves.
    void run(double untilMs) {
        while (!runtime_.exitRequested() && !closed_) {
            const double now = runtime_.clock().uptimeMs();
            if (untilMs >= 0 && now >= untilMs) return;
            // Here -1 waits for an event without limit and 0 does not wait at all. Wanted frames
            // come first, then the next timer, and a deadline caps either: with a timer due in
            // 250.4 ms the wait is 251, or 100 if the deadline is 100 ms away.
            int timeout = -1;
            if (runtime_.wantsFrames()) {
                timeout = 0;
            } else if (auto due = runtime_.nextTimerDue()) {
                // Rounded up so that the loop does not wake just before the timer and spin. An
                // overdue timer gives 0; one further off than a second only makes the loop go
                // round again.
                timeout = static_cast<int>(std::clamp(std::ceil(*due - now), 0.0, 1000.0));
            }
            if (untilMs >= 0) {
                // At least 1, since the deadline was found above to lie ahead.
                const int left = static_cast<int>(std::ceil(untilMs - now));
                timeout = timeout < 0 ? left : std::min(timeout, left);
            }
            SDL_Event event;
            const bool got = timeout < 0 ? SDL_WaitEvent(&event) == 1
                                         : SDL_WaitEventTimeout(&event, timeout) == 1;
            if (got) {
                handle(event);
                // Empties the queue before drawing, so a burst of mouse moves costs one frame and
                // not one each.
                while (SDL_PollEvent(&event) == 1)
                    handle(event);
            }
            // The clock is read again because the wait above may have slept since `now` was taken.
            runtime_.advanceTo(runtime_.clock().uptimeMs());
            if (runtime_.dirty || runtime_.wantsFrames()) {
                // Cleared before drawing, so a change flagged while drawing leads to another
                // frame.
                runtime_.dirty = false;
                renderer_.draw();
                SDL_RenderPresent(sdlRenderer_);  // waits for the display's refresh (vsync)
                if (exitAfterFirstFrame_) runtime_.requestExit();
            }
        }
    }

    void advance(double ms) override { run(runtime_.clock().uptimeMs() + ms); }

    Status screenshot(const std::string& file) override {
        // Draws the current state afresh in software, so the picture does not depend on what the
        // window last presented.
        sdl::SoftwareCanvas canvas(runtime_);
        return canvas.savePng(file);
    }

    bool closed() const { return closed_; }

  private:
    Point toContent(int windowX, int windowY) const {
        // SDL reports the mouse in window units, while content is laid out in the renderer's
        // pixels. On a high-density display they differ: with a window 400 wide and an output of
        // 800 pixels, x = 100 becomes 200.
        int ww = 1, wh = 1, pw = 1, ph = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph);
        const Point pixels{windowX * static_cast<double>(pw) / ww,
                           windowY * static_cast<double>(ph) / wh};
        return runtime_.content().toContent(pixels);
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT:
                runtime_.deliverAppEvent(AppEvent::Exit);
                // Ends the loop and also tells launch() that the Exit event has been delivered
                // already.
                closed_ = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    fingerDown_ = true;
                    runtime_.touch(TouchPhase::Began, toContent(event.button.x, event.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                // Movement with the button up is hovering, which a finger cannot do.
                if (fingerDown_)
                    runtime_.touch(TouchPhase::Moved, toContent(event.motion.x, event.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                // The flag is already clear if minimising cancelled the touch, so the late button
                // release is ignored.
                if (event.button.button == SDL_BUTTON_LEFT && fingerDown_) {
                    fingerDown_ = false;
                    runtime_.touch(TouchPhase::Ended, toContent(event.button.x, event.button.y));
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Repeats from a held key are dropped: the game gets one down and one up.
                if (event.key.repeat != 0) break;
                // Escape stands for the device back key; every other key keeps SDL's name.
                const std::string name = event.key.keysym.sym == SDLK_ESCAPE
                                             ? "back"
                                             : SDL_GetKeyName(event.key.keysym.sym);
                // SDL gives an empty name for a key it has no name for.
                if (!name.empty()) runtime_.deliverKey({name, event.type == SDL_KEYDOWN});
                break;
            }
            case SDL_MOUSEWHEEL:
                // A flipped direction means the system has reversed the sign of the values;
                // negating them gives the runtime one meaning for both settings. Purely horizontal
                // scrolling is ignored.
                if (event.wheel.y != 0)
                    runtime_.deliverWheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED
                                              ? -event.wheel.preciseY
                                              : event.wheel.preciseY);
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED:
                        // The touch is cancelled before the game is suspended, so no control stays
                        // pressed while the window is away.
                        if (fingerDown_) {
                            fingerDown_ = false;
                            runtime_.touch(TouchPhase::Cancelled, {});
                        }
                        if (!suspended_) runtime_.deliverAppEvent(AppEvent::Suspend);
                        suspended_ = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        // SDL also reports a restore when a maximised window returns to its normal
                        // size. The flag makes sure a Resume is sent only after a Suspend.
                        if (suspended_) runtime_.deliverAppEvent(AppEvent::Resume);
                        suspended_ = false;
                        runtime_.dirty = true;
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        int pw = 0, ph = 0;
                        // Asks the renderer because the event carries the size in window units,
                        // not in pixels.
                        SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph);
                        runtime_.setScreenSize(pw, ph);
                        break;
                    }
                    case SDL_WINDOWEVENT_EXPOSED:
                        runtime_.dirty = true;
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }

    Runtime& runtime_;
    // Borrowed, like the renderer below: launch() owns both and keeps them until after this driver
    // is gone.
    SDL_Window* window_;
    SDL_Renderer* sdlRenderer_;
    sdl::Renderer renderer_;
    // TESSARY_EXIT_AFTER_FIRST_FRAME=1 ends the run right after the first frame is presented, so
    // that bench/run-process-benchmarks can time start-up in a window. Off when unset.
    const bool exitAfterFirstFrame_ = [] {
        const char* flag = std::getenv("TESSARY_EXIT_AFTER_FIRST_FRAME");
        return flag != nullptr && std::string_view(flag) == "1";
    }();
    // True from a left press in this window until its release or cancellation. Touches made by a
    // script do not set it.
    bool fingerDown_ = false;
    bool suspended_ = false;
    bool closed_ = false;
};

// Returns nothing when the file cannot be opened; an empty file gives an empty string, hence a
// script without text.
std::optional<std::string> readWhole(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The default window: portrait, the shape of a tall phone, as large as fits the screen.
std::pair<int, int> defaultWindowSize() {
    SDL_Rect usable{0, 0, 800, 1000};
    // Set again on failure so that the fallback holds whatever the call left in the rectangle.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 800, 1000};
    // Leaves 80 units of the usable height free, then keeps to the range 480 to 1136. A usable
    // height of 1000 gives 920, and a width of 517.5 rounded to 518; 1440 would give 1360 and is
    // held at 1136, with a width of 639.
    const int height = std::clamp(usable.h - 80, 480, 1136);
    return {static_cast<int>(std::lround(height * 9.0 / 16.0)), height};
}

// Reports through the trace, standard error and, in a window session, a message box. Failing to
// show the box is only reported, and the returned status is the caller's to pass on.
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

int launch(int argc, const char* const* argv, const Game& game) {
    auto parsed = parseOptions(argc, argv);
    if (auto* problem = std::get_if<Status>(&parsed)) {
        std::cerr << "tessary: " << problem->message() << '\n';
        return kExitBadUsage;
    }
    const Options options = std::get<Options>(std::move(parsed));
    if (options.help) {
        std::cout << usageText();
        return 0;
    }
    if (options.version) {
        std::cout << versionText() << '\n';
        return 0;
    }

    std::vector<ScriptCommand> script;
    const std::string scriptName = options.script.value_or("");
    // The whole script is parsed before SDL starts, so a malformed one ends the run before a
    // window opens or any command acts.
    if (options.script) {
        auto text = readWhole(*options.script);
        if (!text) {
            std::cerr << "tessary: " << *options.script << ": cannot be read\n";
            return kExitBadUsage;
        }
        auto commands = parseScript(*text, *options.script);
        if (auto* problem = std::get_if<Status>(&commands)) {
            std::cerr << "tessary: " << problem->message() << '\n';
            return kExitBadUsage;
        }
        script = std::get<std::vector<ScriptCommand>>(std::move(commands));
    }

    if (options.headless) {
        // Must come before SDL_Init, which chooses its driver from the environment. The last
        // argument overrides a value the user has set.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    SdlSession sdlSession(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (!sdlSession.ok) {
        std::cerr << "tessary: cannot start SDL: " << SDL_GetError() << '\n';
        return kExitFatal;
    }
    // SDL reads this hint when a texture is created, so it is set before any renderer exists.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");

    DeviceInfo device;
    device.target = options.target;
    if (options.deviceModel) device.model = *options.deviceModel;
    // Width and height go as a pair: the height is read without a check of its own, so the parsed
    // options must hold both or neither. A headless run without them keeps the defaults of
    // DeviceInfo.
    if (options.deviceWidth) {
        device.pixelWidth = *options.deviceWidth;
        device.pixelHeight = *options.deviceHeight;
    } else if (!options.headless) {
        std::tie(device.pixelWidth, device.pixelHeight) = defaultWindowSize();
    }

    SystemClock systemClock;
    // A start time given in the options makes the dates a headless run sees repeatable; otherwise
    // it starts at the present time.
    VirtualClock virtualClock(options.clock.value_or(systemClock.nowSeconds()));
    // The cast gives both branches the common type Clock&. Both clocks are declared before the
    // runtime, so the reference outlives it.
    Clock& clock = options.headless ? static_cast<Clock&>(virtualClock) : systemClock;

    // Declared before its renderer, so the renderer is destroyed first. Both stay null in a
    // headless run.
    sdl::SdlPtr<SDL_Window> window;
    sdl::SdlPtr<SDL_Renderer> windowRenderer;
    if (!options.headless) {
        window.reset(SDL_CreateWindow("Tessary", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      device.pixelWidth, device.pixelHeight,
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
        if (!window) {
            std::cerr << "tessary: cannot open a window (" << SDL_GetError()
                      << "); try --headless\n";
            return kExitFatal;
        }
        windowRenderer.reset(SDL_CreateRenderer(
            window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
        // Without usable graphics hardware, or without vsync on it, drawing falls back to the
        // processor.
        if (!windowRenderer)
            windowRenderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
        if (!windowRenderer) {
            std::cerr << "tessary: cannot draw in the window: " << SDL_GetError() << '\n';
            return kExitFatal;
        }
        // The game is told the real pixels, not the window units asked for: a window of 639 by
        // 1136 may have an output of 1278 by 2272.
        SDL_GetRendererOutputSize(windowRenderer.get(), &device.pixelWidth, &device.pixelHeight);
    }

    // The audio device outlives the runtime, whose sound back-ends play on it to the end.
    std::optional<sdl::AudioDevice> audio;
    Runtime runtime(device, clock, defaultAssetRoot(argc > 0 ? argv[0] : nullptr));
    // Opened before the back-ends are made, since they are handed this trace.
    if (options.trace && !runtime.trace().open(*options.trace)) {
        std::cerr << "tessary: " << *options.trace << ": cannot be written\n";
        return kExitBadUsage;
    }
    if (options.headless) runtime.setTimeHook([&](double ms) { virtualClock.advanceTo(ms); });

    // Filled only now because it needs the runtime's trace, though it is declared earlier so as to
    // outlive the runtime.
    audio.emplace(runtime.trace(), !options.headless);
    Backend backend;
    backend.mixer = sdl::makeMixer(*audio, runtime.trace());
    backend.eventSounds = sdl::makeEventSounds(*audio, runtime.trace());
    backend.system =
        sdl::makeDesktopSystem(runtime.trace(), !options.headless, [&] { runtime.requestExit(); });
    // An event type of its own, pushed to wake the window's loop from SDL_WaitEvent, which SDL
    // allows from any thread. handle() ignores it; the point is that the loop then goes on to
    // advanceTo().
    const Uint32 wakeEvent = SDL_RegisterEvents(1);
    backend.http = makeCurlHttpClient(runtime.trace(), [wakeEvent] {
        SDL_Event e{};
        e.type = wakeEvent;
        SDL_PushEvent(&e);
    });
    backend.files = std::make_unique<RealFileSystem>();
    // The back-ends must be in place before the game starts and begins to use them.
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
        // The scene is closed while the game is still there. The stopper was made before the start
        // was tried, so game.stop also runs after a failed start.
        runtime.scenes().closeCurrent();
        return fatal(runtime, started.message(), !options.headless);
    }
    runtime.settle();
    runtime.deliverAppEvent(AppEvent::Start);

    int status = 0;
    // Stops at the first command that fails, leaving the bad-usage status, or without an error
    // once an exit has been requested.
    const auto runScript = [&](Driver& driver) {
        for (const ScriptCommand& command : script) {
            if (runtime.exitRequested()) break;
            if (Status s = runCommand(command, runtime, driver, scriptName); !s) {
                std::cerr << "tessary: " << s.message() << '\n';
                runtime.trace().write("fatal", {{"message", s.message()}});
                status = kExitBadUsage;
                return;
            }
        }
    };
    if (options.headless) {
        HeadlessDriver driver(runtime, virtualClock);
        runScript(driver);
        // A script line that cannot act ends the run at once, with no further effects.
        if (!runtime.exitRequested() && status == 0) runtime.deliverAppEvent(AppEvent::Exit);
    } else {
        WindowDriver driver(runtime, window.get(), windowRenderer.get());
        if (options.script) {
            runScript(driver);
            // Exit is sent only if nobody has sent it: the script's "exit" leaves an exit request,
            // and closing the window leaves closed() set.
            if (!runtime.exitRequested() && !driver.closed() && status == 0)
                runtime.deliverAppEvent(AppEvent::Exit);
        } else {
            // A negative limit means no deadline, so this returns only when the game asks to exit
            // or the window is closed.
            driver.run(-1);
            if (runtime.exitRequested() && !driver.closed())
                runtime.deliverAppEvent(AppEvent::Exit);
        }
    }
    // Done by hand because the scene must close before the stopper ends the game on return.
    runtime.scenes().closeCurrent();
    return status;
}

}  // namespace tessary::platform
