#pragma once

#include <string>

namespace tessary::platform {

// What a loaded sound is known by; 0 is "nothing loaded" and plays nothing.
using SoundHandle = int;

// Sounds loaded whole into memory, played on a free channel under one master volume.
class AudioMixer {
  public:
    virtual ~AudioMixer() = default;
    virtual SoundHandle loadSound(const std::string& file) = 0;
    virtual void play(SoundHandle sound) = 0;
    virtual void setMasterVolume(double volume) = 0;  // 0 to 1
};

// Short effects kept ready for immediate playback, with a volume of their own.
class EventSounds {
  public:
    virtual ~EventSounds() = default;
    virtual SoundHandle createSound(const std::string& file) = 0;
    virtual void play(SoundHandle sound) = 0;
    virtual void setVolume(double volume) = 0;  // 0 to 1
};

}  // namespace tessary::platform
