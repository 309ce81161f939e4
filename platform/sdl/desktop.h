#pragma once

#include <SDL.h>

#include <functional>

#include "platform/runtime.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/cpu_features.h"

namespace tessary::platform::sdl {

// SDL started for a desktop run (the window's or the headless one) and stopped when it goes.
class SdlSubsystems {
  public:
    explicit SdlSubsystems(Uint32 flags) : ok_(SDL_Init(flags) == 0) { settleCpuFeatures(); }
    ~SdlSubsystems();
    SdlSubsystems(const SdlSubsystems&) = delete;
    SdlSubsystems& operator=(const SdlSubsystems&) = delete;

    bool ok() const { return ok_; }

  private:
    bool ok_;
};

// Wakes a loop asleep on its events: for network completions and the audio device.
std::function<void()> registerWakeEvent();

// The desktop's services on the runtime: sounds on `audio`, the desktop system (which opens
// addresses for real only in a window), HTTP through libcurl, the real file system and the
// SQLite box store.
Backend desktopBackend(Runtime& runtime, AudioDevice& audio, bool window,
                       std::function<void()> wake);

}  // namespace tessary::platform::sdl
