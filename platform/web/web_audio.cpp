/*
 * Plays the game's WAV sounds through SDL2_mixer, with one class serving both audio interfaces and
 * differing only in how volume is applied. A load yields a handle, and play turns that handle back
 * into a stored sound and starts it on a free channel. A file the page is still fetching gets its
 * handle at once and is decoded on the first play after it arrives. Both makers can share one
 * device, which has to outlive what they return; when it did not open, loads still check the files
 * and plays are still traced.
 */
#include "platform/web/web_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/trace.h"
#include "platform/web/page.h"

namespace tessary::platform::web {

namespace {

constexpr int kFrequency = 44100;  // SDL mixes at the context's own rate and converts to it
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;
// Bounds how many sounds can overlap: with all 16 channels busy, Mix_PlayChannel(-1, ...) finds no
// free one and the new sound is not heard.
constexpr int kMixChannels = 16;

struct ChunkFreer {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};

class Sounds final : public AudioMixer, public EventSounds {
  public:
    enum class Volume { Master, PerSound };
    Sounds(AudioDevice& device, Trace& trace, Volume volume)
        : device_(device), trace_(trace), volumeMode_(volume) {}
    // Playback stops before the chunks are freed with sounds_. Channels belong to the mixer, so
    // this also silences sounds started by another instance on the same device.
    ~Sounds() override {
        if (device_.isOpen()) Mix_HaltChannel(-1);
    }

    SoundHandle loadSound(const std::string& file) override { return load(file); }
    SoundHandle createSound(const std::string& file) override { return load(file); }

    void play(SoundHandle handle) override {
        // Handles are positions in sounds_ counted from 1, so the 0 that a failed load returns is
        // ignored here.
        if (handle <= 0 || handle > static_cast<int>(sounds_.size())) return;
        Entry& entry = sounds_[static_cast<std::size_t>(handle) - 1];
        trace_.write("sound", {{"name", entry.name}});
        // A sound that was still on its way at start-up is loaded once it is there.
        if (!entry.arriving.empty() && tessary_web_pending(entry.arriving.c_str()) == 0) {
            const std::string file = std::move(entry.arriving);
            // A moved-from string has no guaranteed content; clearing it makes sure the file is
            // decoded once, even if that fails. After a failure later plays are only traced.
            entry.arriving.clear();
            if (!decode(file, entry)) return;
        }
        if (entry.chunk) Mix_PlayChannel(-1, entry.chunk.get(), 0);
    }

    void setMasterVolume(double volume) override { setVolume(volume); }

    void setVolume(double volume) override {
        volume_ = std::clamp(volume, 0.0, 1.0);
        if (!device_.isOpen()) return;
        if (volumeMode_ == Volume::Master) {
            Mix_MasterVolume(level());
        } else {
            // Sounds still arriving have no chunk yet; decode gives them the current volume_
            // later.
            for (Entry& e : sounds_)
                if (e.chunk) Mix_VolumeChunk(e.chunk.get(), level());
        }
    }

  private:
    struct Entry {
        std::string name;
        std::unique_ptr<Mix_Chunk, ChunkFreer> chunk;
        std::string arriving;  // the file, while the page still fetches it
    };

    // Maps 0..1 onto the mixer's 0..128, rounded: 0.7 gives 89.6, hence 90.
    int level() const { return static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)); }

    SoundHandle load(const std::string& file) {
        Entry entry{std::filesystem::path(file).stem().string(), nullptr, {}};
        if (tessary_web_pending(file.c_str()) != 0)
            entry.arriving = file;
        else if (!decode(file, entry))
            return 0;
        // Only appending keeps earlier handles valid. The size after the push is the new handle, 1
        // for the first sound.
        sounds_.push_back(std::move(entry));
        return static_cast<SoundHandle>(sounds_.size());
    }

    bool decode(const std::string& file, Entry& entry) {
        if (device_.isOpen()) {
            entry.chunk.reset(Mix_LoadWAV(file.c_str()));
            if (!entry.chunk) {
                trace_.log(file + ": cannot be loaded: " + Mix_GetError());
                return false;
            }
            if (volumeMode_ == Volume::PerSound) Mix_VolumeChunk(entry.chunk.get(), level());
            return true;
        }
        // No device to convert for: check the file is a readable WAV all the same.
        SDL_AudioSpec spec{};
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        if (SDL_LoadWAV(file.c_str(), &spec, &buffer, &length) == nullptr) {
            trace_.log(file + ": cannot be loaded: " + SDL_GetError());
            return false;
        }
        SDL_FreeWAV(buffer);
        return true;
    }

    AudioDevice& device_;
    Trace& trace_;
    Volume volumeMode_;
    double volume_ = 1;
    std::vector<Entry> sounds_;
};

}  // namespace

AudioDevice::AudioDevice(Trace& trace) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        trace.log(std::string("no audio: ") + SDL_GetError());
        return;
    }
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannels, kBufferFrames) != 0) {
        trace.log(std::string("no audio in this browser, the game stays silent: ") +
                  Mix_GetError());
        // Undone here because the destructor does nothing while open_ is false.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(kMixChannels);
    open_ = true;
}

AudioDevice::~AudioDevice() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<AudioMixer> makeMixer(AudioDevice& device, Trace& trace) {
    return std::make_unique<Sounds>(device, trace, Sounds::Volume::Master);
}

std::unique_ptr<EventSounds> makeEventSounds(AudioDevice& device, Trace& trace) {
    return std::make_unique<Sounds>(device, trace, Sounds::Volume::PerSound);
}

}  // namespace tessary::platform::web
