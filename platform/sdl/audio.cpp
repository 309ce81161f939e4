#include "platform/sdl/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/cpu_features.h"
#include "platform/trace.h"

namespace tessary::platform::sdl {

namespace {

constexpr int kFrequency = 44100;
// Every sound is mono: a mono device plays them as they are, where a stereo one holds each
// converted, in a buffer four times the sound's size.
constexpr int kChannels = 1;
constexpr int kBufferFrames = 1024;
constexpr int kMixChannels = 16;
// How long after a sound's last sample has been mixed the device keeps running: the mixed
// buffers still have to leave it. Two buffers of 1024 frames take 46 ms.
constexpr std::uint64_t kTailMs = 60;
// When the sounds outlast their expected end (a busy machine), how soon to look again.
constexpr std::uint64_t kRecheckMs = 20;
// SDL numbers the devices it opens from 2 (1 is the legacy device).
constexpr SDL_AudioDeviceID kFirstDeviceId = 2;
constexpr SDL_AudioDeviceID kLastDeviceId = 64;

}  // namespace

AudioDevice::AudioDevice(Trace& trace, bool open, std::function<void()> wake,
                         std::string mixerLibrary)
    : trace_(trace), wake_(std::move(wake)), mixerLibrary_(std::move(mixerLibrary)) {
    if (!open) return;
    state_ = State::Opening;
    settleCpuFeatures();  // before the opener can race another thread to it
}

void AudioDevice::beginOpening() {
    if (state_ != State::Opening || openingBegun_) return;
    openingBegun_ = true;
    opener_ = SDL_CreateThread(&AudioDevice::openDevice, "audio-open", this);
    if (opener_ == nullptr) openDevice(this);  // no thread to be had: open here, and wait
}

int AudioDevice::openDevice(void* self) {
    auto& device = *static_cast<AudioDevice*>(self);
    const MixerLibrary& mix = device.mix_;
    auto loaded = loadMixerLibrary(device.mixerLibrary_);
    if (loaded) device.mix_ = *loaded;
    if (!loaded) {
        device.openError_ = "no audio, the game stays silent: " + loaded.error().message();
    } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        device.openError_ = std::string("no audio: ") + SDL_GetError();
    } else if (mix.OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannels, kBufferFrames) != 0) {
        // SDL2_mixer reports its errors through SDL's.
        device.openError_ =
            std::string("no audio device, the game stays silent: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
        mix.AllocateChannels(kMixChannels);
        device.openSucceeded_ = true;
    }
    device.openerDone_.store(true, std::memory_order_release);
    if (device.wake_) device.wake_();
    return 0;
}

void AudioDevice::joinOpener() {
    if (opener_ == nullptr) return;
    SDL_WaitThread(opener_, nullptr);
    opener_ = nullptr;
}

AudioDevice::~AudioDevice() {
    joinOpener();
    if (state_ == State::Opening && openSucceeded_) state_ = State::Ready;
    if (state_ != State::Ready) return;
    if (leaveOpen_ && device_ != 0) {
        mix_.HaltChannel(-1);
        hold();
        return;
    }
    release();
    mix_.HaltChannel(-1);
    mix_.CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::finishOpening() {
    joinOpener();
    if (!openSucceeded_) {
        state_ = State::Failed;
        trace_.log(openError_);
    } else {
        state_ = State::Ready;
        // SDL_mixer does not tell which device it opened. It is the one device of this process
        // that plays; without exactly one, the device is never held and simply keeps running.
        for (SDL_AudioDeviceID id = kFirstDeviceId; id <= kLastDeviceId; ++id) {
            if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_PLAYING) continue;
            if (device_ != 0) {
                device_ = 0;
                break;
            }
            device_ = id;
        }
        SDL_ClearError();
        if (device_ == 0) trace_.log("the audio device cannot be told apart; it is never held");
    }
    // A copy: a listener may remove itself.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        listener();
}

void AudioDevice::poll() {
    beginOpening();
    if (state_ == State::Opening && openerDone_.load(std::memory_order_acquire)) finishOpening();
    if (state_ != State::Ready || held_) return;
    const std::uint64_t now = SDL_GetTicks64();
    if (now < busyUntilMs_) return;
    if (mix_.Playing(-1) != 0) {
        busyUntilMs_ = now + kRecheckMs;
        return;
    }
    hold();
}

