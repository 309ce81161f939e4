// The desktop audio device on SDL's dummy driver, whose mixing thread runs in real time as a
// sound card's would: the device sleeps while nothing plays, and every sound reaches the mixer's
// output from its first sample, whether it was played while the device was held or before the
// device had finished opening; without SDL2_mixer to open the device fails and nothing is heard.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/sdl/audio.h"
#include "platform/trace.h"
#include "tests/files.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;
constexpr int kFrames = 4410;              // 100 ms of sound
constexpr int kFramesTenMs = kRate / 100;  // what must be heard of every start

// The sound's samples: frame i is i + 1, none of them silent, so that the first frame of the
// sound in the output tells where it starts.
std::vector<Sint16> soundSamples() {
    std::vector<Sint16> samples;
    for (int i = 0; i < kFrames; ++i)
        samples.push_back(static_cast<Sint16>(i + 1));
    return samples;
}

// A 16-bit mono WAV at the device's rate, as the game's sounds are: SDL_mixer plays it without
// conversion.
void writeWav(const std::filesystem::path& file) {
    const std::vector<Sint16> samples = soundSamples();
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * sizeof(Sint16));
    std::ofstream out(file, std::ios::binary);
    const auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
}

// What the mixer hands the device, recorded on the mixing thread.
struct Recording {
    std::mutex mutex;
    std::vector<Sint16> samples;
    int buffers = 0;

    static void record(void* self, Uint8* stream, int bytes) {
        auto& r = *static_cast<Recording*>(self);
        std::lock_guard lock(r.mutex);
        const auto* s = reinterpret_cast<const Sint16*>(stream);
        r.samples.insert(r.samples.end(), s, s + bytes / 2);
        ++r.buffers;
    }
    void clear() {
        std::lock_guard lock(mutex);
        samples.clear();
        buffers = 0;
    }
    int bufferCount() {
        std::lock_guard lock(mutex);
        return buffers;
    }
    // Where the sound's first frame begins (in samples), or -1 before any of it was mixed.
    std::ptrdiff_t soundStart() {
        std::lock_guard lock(mutex);
        const auto it =
            std::find_if(samples.begin(), samples.end(), [](Sint16 s) { return s != 0; });
        return it == samples.end() ? -1 : it - samples.begin();
    }
    std::vector<Sint16> from(std::ptrdiff_t start, std::size_t count) {
        std::lock_guard lock(mutex);
        const auto size = static_cast<std::ptrdiff_t>(samples.size());
        const auto begin = samples.begin() + std::min(start, size);
        const auto end =
            begin + std::min(static_cast<std::ptrdiff_t>(count), samples.end() - begin);
        return {begin, end};
    }
};

// Polls `device` (as the window's loop does) until `done` or a second has passed.
bool pollUntil(platform::sdl::AudioDevice& device, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < deadline) {
        device.poll();
        if (done()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

class SdlAudio : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* driver = SDL_getenv("SDL_AUDIODRIVER");
        if (driver == nullptr || std::string(driver) != "dummy")
            GTEST_SKIP() << "needs SDL_AUDIODRIVER=dummy";
        writeWav(dir_ / "ramp.wav");
        trace_.keepInMemory(true);
        trace_.setConsole(false);
    }

    // The sound, from its first frame, is the first thing the recording holds that is not
    // silence, and its first 10 ms are there whole.
    void expectHeardFromItsStart(Recording& recording, platform::sdl::AudioDevice& device) {
        ASSERT_TRUE(pollUntil(device, [&] {
            const auto start = recording.soundStart();
            return start >= 0 && recording.from(start, kFramesTenMs).size() ==
                                     static_cast<std::size_t>(kFramesTenMs);
        })) << "the sound never reached the mixer's output";
        const std::vector<Sint16> expected = soundSamples();
        const std::vector<Sint16> heard = recording.from(recording.soundStart(), kFramesTenMs);
        EXPECT_TRUE(std::equal(heard.begin(), heard.end(), expected.begin()))
            << "the output starts at sample value " << heard.front() << ", not 1";
    }

    platform::VirtualClock clock_{0};
    platform::Trace trace_{clock_};
    testing::TempDir dir_{"tessary-audio-"};
};

