#pragma once

// Recording stand-ins for the back-end services, and a runtime built on them, so that a test can
// drive the platform and the game without a window, a sound device or a network.

#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/runtime.h"
#include "platform/sqlite/box_store.h"

namespace tessary::testing {

// The target of a name in a test table; an unknown name is a fault of the test itself.
inline platform::Target targetNamed(std::string_view name) {
    const std::optional<platform::Target> target = platform::parseTarget(name);
    if (!target) throw std::invalid_argument("no target named " + std::string(name));
    return *target;
}

class FakeSounds final : public platform::AudioMixer, public platform::EventSounds {
  public:
    platform::SoundHandle loadSound(const std::string& file) override { return add(file); }
    platform::SoundHandle createSound(const std::string& file) override { return add(file); }
    void play(platform::SoundHandle handle) override {
        if (handle > 0 && handle <= static_cast<int>(files.size()))
            played.push_back(files[handle - 1]);
    }
    void setMasterVolume(double v) override { volume = v; }
    void setVolume(double v) override { volume = v; }

    std::vector<std::string> files;   // loaded, in order
    std::vector<std::string> played;  // files played, in order
    double volume = 1;

  private:
    platform::SoundHandle add(const std::string& file) {
        files.push_back(file);
        return static_cast<platform::SoundHandle>(files.size());
    }
};

class FakeSystem final : public platform::System {
  public:
    bool openUrl(const std::string& url) override {
        if (!platform::isOpenableUrl(url)) return false;
        opened.push_back(url);
        return true;
    }
    void requestExit() override { exitRequested = true; }
    void hideStatusBar() override { statusBarHidden = true; }
    void scheduleNotification(const platform::Notification& n) override { pending.push_back(n); }
    void cancelAllNotifications() override {
        pending.clear();
        ++cancels;
    }
    const std::vector<platform::Notification>& pendingNotifications() const override {
        return pending;
    }

    std::vector<std::string> opened;
    std::vector<platform::Notification> pending;
    int cancels = 0;
    bool exitRequested = false;
    bool statusBarHidden = false;
};

// Answers requests from a table of url -> response, on the next deliver().
class FakeHttp final : public platform::HttpClient {
  public:
    void get(const std::string& url, Completion done) override {
        requested.push_back(url);
        auto it = responses.find(url);
        platform::HttpResponse r;
        if (it != responses.end()) {
            r = it->second;
        } else {
            r.isError = true;
            r.error = "no such host";
        }
        queue.emplace_back(r, std::move(done));
    }
    void deliver() override {
        auto ready = std::move(queue);
        queue.clear();
        for (auto& [r, done] : ready)
            if (done) done(r);
    }
    bool pending() const override { return false; }
    void waitForAny(int) override {}

    std::map<std::string, platform::HttpResponse> responses;
    std::vector<std::string> requested;
    std::deque<std::pair<platform::HttpResponse, Completion>> queue;
};

// A file system whose writes can be made to fail.
class FaultyFileSystem final : public platform::FileSystem {
  public:
    platform::Result<std::string> readFile(const std::filesystem::path& p,
                                           std::size_t limit) override {
        return real.readFile(p, limit);
    }
    platform::Status writeFileAtomically(const std::filesystem::path& p,
                                         const std::string& c) override {
        if (failWrites) return platform::Status::error("injected write failure");
        return real.writeFileAtomically(p, c);
    }
    std::optional<std::filesystem::path> moveAside(const std::filesystem::path& p) override {
        return real.moveAside(p);
    }
    bool exists(const std::filesystem::path& p) override { return real.exists(p); }
    void removeTemporaries(const std::filesystem::path& p) override { real.removeTemporaries(p); }
    platform::Result<std::unique_ptr<platform::DirectoryLock>> lockDirectory(
        const std::filesystem::path& dir) override {
        return real.lockDirectory(dir);
    }

    bool failWrites = false;
    platform::RealFileSystem real;
};

// The services a test game runs on: recording sounds, system and network beside the real files
// and box stores. The pointers stay valid while the backend, or the runtime it is attached to,
// lives.
struct RecordingBackend {
    FakeSounds* sounds = nullptr;
    FakeSounds* eventSounds = nullptr;
    FakeSystem* system = nullptr;
    FakeHttp* http = nullptr;
    platform::Backend backend;
};

inline RecordingBackend makeRecordingBackend() {
    // Makes a fake of the type `view` points to, hands it to the backend's `slot`, keeps `view`.
    const auto install = [](auto*& view, auto& slot) {
        using Fake = std::remove_pointer_t<std::remove_reference_t<decltype(view)>>;
        auto made = std::make_unique<Fake>();
        view = made.get();
        slot = std::move(made);
    };
    RecordingBackend r;
    install(r.sounds, r.backend.mixer);
    install(r.eventSounds, r.backend.eventSounds);
    install(r.system, r.backend.system);
    install(r.http, r.backend.http);
    r.backend.files = std::make_unique<platform::RealFileSystem>();
    r.backend.boxes = platform::makeSqliteBoxStores();
    return r;
}

// A runtime on a virtual clock with recording services; the trace is kept in memory.
struct TestRuntime {
    explicit TestRuntime(platform::DeviceInfo device = {}, std::int64_t epoch = 1'700'000'000)
        : clock(epoch), runtime(std::move(device), clock, TESSARY_SOURCE_DIR) {
        runtime.trace().keepInMemory(true);
        runtime.trace().setConsole(false);
        auto recording = makeRecordingBackend();
        sounds = recording.sounds;
        eventSounds = recording.eventSounds;
        system = recording.system;
        http = recording.http;
        runtime.attach(std::move(recording.backend));
        runtime.setTimeHook([this](double ms) { clock.advanceTo(ms); });
    }

    // Advances virtual time in 60 Hz frames, as the headless runner does.
    // Frames of 1/60 s as the headless runner plays them, the last one ending exactly at the
    // target; the runtime moves the clock to each timer's due time on the way.
    void wait(double ms) {
        constexpr double kFrameMs = 1000.0 / 60.0;
        const double start = now;
        const double target = now + ms;
        const auto frames = static_cast<long long>(std::ceil(ms / kFrameMs - 1e-9));
        for (long long i = 1; i <= frames; ++i) {
            now = i == frames ? target : start + static_cast<double>(i) * kFrameMs;
            runtime.advanceTo(now);
            clock.advanceTo(now);
        }
    }
    void tap(double x, double y) {
        runtime.touch(platform::TouchPhase::Began, {x, y});
        runtime.touch(platform::TouchPhase::Ended, {x, y});
    }

    platform::VirtualClock clock;
    platform::Runtime runtime;
    FakeSounds* sounds = nullptr;
    FakeSounds* eventSounds = nullptr;
    FakeSystem* system = nullptr;
    FakeHttp* http = nullptr;
    double now = 0;
};

}  // namespace tessary::testing
