#pragma once

// An OpenGL renderer in a hidden window of SDL's offscreen video (Mesa's llvmpipe where no GPU
// is), for tests that read back what OpenGL draws. A renderer made on its target must end before
// it.

#include <SDL.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <optional>
#include <string>

#include "platform/sdl/renderer.h"

namespace tessary::testing {

class HiddenGlWindow {
  public:
    HiddenGlWindow(int width, int height) {
        if (!offscreenVideo()) return;
        leaks_.emplace();
        window_.reset(SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_HIDDEN));
        if (window_) target_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED));
        SDL_RendererInfo info{};
        if (target_ && (SDL_GetRendererInfo(target_.get(), &info) != 0 ||
                        std::string(info.name).rfind("opengl", 0) != 0))
            target_.reset();
    }
    HiddenGlWindow(const HiddenGlWindow&) = delete;
    HiddenGlWindow& operator=(const HiddenGlWindow&) = delete;

    // Null when this machine has no OpenGL renderer.
    SDL_Renderer* target() const { return target_.get(); }
    SDL_Window* window() const { return window_.get(); }

  private:
    // SDL's offscreen video, started on first use and kept to the end of the process: stopping
    // it unloads the OpenGL driver, whose last allocations would then look leaked.
    static bool offscreenVideo() {
        static const bool started = [] {
            const char* current = SDL_GetCurrentVideoDriver();
            return (current != nullptr && std::string(current) == "offscreen") ||
                   SDL_VideoInit("offscreen") == 0;
        }();
        return started;
    }

    // Mesa's llvmpipe keeps allocations of its compiled shaders that LeakSanitizer cannot trace:
    // what this thread allocates while OpenGL draws is not counted.
    struct DriverAllocations {
#if defined(__SANITIZE_ADDRESS__)
        DriverAllocations() {
            __lsan_disable();
        }
        ~DriverAllocations() {
            __lsan_enable();
        }
#endif
    };
    // Declared before the window and its renderer, so that it ends after they are gone.
    std::optional<DriverAllocations> leaks_;
    platform::sdl::SdlPtr<SDL_Window> window_;
    platform::sdl::SdlPtr<SDL_Renderer> target_;
};

}  // namespace tessary::testing
