#pragma once

#include <SDL.h>

#include <string>
#include <utility>

#include "platform/runtime.h"
#include "platform/script.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/input_translation.h"
#include "platform/sdl/renderer.h"

namespace tessary::platform::sdl {

// The desktop window's loop: SDL's events become touches (the left mouse button is the finger),
// keys, the wheel and application events; frames are drawn only while something changes, and the
// loop sleeps in SDL_WaitEventTimeout until the next event or timer otherwise. The audio device
// gets its turn on every pass, so that it is held while nothing plays.
class WindowLoop final : public Driver {
  public:
    // `decoder` may hold the first screen's images, decoded; `audio` may be null.
    WindowLoop(Runtime& runtime, SDL_Window* window, SDL_Renderer* renderer,
               ImageDecoder* decoder = nullptr, AudioDevice* audio = nullptr);

    // Runs until `untilMs` (or for ever when negative), the game exits or the window closes.
    void run(double untilMs);
    void advance(double ms) override { run(runtime_.clock().uptimeMs() + ms); }
    // Screenshots come from the software renderer, as headless.
    Status screenshot(const std::string& file) override;

    bool closed() const { return closed_; }
    // How long the still layers are kept once nothing moves.
    static constexpr double kStillLayersKeptMs = 1000;
    const Renderer& renderer() const { return renderer_; }
    bool ended() const override { return closed_; }
    // Takes the window off the screen at once (the rest of the shut-down follows unseen).
    void hide();

  private:
    void handle(const SDL_Event& event);
    void drawFrame();

    Runtime& runtime_;
    SDL_Window* window_;
    SDL_Renderer* sdlRenderer_;
    AudioDevice* audio_;
    Renderer renderer_;
    InputTranslation input_;
    // TESSARY_EXIT_AFTER_FIRST_FRAME=1 ends the run right after the first frame is presented, so
    // that bench/run-process-benchmarks can time start-up in a window. Off when unset.
    const bool exitAfterFirstFrame_;
    // TESSARY_REPORT_FIRST_FRAME=1 writes "first-frame-presented NS" to stderr once the first
    // frame is presented and "window-hidden NS" once the window is hidden (NS: CLOCK_MONOTONIC
    // nanoseconds), for bench/run-speed-table.
    const bool reportFirstFrame_;
    double lastFrameMs_ = 0;  // when the last frame was presented, on the runtime's clock
    bool presented_ = false;
    bool hidden_ = false;
    bool closed_ = false;
};

// The default window: portrait, the shape of a tall phone, as large as fits the screen.
std::pair<int, int> defaultWindowSize();

// Lets the window be made no smaller than one point per content unit, the size the texts are
// drawn for: below it the smallest of them are no longer readable. A window opened smaller than
// that (on a small screen) keeps its own size as the least.
void limitWindowSize(SDL_Window* window, const ContentArea& content);

}  // namespace tessary::platform::sdl
