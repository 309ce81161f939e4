#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/sdl/mixer_library.h"

namespace tessary::platform {
class Trace;
}

namespace tessary::platform::sdl {

// The audio device on SDL2_mixer at 44100 Hz.
//
// Opening a device can take a tenth of a second (longer where no sound server answers), so it
// opens on a thread of its own, begun by the loop's first `poll`: in a window that comes once
// the first frame is up, so that loading SDL2_mixer (with the codec libraries it links) and
// opening the device take neither the dynamic loader nor the processor from the renderer's
// making. Sounds played before it is ready are played from their start once it is. While nothing
// plays the device is held: its mixing thread waits on the device's lock instead of waking to mix
// silence dozens of times a second, and the next sound releases it before it starts, so that no
// sample of it is lost. SDL2_mixer is not linked: the opening thread opens it, before the device.
// Without a device (headless, none available, or no SDL2_mixer to be opened) sounds are still
// checked on load and traced on play, and nothing is heard.
//
// Everything but the opening itself happens on the thread that made the device: the main loop.
class AudioDevice {
  public:
    enum class State { Closed, Opening, Ready, Failed };

    // Opens when `open`, from the first `poll` or `waitUntilOpened` on. `wake` is called from
    // the opening thread when it is done, so that a loop sleeping on its events can come round
    // and `poll`. `mixerLibrary` is the
    // SDL2_mixer to open (tests name one that does not exist).
    AudioDevice(Trace& trace, bool open, std::function<void()> wake = {},
                std::string mixerLibrary = kMixerLibraryName);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    State state() const { return state_; }
    // Whether sounds are (or will be, once opened) heard.
    bool willPlay() const { return state_ == State::Opening || state_ == State::Ready; }
    bool isOpen() const { return state_ == State::Ready; }
    // Whether the mixing thread is held because nothing plays.
    bool held() const { return held_; }
    // SDL2_mixer's functions: to be called only while the device is open.
    const MixerLibrary& mixer() const { return mix_; }

    // The loop's turn: begins the opening, takes over an opened device (telling the
    // listeners), and holds the device once the last sound has played out.
    void poll();
    // Milliseconds until `poll` has something to do (a sound ends); nothing when it waits for no
    // time. The loop sleeps no longer than this.
    std::optional<int> msUntilPoll() const;
    // Opens, waiting for the opening to finish, then polls: for tests and for a headless run.
    void waitUntilOpened();

    // Plays a chunk on a free channel from its start, releasing the device first if held.
    void play(Mix_Chunk& chunk);
    // Stops every channel (before the chunks they play are freed).
    void haltAll();
    // At the end of a run: the device is not closed when this goes, but held, asleep, until the
    // process ends. Closing waits for two more buffers to drain through the mixing thread, a
    // twentieth of a second that nobody hears. SDL's audio must then not be shut down either:
    // SDL_Quit would close the device and wait all the same.
    void leaveOpenAtExit() { leaveOpen_ = true; }

    // Called on the loop's thread once the device is ready; the returned id removes it again.
    int onReady(std::function<void()> listener);
    void removeListener(int id);

  private:
    void beginOpening();
    static int openDevice(void* self);
    void finishOpening();
    void joinOpener();
    void hold();
    void release();

    Trace& trace_;
    std::function<void()> wake_;
    const std::string mixerLibrary_;
    MixerLibrary mix_;  // filled by the opener before openerDone_
    State state_ = State::Closed;
    bool openingBegun_ = false;
    SDL_Thread* opener_ = nullptr;  // an SDL thread: SDL frees what it keeps for it at its end
    std::atomic<bool> openerDone_{false};
    bool openSucceeded_ = false;  // written by the opener before openerDone_
    std::string openError_;       // likewise
    SDL_AudioDeviceID device_ = 0;
    bool held_ = false;
    bool leaveOpen_ = false;
    std::uint64_t busyUntilMs_ = 0;  // SDL_GetTicks64 time by which the last sound has ended
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextListener_ = 1;
};

std::unique_ptr<AudioMixer> makeMixer(AudioDevice& device, Trace& trace);
std::unique_ptr<EventSounds> makeEventSounds(AudioDevice& device, Trace& trace);

}  // namespace tessary::platform::sdl