std::optional<int> AudioDevice::msUntilPoll() const {
    if (state_ != State::Ready || held_) return std::nullopt;
    const std::uint64_t now = SDL_GetTicks64();
    return now >= busyUntilMs_ ? 0 : static_cast<int>(busyUntilMs_ - now);
}

void AudioDevice::waitUntilOpened() {
    beginOpening();
    joinOpener();
    poll();
}

void AudioDevice::hold() {
    if (held_ || device_ == 0) return;
    // The mixing thread takes this lock around every buffer it mixes: while it is held here the
    // thread waits on it, asleep, instead of mixing silence.
    SDL_LockAudioDevice(device_);
    held_ = true;
}

void AudioDevice::release() {
    if (!held_) return;
    held_ = false;
    SDL_UnlockAudioDevice(device_);
}

void AudioDevice::play(Mix_Chunk& chunk) {
    if (state_ != State::Ready) return;
    // Released before the channel starts: the thread's next buffer begins with the first sample.
    release();
    if (mix_.PlayChannel(-1, &chunk, 0) < 0) return;
    int frequency = kFrequency, channels = kChannels;
    Uint16 format = MIX_DEFAULT_FORMAT;
    mix_.QuerySpec(&frequency, &format, &channels);
    const double bytesPerMs = frequency * channels * (SDL_AUDIO_BITSIZE(format) / 8) / 1000.0;
    const auto lengthMs = static_cast<std::uint64_t>(std::ceil(chunk.alen / bytesPerMs));
    busyUntilMs_ = std::max(busyUntilMs_, SDL_GetTicks64() + lengthMs + kTailMs);
}

void AudioDevice::haltAll() {
    if (state_ == State::Ready) mix_.HaltChannel(-1);
}

