#pragma once

#include <memory>

#include "platform/audio.h"

namespace tessary::platform {
class Trace;
}

namespace tessary::platform::sdl {

// The audio device on SDL2_mixer at 44100 Hz. Without a device (headless, or none available)
// sounds are still checked on load and traced on play, and nothing is heard.
class AudioDevice {
  public:
    AudioDevice(Trace& trace, bool open);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
    bool isOpen() const { return open_; }

  private:
    bool open_ = false;
};

std::unique_ptr<AudioMixer> makeMixer(AudioDevice& device, Trace& trace);
std::unique_ptr<EventSounds> makeEventSounds(AudioDevice& device, Trace& trace);

}  // namespace tessary::platform::sdl
