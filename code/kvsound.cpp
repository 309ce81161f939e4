/*
 * Sends each load, play and volume call to one of two sound back-ends, picked once in the
 * constructor from the target's profile. The catalogue loader goes through the same object, so its
 * handles are played by the back-end that made them.
 */
#include "code/kvsound.h"

#include "code/targets.h"
#include "platform/runtime.h"

namespace tessary {

KvSound::KvSound(platform::Target target, platform::AudioMixer& mixer,
                 platform::EventSounds& eventSounds)
    : useEventSounds_(targetProfile(target).sound == SoundBackend::EventSounds),
      mixer_(mixer),
      eventSounds_(eventSounds) {}

platform::SoundHandle KvSound::loadSound(const std::string& path) {
    return useEventSounds_ ? eventSounds_.createSound(path) : mixer_.loadSound(path);
}

void KvSound::playSound(platform::SoundHandle handle) {
    // Only playing is gated: loading and volume work while the switch is still off, so the
    // catalogue can be filled before the progress model first sets it.
    if (!canPlaySound) return;
    if (useEventSounds_) {
        eventSounds_.play(handle);
    } else {
        mixer_.play(handle);
    }
}

void KvSound::setVolume(double volume) {
    if (useEventSounds_) {
        eventSounds_.setVolume(volume);
    } else {
        mixer_.setMasterVolume(volume);
    }
}

SoundCatalogue loadSoundCatalogue(KvSound& sound, const platform::Runtime& runtime) {
    const auto load = [&](const std::string& name) {
        return sound.loadSound(runtime.assetPath("sounds/" + name + ".wav"));
    };
    SoundCatalogue catalogue;
    catalogue.click = load("click");
    catalogue.clack = load("clack");
    catalogue.right = load("right");
    catalogue.wrong = load("wrong");
    catalogue.coins = load("coins");
    for (std::size_t i = 0; i < catalogue.tap.size(); ++i)
        catalogue.tap[i] = load("tap" + std::to_string(i));
    return catalogue;
}

}  // namespace tessary
