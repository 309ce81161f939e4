#pragma once

// The whole game on the recording platform, started from a fresh store in a folder of its own
// and driven as a player drives it: by touching what is shown, found by its automation name.
// Tests and benchmarks share it, so that they play the game the same way.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "code/app.h"
#include "code/gameplay/screen.h"
#include "platform/dump.h"
#include "platform/options.h"
#include "tests/fakes.h"
#include "tests/files.h"

namespace tessary::testing {

// How a driven game starts.
struct GameStart {
    platform::DeviceInfo device;
    std::optional<platform::OpenPuzzle> open;  // none: the title screen
    std::string folderPrefix = "tessary-game-";
    // The recording runtime keeps the trace in memory; a long run would measure its growth.
    bool keepTrace = true;
    // Tells the game it has come to the front after the start, as a window does.
    bool deliverStart = true;
};

class GameDriver {
  public:
    explicit GameDriver(GameStart start)
        : folder_(start.folderPrefix), fixture_(std::move(start.device)) {
        if (!start.keepTrace) fixture_.runtime.trace().keepInMemory(false);
        options_.dataDir = (folder_ / "data").string();
        options_.open = std::move(start.open);
        app_ = std::make_unique<Tessary>(fixture_.runtime, options_);
        if (platform::Status s = app_->start(); !s) problem_ = s.message();
        fixture_.runtime.settle();
        if (start.deliverStart) fixture_.runtime.deliverAppEvent(platform::AppEvent::Start);
        if (problem_.empty() && options_.open && puzzleScreen() == nullptr)
            problem_ = "the puzzle screen did not open";
    }
    // The game ends before the runtime it runs on.
    ~GameDriver() { app_.reset(); }
    GameDriver(const GameDriver&) = delete;
    GameDriver& operator=(const GameDriver&) = delete;

    // Runs the game on for `ms` of virtual time, in frames of 1/60 s.
    void wait(double ms) { fixture_.wait(ms); }

    // Changes to the scene of that name and lets it build; the scene shown then, as `S`, or null
    // when it is another.
    template <typename S>
    S* show(const std::string& scene) {
        fixture_.runtime.scenes().gotoScene(scene);
        fixture_.runtime.settle();
        return shown<S>();
    }
    template <typename S>
    S* shown() {
        return dynamic_cast<S*>(fixture_.runtime.scenes().current());
    }
    gameplay::GameplayScene* puzzleScreen() { return shown<gameplay::GameplayScene>(); }

    // Taps the centre of the object with that automation name; false when none is shown.
    bool tap(const std::string& name) {
        platform::DisplayObject* o = platform::findByName(fixture_.runtime, name);
        if (o == nullptr) return false;
        const platform::Bounds b = o->contentBounds();
        fixture_.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        return true;
    }
    // Spells the answer of the puzzle shown by tapping, for each letter, the lowest free tile
    // that bears it; true when the puzzle is won.
    bool solveByTouch() {
        gameplay::GameplayScene* scene = puzzleScreen();
        if (scene == nullptr || scene->board() == nullptr) return false;
        for (const std::string& letter : scene->board()->answerLetters()) {
            const int t = scene->board()->freeTileWithLetter(letter);
            if (t == 0 || !tap("tile:" + std::to_string(t))) return false;
        }
        return scene->isWon();
    }

    // Closes every open dialog without choosing any of its buttons.
    void closeDialogs() {
        while (fixture_.runtime.alerts().isOpen())
            fixture_.runtime.alerts().closeWithoutButton();
    }
    // Answers every open dialog with its first button.
    void answerDialogs() {
        while (fixture_.runtime.alerts().isOpen())
            fixture_.runtime.alerts().press(1);
    }

    Tessary& app() { return *app_; }
    platform::Runtime& runtime() { return fixture_.runtime; }
    TestRuntime& fixture() { return fixture_; }
    // Why the game did not start, or did not open the puzzle asked for; empty when it did.
    const std::string& problem() const { return problem_; }

  private:
    const TempDir folder_;
    TestRuntime fixture_;
    platform::Options options_;
    std::unique_ptr<Tessary> app_;
    std::string problem_;
};

}  // namespace tessary::testing
