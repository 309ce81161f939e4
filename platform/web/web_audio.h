#pragma once

#include <memory>

#include "platform/audio.h"

namespace tessary::platform {
class Trace;
}

namespace tessary::platform::web {

// The browser's audio on SDL2_mixer (SDL plays through a Web Audio context). The device opens at
// once: a browser starts the context suspended until the player first touches or types, which
// the page watches for (web/tessary-page.js resumes it then); sounds played before are not heard.
// Without Web Audio the game stays silent, sounds still traced on play.
class AudioDevice {
  public:
    explicit AudioDevice(Trace& trace);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
    bool isOpen() const { return open_; }

  private:
    bool open_ = false;
};

// The two facilities of platform/audio.h: one master volume over every channel, or a volume on
// each sound.
std::unique_ptr<AudioMixer> makeMixer(AudioDevice& device, Trace& trace);
std::unique_ptr<EventSounds> makeEventSounds(AudioDevice& device, Trace& trace);

}  // namespace tessary::platform::web
