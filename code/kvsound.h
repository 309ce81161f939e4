#pragma once

#include <array>
#include <string>

#include "platform/audio.h"
#include "platform/target.h"

namespace tessary {

namespace platform {
class Runtime;
}

// Loads and plays the short sound effects with the build target's back-end: the event-sound
// facility or the audio mixer. Nothing is heard until the
// progress model applies the player's sound switch.
class KvSound {
  public:
    KvSound(platform::Target target, platform::AudioMixer& mixer,
            platform::EventSounds& eventSounds);

    // Loads the file with the target's back-end; a failed load gives whatever handle the
    // back-end answers (0 plays nothing).
    platform::SoundHandle loadSound(const std::string& path);
    // Plays the handle once, only while `canPlaySound` is true.
    void playSound(platform::SoundHandle handle);
    // 0 to 1: the mixer's master volume, or the event sounds' own volume.
    void setVolume(double volume);

    // Set only by the progress model's `setSound`; false until it first runs.
    bool canPlaySound = false;

  private:
    bool useEventSounds_;
    platform::AudioMixer& mixer_;
    platform::EventSounds& eventSounds_;
};

// The thirteen sound effects, loaded once at start-up and kept for the run.
struct SoundCatalogue {
    platform::SoundHandle click = 0;  // forward actions and confirmations
    platform::SoundHandle clack = 0;  // back arrows, declines, the touch that continues after a win
    platform::SoundHandle right = 0;  // a right answer; the end of the opening animation
    platform::SoundHandle wrong = 0;  // a wrong answer
    platform::SoundHandle coins = 0;  // coins credited
    // tap[0]: a tile taken back; tap[1..7]: a tile placed, by how many were already placed.
    std::array<platform::SoundHandle, 8> tap{};
};

// Loads "sounds/click.wav", "sounds/clack.wav", "sounds/right.wav", "sounds/wrong.wav",
// "sounds/coins.wav" and "sounds/tap0.wav" .. "sounds/tap7.wav", in that order, from the
// runtime's assets.
SoundCatalogue loadSoundCatalogue(KvSound& sound, const platform::Runtime& runtime);

}  // namespace tessary
