// The level selection's costs: building the screen (40 level and 6 theme buttons with their texts
// and meters, the heading and the closing panel, the list around them; the screen before it torn
// down) from the moment it is entered to its first frame, headless, and with that frame drawn;
// and one frame while the list runs on with momentum, drawn by the software canvas at 640 x 1136
// device pixels, as in a headless screenshot. Goal: entering under 5 ms headless.
//
// The game is the whole game on the recording platform, with the shipped artwork and fonts and
// valid content in a temporary folder.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "code/app.h"
#include "code/levels/levels.h"
#include "platform/sdl/renderer.h"
#include "tests/content_fixture.h"
#include "tests/fakes.h"
#include "tests/files.h"

namespace {

using namespace tessary;
using platform::TouchPhase;

constexpr double kFrameMs = 1000.0 / 60.0;

// The game started and standing on the level selection.
class LevelsGame {
  public:
    LevelsGame() : fixture_(device()) {
        options_.dataDir = (folder_ / "data").string();
        options_.contentDir = content_.dir().string();
        app_ = std::make_unique<Tessary>(fixture_.runtime, options_);
        if (platform::Status s = app_->start(); !s) problem_ = s.message();
        fixture_.runtime.settle();
        fixture_.runtime.deliverAppEvent(platform::AppEvent::Start);
        fixture_.wait(2200);  // the opening animation is over
        if (fixture_.runtime.alerts().isOpen()) fixture_.runtime.alerts().closeWithoutButton();
        enter();
    }
    ~LevelsGame() { app_.reset(); }

    // Leaves the screen on show and builds the level selection afresh, up to its first frame.
    void enter() {
        fixture_.runtime.scenes().gotoScene("levels");
        fixture_.runtime.settle();
        fixture_.wait(kFrameMs);
    }
    LevelsScene* screen() {
        return dynamic_cast<LevelsScene*>(fixture_.runtime.scenes().current());
    }
    // A quick upward (or downward) swipe of 120 units over three frames, let go while moving.
    void fling(bool up) {
        platform::Runtime& runtime = fixture_.runtime;
        const double from = up ? 450 : 150;
        const double by = up ? 120 : -120;
        runtime.touch(TouchPhase::Began, {20, from});
        for (int i = 1; i <= 3; ++i) {
            fixture_.wait(kFrameMs);
            runtime.touch(TouchPhase::Moved, {20, from - by * i / 3});
        }
        runtime.touch(TouchPhase::Ended, {20, from - by});
    }
    void frame() { fixture_.wait(kFrameMs); }
    platform::Runtime& runtime() { return fixture_.runtime; }
    const std::string& problem() const { return problem_; }

  private:
    static platform::DeviceInfo device() {
        platform::DeviceInfo d;
        d.pixelWidth = 640;
        d.pixelHeight = 1136;
        return d;
    }

    testing::ContentFixture content_;
    const testing::TempDir folder_{"tessary-menus-bench-"};
    testing::TestRuntime fixture_;
    platform::Options options_;
    std::unique_ptr<Tessary> app_;
    std::string problem_;
};

void BM_LevelsEnterToFirstFrame(benchmark::State& state) {
    LevelsGame game;
    if (!game.problem().empty() || game.screen() == nullptr) {
        state.SkipWithError(("the game did not start: " + game.problem()).c_str());
        return;
    }
    for (auto _ : state)
        game.enter();
    LevelsScene* screen = game.screen();
    state.counters["buttons"] =
        static_cast<double>(screen->levelButtons().size() + screen->themeButtons().size());
    state.counters["items"] = static_cast<double>(screen->list()->content().children().size());
}

void BM_LevelsEnterToFirstDrawnFrame(benchmark::State& state) {
    LevelsGame game;
    platform::sdl::SoftwareCanvas canvas(game.runtime());
    if (!game.problem().empty() || canvas.render() == nullptr) {
        state.SkipWithError("the game or the canvas did not start");
        return;
    }
    for (auto _ : state) {
        game.enter();
        benchmark::DoNotOptimize(canvas.render());
    }
}

void BM_LevelsScrollingFrame(benchmark::State& state) {
    LevelsGame game;
    platform::sdl::SoftwareCanvas canvas(game.runtime());
    if (!game.problem().empty() || canvas.render() == nullptr) {
        state.SkipWithError("the game or the canvas did not start");
        return;
    }
    bool up = true;
    int flings = 0;
    for (auto _ : state) {
        platform::ScrollList* list = game.screen()->list();
        if (!list->moving()) {
            state.PauseTiming();
            // Back and forth, so that the list never rests against an end.
            if (list->scrollY() >= list->maxScroll() - 1000) up = false;
            if (list->scrollY() <= 1000) up = true;
            game.fling(up);
            ++flings;
            state.ResumeTiming();
        }
        game.frame();
        benchmark::DoNotOptimize(canvas.render());
    }
    state.counters["flings"] = flings;
}

}  // namespace

BENCHMARK(BM_LevelsEnterToFirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelsEnterToFirstDrawnFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelsScrollingFrame)->Unit(benchmark::kMillisecond);
