#pragma once

#include <SDL.h>

#include "platform/geometry.h"
#include "platform/runtime.h"

namespace tessary::platform::sdl {

// SDL's pointer events as the runtime's one touch (the left mouse button is the finger, and a
// finger on a touch screen arrives as the mouse too), the wheel as notches, a change of the
// drawing size as the screen's new size, and the application going to the background and
// back as suspend and resume. The window and the browser share it, so that a player's input
// reaches the game the same way in both.
class InputTranslation {
  public:
    InputTranslation(Runtime& runtime, SDL_Window* window, SDL_Renderer* renderer)
        : runtime_(runtime), window_(window), renderer_(renderer) {}

    // Plays `event` on the runtime; false for an event it does not translate.
    bool handle(const SDL_Event& event);
    // The application went to the background: a touch under way is cancelled, and the game is
    // suspended once, however often it is told.
    void suspend();
    // And came back: the game resumes if it was suspended, and the screen is drawn anew.
    void resume();

  private:
    Point toContent(int windowX, int windowY) const;

    Runtime& runtime_;
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    bool fingerDown_ = false;
    bool suspended_ = false;
};

}  // namespace tessary::platform::sdl
