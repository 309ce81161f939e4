// The puzzle screen's costs, on the whole game on the recording platform with the shipped
// content, artwork and fonts, headless at 640 x 1136 device pixels:
// - entering the screen, from the scene change to its first frame, for each of the 1,900
//   puzzles: median and worst;
// - one frame while the star burst flies, updated and drawn by the software canvas;
// - a bot that solves every puzzle from a fresh store through the screen, tapping the tiles and
//   the continue catcher as a player does: wall time and the process's memory along the way.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "code/content.h"
#include "code/gameplay/screen.h"
#include "platform/sdl/renderer.h"
#include "tests/game_driver.h"

namespace {

using namespace tessary;
using Clock = std::chrono::steady_clock;

constexpr double kFrameMs = 1000.0 / 60.0;

// A puzzle of the shipped content by its selection.
struct Selection {
    bool theme;
    int pack;
    int puzzle;
};

std::vector<Selection> everyPuzzle() {
    std::vector<Selection> all;
    for (int l = 1; l <= kLevelCount; ++l)
        for (int p = 1; p <= kPuzzlesPerLevel; ++p)
            all.push_back({false, l, p});
    for (int t = 1; t <= kThemeCount; ++t)
        for (int p = 1; p <= kPuzzlesPerTheme; ++p)
            all.push_back({true, t, p});
    return all;
}

// The process's resident memory now and at its peak, in kB, from /proc.
struct Memory {
    long residentKb = 0;
    long peakKb = 0;
};
Memory memoryNow() {
    Memory m;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) m.residentKb = std::stol(line.substr(6));
        if (line.rfind("VmHWM:", 0) == 0) m.peakKb = std::stol(line.substr(6));
    }
    return m;
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

// The game started on a fresh store and standing on level 1 puzzle 1.
class PuzzleGame : public testing::GameDriver {
  public:
    PuzzleGame() : GameDriver(start()) {}

    void select(const Selection& s) {
        Settings& settings = app().settings();
        if (s.theme)
            settings.loadTheme(s.pack);
        else
            settings.loadLevel(s.pack);
        settings.puzzleNumber = s.puzzle;
    }
    // Enters the screen afresh (a reload when it is already shown).
    void enter() { show<gameplay::GameplayScene>("gameplay"); }
    void frame() { wait(kFrameMs); }
    // The recording mixer keeps every sound played; a long run would measure that list.
    void forgetRecordedSounds() { fixture().sounds->played.clear(); }

  private:
    static testing::GameStart start() {
        testing::GameStart start;
        start.device.pixelWidth = 640;
        start.device.pixelHeight = 1136;
        start.open = platform::OpenPuzzle{"level", 1, 1};
        start.folderPrefix = "tessary-gameplay-bench-";
        start.keepTrace = false;
        start.deliverStart = false;
        return start;
    }
};

// Every puzzle once per iteration: the scene change and the build alone, and up to the end of the
// first frame after it.
void BM_PuzzleScreenEnterToFirstFrame(benchmark::State& state) {
    PuzzleGame game;
    if (!game.problem().empty()) {
        state.SkipWithError(game.problem().c_str());
        return;
    }
    const std::vector<Selection> all = everyPuzzle();
    std::vector<double> build, firstFrame;
    for (auto _ : state) {
        for (const Selection& s : all) {
            game.select(s);
            const auto start = Clock::now();
            game.enter();
            const auto built = Clock::now();
            game.frame();
            const auto drawn = Clock::now();
            build.push_back(std::chrono::duration<double, std::micro>(built - start).count());
            firstFrame.push_back(std::chrono::duration<double, std::micro>(drawn - start).count());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(build.size()));
    state.counters["puzzles"] = static_cast<double>(all.size());
    state.counters["build_median_us"] = percentile(build, 0.5);
    state.counters["build_worst_us"] = percentile(build, 1);
    state.counters["first_frame_median_us"] = percentile(firstFrame, 0.5);
    state.counters["first_frame_p99_us"] = percentile(firstFrame, 0.99);
    state.counters["first_frame_worst_us"] = percentile(firstFrame, 1);
}

// One frame (update and software draw) while the 25 stars fly. A new win starts a new burst
// whenever one is over, outside the timing.
void BM_StarBurstFrame(benchmark::State& state) {
    PuzzleGame game;
    platform::sdl::SoftwareCanvas canvas(game.runtime());
    if (!game.problem().empty() || canvas.render() == nullptr) {
        state.SkipWithError("the game or the canvas did not start");
        return;
    }
    // Of the burst's four seconds, the first three and a half: the stars that have not yet flown
    // off the screen are all there.
    constexpr int kBurstFrames = 210;
    int frames = kBurstFrames;
    int bursts = 0;
    int puzzle = 1;
    for (auto _ : state) {
        if (frames == kBurstFrames) {
            state.PauseTiming();
            game.answerDialogs();
            game.select({false, 1, puzzle});
            puzzle = puzzle % kPuzzlesPerLevel + 1;
            game.enter();
            if (!game.solveByTouch()) state.SkipWithError("the bot could not solve the puzzle");
            game.wait(100);  // the fade, after which the stars start
            frames = 0;
            ++bursts;
            state.ResumeTiming();
        }
        game.frame();
        benchmark::DoNotOptimize(canvas.render());
        ++frames;
    }
    state.counters["bursts"] = bursts;
}

// A player's whole game, headless: from a fresh store, every level and theme in order, every
// puzzle spelt by touching its tiles and left by touching to continue, 120 ms after the win.
void BM_BotSolvesEveryPuzzle(benchmark::State& state) {
    for (auto _ : state) {
        PuzzleGame game;
        if (!game.problem().empty()) {
            state.SkipWithError(game.problem().c_str());
            return;
        }
        const std::vector<Selection> all = everyPuzzle();
        const auto start = Clock::now();
        Memory afterHundred;
        int solved = 0;
        for (const Selection& s : all) {
            if (s.puzzle == 1) {
                // Where the selection screen sends the player.
                game.select(s);
                game.enter();
            }
            game.answerDialogs();
            if (!game.solveByTouch()) {
                state.SkipWithError(("stuck on " + std::string(s.theme ? "theme " : "level ") +
                                     std::to_string(s.pack) + " puzzle " + std::to_string(s.puzzle))
                                        .c_str());
                return;
            }
            ++solved;
            game.wait(120);
            game.answerDialogs();
            game.tap("continue");
            game.forgetRecordedSounds();
            if (solved == 100) afterHundred = memoryNow();
        }
        game.wait(1000);  // the last prize
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const Memory end = memoryNow();
        Settings& settings = game.app().settings();
        if (settings.getNumWins() != solved || settings.puzzlesCompleted != 1600 ||
            settings.themesCompleted != 300 || settings.coins() != 10 * solved)
            state.SkipWithError("the store does not show every puzzle solved and paid");
        state.counters["puzzles"] = solved;
        state.counters["wall_s"] = seconds;
        state.counters["rss_after_100_kB"] = static_cast<double>(afterHundred.residentKb);
        state.counters["rss_end_kB"] = static_cast<double>(end.residentKb);
        state.counters["peak_rss_kB"] = static_cast<double>(end.peakKb);
    }
}

}  // namespace

BENCHMARK(BM_PuzzleScreenEnterToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StarBurstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BotSolvesEveryPuzzle)->Unit(benchmark::kSecond)->Iterations(1);
