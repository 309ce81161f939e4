#include "platform/sdl/window_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace tessary::platform::sdl {

namespace {

bool flagSet(const char* name) {
    const char* flag = std::getenv(name);
    return flag != nullptr && std::string_view(flag) == "1";
}

void report(const char* what) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "%s %lld\n", what,
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stderr);
}

}  // namespace

WindowLoop::WindowLoop(Runtime& runtime, SDL_Window* window, SDL_Renderer* renderer,
                       ImageDecoder* decoder, AudioDevice* audio)
    : runtime_(runtime),
      window_(window),
      sdlRenderer_(renderer),
      audio_(audio),
      renderer_(renderer, runtime, decoder),
      input_(runtime, window, renderer),
      exitAfterFirstFrame_(flagSet("TESSARY_EXIT_AFTER_FIRST_FRAME")),
      reportFirstFrame_(flagSet("TESSARY_REPORT_FIRST_FRAME")) {}

void WindowLoop::run(double untilMs) {
    while (!runtime_.exitRequested() && !closed_) {
        // The first frame goes up before anything else: the audio device's opening and its
        // take-over (which converts every sound to the device's format), and the first look at
        // the events, wait until the player sees the screen.
        if (!presented_ && runtime_.wantsFrames()) {
            drawFrame();
            continue;
        }
        const double now = runtime_.clock().uptimeMs();
        if (untilMs >= 0 && now >= untilMs) return;
        int timeout = -1;  // none: until the next event
        const auto noLaterThan = [&timeout](int ms) {
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        };
        if (runtime_.wantsFrames()) {
            timeout = 0;
        } else if (auto due = runtime_.nextTimerDue()) {
            timeout = static_cast<int>(std::clamp(std::ceil(*due - now), 0.0, 1000.0));
        }
        // The texture of still layers is a screen's worth of memory, of use only while
        // something moves: once the screen has been at rest for a while it goes.
        if (renderer_.holdsStillLayers() && !runtime_.wantsFrames()) {
            const double rested = now - lastFrameMs_;
            if (rested >= kStillLayersKeptMs) {
                renderer_.forgetStillLayers();
            } else {
                noLaterThan(static_cast<int>(std::ceil(kStillLayersKeptMs - rested)));
            }
        }
        if (audio_ != nullptr) {
            audio_->poll();
            if (auto audioDue = audio_->msUntilPoll()) noLaterThan(*audioDue);
        }
        if (untilMs >= 0) noLaterThan(static_cast<int>(std::ceil(untilMs - now)));
        SDL_Event event;
        const bool got =
            timeout < 0 ? SDL_WaitEvent(&event) == 1 : SDL_WaitEventTimeout(&event, timeout) == 1;
        if (got) {
            handle(event);
            while (SDL_PollEvent(&event) == 1)
                handle(event);
        }
        runtime_.advanceTo(runtime_.clock().uptimeMs());
        if (runtime_.dirty || runtime_.wantsFrames()) drawFrame();
    }
}

void WindowLoop::drawFrame() {
    runtime_.dirty = false;
    renderer_.draw();
    SDL_RenderPresent(sdlRenderer_);  // waits for the display's refresh (vsync)
    lastFrameMs_ = runtime_.clock().uptimeMs();
    if (!presented_) {
        if (reportFirstFrame_) report("first-frame-presented");
        // A request to the window system, of no use before the player can see the window: it
        // does not hold up the first frame.
        limitWindowSize(window_, runtime_.content());
    }
    presented_ = true;
    if (exitAfterFirstFrame_) runtime_.requestExit();
}

void WindowLoop::hide() {
    if (hidden_) return;
    hidden_ = true;
    SDL_HideWindow(window_);
    if (reportFirstFrame_) report("window-hidden");
}

Status WindowLoop::screenshot(const std::string& file) {
    SoftwareCanvas canvas(runtime_);
    return canvas.savePng(file);
}

void WindowLoop::handle(const SDL_Event& event) {
    if (input_.handle(event)) return;
    switch (event.type) {
        case SDL_QUIT:
            hide();
            runtime_.deliverAppEvent(AppEvent::Exit);
            closed_ = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (event.key.repeat != 0) break;
            // Keys keep SDL's names ("Escape", "Return", "A"); the runtime takes Escape for the
            // device back key where the target has one.
            const std::string name = SDL_GetKeyName(event.key.keysym.sym);
            if (!name.empty()) runtime_.deliverKey({name, event.type == SDL_KEYDOWN});
            break;
        }
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The texture of still layers may have lost its pixels.
            renderer_.forgetStillLayers();
            runtime_.dirty = true;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                    input_.suspend();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    input_.resume();
                    break;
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

// The default window: portrait, the shape of a tall phone, as large as fits the screen.
std::pair<int, int> defaultWindowSize() {
    SDL_Rect usable{0, 0, 800, 1000};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 800, 1000};
    const int height = std::clamp(usable.h - 80, 480, 1136);
    return {static_cast<int>(std::lround(height * 9.0 / 16.0)), height};
}

void limitWindowSize(SDL_Window* window, const ContentArea& content) {
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    const int leastWidth = static_cast<int>(std::ceil(content.width));
    const int leastHeight = static_cast<int>(std::ceil(content.height));
    SDL_SetWindowMinimumSize(window, std::min(width, leastWidth), std::min(height, leastHeight));
}

}  // namespace tessary::platform::sdl
