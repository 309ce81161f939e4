/*
 * Adds real address opening to RecordingSystem by overriding its launch step; the rest of the
 * behaviour stays with that base class.
 */
#include "platform/sdl/desktop_system.h"

#include <SDL.h>

#include "platform/trace.h"

namespace tessary::platform::sdl {

namespace {

class DesktopSystem final : public RecordingSystem {
  public:
    DesktopSystem(Trace& trace, bool openForReal, std::function<void()> onExit)
        : RecordingSystem(trace, std::move(onExit)), openForReal_(openForReal) {}

  private:
    // Returns false only when SDL was asked to open the address and refused, after logging its
    // reason. When not opening for real it returns true without asking, so a headless run sees
    // success.
    bool launch(const std::string& url) override {
        // SDL hands the address to the desktop's opener directly, without a shell.
        if (openForReal_ && SDL_OpenURL(url.c_str()) != 0) {
            trace().log("could not open " + url + ": " + SDL_GetError());
            return false;
        }
        return true;
    }

    bool openForReal_;
};

}  // namespace

std::unique_ptr<System> makeDesktopSystem(Trace& trace, bool openForReal,
                                          std::function<void()> onExit) {
    return std::make_unique<DesktopSystem>(trace, openForReal, std::move(onExit));
}

}  // namespace tessary::platform::sdl