TEST_F(SdlAudio, IsHeldWhileNothingPlaysAndHeardFromTheStartAfterwards) {
    Recording recording;  // outlives the device that records into it
    platform::sdl::AudioDevice device(trace_, true);
    device.onReady([&] { Mix_SetPostMix(&Recording::record, &recording); });
    auto mixer = platform::sdl::makeMixer(device, trace_);
    const platform::SoundHandle sound = mixer->loadSound((dir_ / "ramp.wav").string());
    ASSERT_NE(sound, 0) << trace_.recent();
    device.waitUntilOpened();
    ASSERT_TRUE(device.isOpen()) << trace_.recent();

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(pollUntil(device, [&] { return device.held(); }))
            << "not held with nothing playing";
        recording.clear();
        std::this_thread::sleep_for(100ms);  // four buffers' time
        EXPECT_EQ(recording.bufferCount(), 0) << "a held device went on mixing";

        mixer->play(sound);
        EXPECT_FALSE(device.held());
        expectHeardFromItsStart(recording, device);
    }
    Mix_SetPostMix(nullptr, nullptr);
}

TEST_F(SdlAudio, ASoundPlayedWhileTheDeviceOpensIsHeardFromItsStartOnceItIsOpen) {
    Recording recording;
    platform::sdl::AudioDevice device(trace_, true);
    // Before the sounds' own listener, so that the recording starts before they play.
    device.onReady([&] { Mix_SetPostMix(&Recording::record, &recording); });
    auto effects = platform::sdl::makeEventSounds(device, trace_);
    const platform::SoundHandle sound = effects->createSound((dir_ / "ramp.wav").string());
    ASSERT_NE(sound, 0) << trace_.recent();
    ASSERT_EQ(device.state(), platform::sdl::AudioDevice::State::Opening)
        << "opened before the first sound: nothing to wait for";
    effects->play(sound);
    device.waitUntilOpened();
    ASSERT_TRUE(device.isOpen()) << trace_.recent();
    expectHeardFromItsStart(recording, device);
    Mix_SetPostMix(nullptr, nullptr);
}

TEST_F(SdlAudio, AFileThatIsNoSoundIsRefusedAtLoadWithOrWithoutADevice) {
    std::ofstream(dir_ / "junk.wav") << "not a sound";
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "with a device" : "without");
        platform::Trace trace(clock_);
        trace.keepInMemory(true);
        trace.setConsole(false);
        platform::sdl::AudioDevice device(trace, open);
        auto mixer = platform::sdl::makeMixer(device, trace);
        EXPECT_EQ(mixer->loadSound((dir_ / "junk.wav").string()), 0);
        EXPECT_EQ(mixer->loadSound((dir_ / "nowhere.wav").string()), 0);
        EXPECT_NE(trace.recent().find("junk.wav: cannot be loaded"), std::string::npos)
            << trace.recent();
        EXPECT_NE(trace.recent().find("nowhere.wav: cannot be loaded"), std::string::npos);
        EXPECT_EQ(mixer->loadSound((dir_ / "ramp.wav").string()), 1);
    }
}

TEST_F(SdlAudio, WithoutAnSdlMixerToOpenTheGameStaysSilentAndSoundsAreStillChecked) {
    std::ofstream(dir_ / "junk.wav") << "not a sound";
    platform::sdl::AudioDevice device(trace_, true, {}, "libtessary-no-such-mixer.so.0");
    auto mixer = platform::sdl::makeMixer(device, trace_);
    auto effects = platform::sdl::makeEventSounds(device, trace_);
    const platform::SoundHandle sound = mixer->loadSound((dir_ / "ramp.wav").string());
    EXPECT_NE(sound, 0) << trace_.recent();
    mixer->play(sound);  // waits for the device, which never comes
    device.waitUntilOpened();
    EXPECT_EQ(device.state(), platform::sdl::AudioDevice::State::Failed);
    EXPECT_FALSE(device.willPlay());
    EXPECT_NE(trace_.recent().find("the game stays silent: SDL2_mixer cannot be loaded: "),
              std::string::npos)
        << trace_.recent();
    EXPECT_NE(trace_.recent().find("libtessary-no-such-mixer.so.0"), std::string::npos);
    // After the failure as before it: good sounds load and are traced on play, bad ones are
    // refused at load.
    const platform::SoundHandle effect = effects->createSound((dir_ / "ramp.wav").string());
    EXPECT_NE(effect, 0) << trace_.recent();
    EXPECT_EQ(effects->createSound((dir_ / "junk.wav").string()), 0);
    EXPECT_NE(trace_.recent().find("junk.wav: cannot be loaded"), std::string::npos);
    effects->setVolume(0.5);
    effects->play(effect);
    mixer->play(sound);
    device.poll();
    EXPECT_FALSE(device.held());
    EXPECT_NE(trace_.recent().find("\"sound\""), std::string::npos) << trace_.recent();
}

}  // namespace
}  // namespace tessary
