/*
 * Turns SDL events into calls on the runtime, keeping just enough state to send well-formed
 * sequences. fingerDown_ ties moves and releases to an earlier left press, and suspended_ pairs
 * each resume with a suspend. Positions pass through toContent on their way to the runtime.
 */
#include "platform/sdl/input_translation.h"

namespace tessary::platform::sdl {

bool InputTranslation::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                fingerDown_ = true;
                runtime_.touch(TouchPhase::Began, toContent(event.button.x, event.button.y));
            }
            return true;
        case SDL_MOUSEMOTION:
            if (fingerDown_)
                runtime_.touch(TouchPhase::Moved, toContent(event.motion.x, event.motion.y));
            return true;
        case SDL_MOUSEBUTTONUP:
            // A release with no press on record is dropped, such as the one that follows a touch
            // cancelled by suspend.
            if (event.button.button == SDL_BUTTON_LEFT && fingerDown_) {
                fingerDown_ = false;
                runtime_.touch(TouchPhase::Ended, toContent(event.button.x, event.button.y));
            }
            return true;
        case SDL_MOUSEWHEEL:
            // A flipped wheel reports its amounts with the opposite sign, so 2 becomes -2 here.
            if (event.wheel.y != 0)
                runtime_.deliverWheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED
                                          ? -event.wheel.preciseY
                                          : event.wheel.preciseY);
            return true;
        case SDL_WINDOWEVENT:
            if (event.window.event != SDL_WINDOWEVENT_SIZE_CHANGED) return false;
            {
                int pw = 0, ph = 0;
                SDL_GetRendererOutputSize(renderer_, &pw, &ph);
                runtime_.setScreenSize(pw, ph);
            }
            return true;
        default:
            return false;
    }
}

void InputTranslation::suspend() {
    // The touch is cancelled before the game hears of the suspension, and clearing the flag makes
    // later moves do nothing until a new press.
    if (fingerDown_) {
        fingerDown_ = false;
        runtime_.touch(TouchPhase::Cancelled, {});
    }
    if (!suspended_) runtime_.deliverAppEvent(AppEvent::Suspend);
    suspended_ = true;
}

void InputTranslation::resume() {
    if (suspended_) runtime_.deliverAppEvent(AppEvent::Resume);
    suspended_ = false;
    runtime_.dirty = true;
}

// Window coordinates can be coarser than output pixels on a high-density display: with a window
// 800 wide and an output of 1600, x = 100 becomes 200 before the content mapping. Both sizes are
// read afresh on each call, so a resize needs no update here.
Point InputTranslation::toContent(int windowX, int windowY) const {
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    const Point pixels{windowX * static_cast<double>(pw) / ww,
                       windowY * static_cast<double>(ph) / wh};
    return runtime_.content().toContent(pixels);
}

}  // namespace tessary::platform::sdl