int AudioDevice::onReady(std::function<void()> listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void AudioDevice::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

namespace {

struct ChunkFreer {
    decltype(MixerLibrary::FreeChunk) free = nullptr;
    void operator()(Mix_Chunk* c) const { free(c); }
};

// Nothing for what is not a regular file: a pipe or a device would block or never end.
std::vector<Uint8> readWhole(const std::string& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// With TESSARY_REPORT_SOUNDS=1 the sounds say on stderr, each time their outcome is settled,
// how many of those asked for will be heard (or, without a device, passed their check):
// "sounds-loaded LOADED ASKED open|silent". The last line of a run is its outcome.
bool reportSounds() {
    const char* flag = std::getenv("TESSARY_REPORT_SOUNDS");
    return flag != nullptr && std::string_view(flag) == "1";
}

// Both facilities keep whole sounds in memory; they differ in how volume applies: one master
// volume over every channel, or a volume on the sounds themselves. Sounds are read when loaded
// and made into the device's format once the device is ready.
class Sounds final : public AudioMixer, public EventSounds {
  public:
    enum class Volume { Master, PerSound };
    Sounds(AudioDevice& device, Trace& trace, Volume volume)
        : device_(device),
          trace_(trace),
          volumeMode_(volume),
          report_(reportSounds()),
          listener_(device.onReady([this] { deviceReady(); })) {}
    ~Sounds() override {
        device_.removeListener(listener_);
        // No channel may go on playing a chunk freed below.
        device_.haltAll();
    }

    SoundHandle loadSound(const std::string& file) override { return load(file); }
    SoundHandle createSound(const std::string& file) override { return load(file); }

    void play(SoundHandle handle) override {
        if (handle <= 0 || handle > static_cast<int>(sounds_.size())) return;
        Entry& entry = sounds_[static_cast<std::size_t>(handle) - 1];
        trace_.write("sound", {{"name", entry.name}});
        if (entry.chunk)
            device_.play(*entry.chunk);
        else if (device_.state() == AudioDevice::State::Opening)
            waiting_.push_back(handle);
    }

    void setMasterVolume(double volume) override { setVolume(volume); }

    void setVolume(double volume) override {
        volume_ = std::clamp(volume, 0.0, 1.0);
        applyVolume();
    }

  private:
    struct Entry {
        std::string name;
        std::string file;
        std::vector<Uint8> bytes;                      // the file, until the device is ready
        std::unique_ptr<Mix_Chunk, ChunkFreer> chunk;  // only while the device is open
    };

    int level() const { return static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)); }

    void applyVolume() {
        if (!device_.isOpen()) return;
        const MixerLibrary& mix = device_.mixer();
        if (volumeMode_ == Volume::Master) {
            mix.MasterVolume(level());
        } else {
            for (Entry& e : sounds_)
                if (e.chunk) mix.VolumeChunk(e.chunk.get(), level());
        }
    }

    // Makes the chunk in the device's format; false (and logged) when SDL_mixer cannot.
    bool makeChunk(Entry& entry) {
        const MixerLibrary& mix = device_.mixer();
        SDL_RWops* rw =
            SDL_RWFromConstMem(entry.bytes.data(), static_cast<int>(entry.bytes.size()));
        entry.chunk = std::unique_ptr<Mix_Chunk, ChunkFreer>(
            rw != nullptr ? mix.LoadWAV_RW(rw, 1) : nullptr, ChunkFreer{mix.FreeChunk});
        entry.bytes = {};
        if (!entry.chunk) {
            trace_.log(entry.file + ": cannot be loaded: " + SDL_GetError());
            return false;
        }
        if (volumeMode_ == Volume::PerSound) mix.VolumeChunk(entry.chunk.get(), level());
        return true;
    }

    void deviceReady() {
        if (device_.isOpen()) {
            for (Entry& e : sounds_)
                if (!e.chunk && !e.bytes.empty()) makeChunk(e);
            applyVolume();
            for (SoundHandle handle : waiting_) {
                Entry& entry = sounds_[static_cast<std::size_t>(handle) - 1];
                if (entry.chunk) device_.play(*entry.chunk);
            }
        } else {
            for (Entry& e : sounds_)
                e.bytes = {};
        }
        waiting_.clear();
        report();
    }

    void report() const {
        if (!report_ || asked_ == 0) return;
        const bool open = device_.isOpen();
        const auto loaded = open ? std::count_if(sounds_.begin(), sounds_.end(),
                                                 [](const Entry& e) { return e.chunk != nullptr; })
                                 : static_cast<std::ptrdiff_t>(sounds_.size());
        std::fprintf(stderr, "sounds-loaded %td %d %s\n", loaded, asked_, open ? "open" : "silent");
        std::fflush(stderr);
    }

    SoundHandle load(const std::string& file) {
        ++asked_;
        const SoundHandle handle = add(file);
        if (device_.state() != AudioDevice::State::Opening) report();
        return handle;
    }

    // Reads and checks the file and keeps it as a sound; 0 (and logged) when it cannot be one.
    SoundHandle add(const std::string& file) {
        Entry entry{std::filesystem::path(file).stem().string(), file, readWhole(file), {}};
        // Checked now, with or without a device, so that a bad file is reported at load.
        SDL_AudioSpec spec{};
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        SDL_RWops* rw =
            SDL_RWFromConstMem(entry.bytes.data(), static_cast<int>(entry.bytes.size()));
        if (entry.bytes.empty() || rw == nullptr ||
            SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length) == nullptr) {
            trace_.log(file + ": cannot be loaded: " +
                       (entry.bytes.empty() ? std::string("missing, not a file, or empty")
                                            : std::string(SDL_GetError())));
            return 0;
        }
        SDL_FreeWAV(buffer);
        if (device_.isOpen()) {
            if (!makeChunk(entry)) return 0;
        } else if (!device_.willPlay()) {
            entry.bytes = {};
        }
        sounds_.push_back(std::move(entry));
        return static_cast<SoundHandle>(sounds_.size());
    }

    AudioDevice& device_;
    Trace& trace_;
    Volume volumeMode_;
    double volume_ = 1;
    std::vector<Entry> sounds_;
    std::vector<SoundHandle> waiting_;  // played before the device was ready
    bool report_;
    int asked_ = 0;  // loads asked for, whatever their outcome
    int listener_;
};

}  // namespace

std::unique_ptr<AudioMixer> makeMixer(AudioDevice& device, Trace& trace) {
    return std::make_unique<Sounds>(device, trace, Sounds::Volume::Master);
}

std::unique_ptr<EventSounds> makeEventSounds(AudioDevice& device, Trace& trace) {
    return std::make_unique<Sounds>(device, trace, Sounds::Volume::PerSound);
}

}  // namespace tessary::platform::sdl
