// The CPU an animation frame costs in the window, counted over every thread of the process
// (getrusage RUSAGE_SELF: OpenGL on llvmpipe rasterises on worker threads), set against two
// floors drawn in the same window: a clear and a present, and one textured quad over the whole
// window. Each round measures every case once, one after another, so that the load of the
// machine falls on all of them alike; the report gives each case's median, spread and its ratio
// to the one-quad floor, taken round by round.
//
//   frame_cpu [--rounds N] [--frames N] [--only CASE,...]
//
// Cases: clear, quad (floors); burst (the star burst over a won puzzle), scroll (the level list
// running on after a fling), opening (the title's opening on the menu). The game runs on the
// virtual clock, one frame of 1/60 s before each draw, so every round draws the same frames.
// Needs a display (Xvfb is enough).

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/process_time.h"
#include "code/levels/levels.h"
#include "platform/scrolllist.h"
#include "platform/sdl/renderer.h"
#include "tests/game_driver.h"

namespace {

using namespace tessary;
using platform::TouchPhase;
using platform::sdl::SdlPtr;

constexpr double kFrameMs = 1000.0 / 60.0;

struct Window {
    SdlPtr<SDL_Window> window;
    SdlPtr<SDL_Renderer> renderer;
    int width = 0;
    int height = 0;
};

// The whole game on the recording platform, drawn into the window by the game's renderer.
class Game : public testing::GameDriver {
  public:
    Game(Window& window, std::optional<platform::OpenPuzzle> open)
        : GameDriver(start(window, std::move(open))),
          window_(window),
          drawing_(std::make_unique<platform::sdl::Renderer>(window.renderer.get(), runtime())) {}
    // One frame of the game, drawn and presented.
    void frame() {
        wait(kFrameMs);
        draw();
    }
    void draw() {
        drawing_->draw();
        SDL_RenderPresent(window_.renderer.get());
    }

  private:
    static testing::GameStart start(const Window& window,
                                    std::optional<platform::OpenPuzzle> open) {
        testing::GameStart start;
        start.device.pixelWidth = window.width;
        start.device.pixelHeight = window.height;
        start.open = std::move(open);
        start.folderPrefix = "tessary-frame-cpu-";
        start.keepTrace = false;
        return start;
    }
    Window& window_;
    std::unique_ptr<platform::sdl::Renderer> drawing_;
};

struct Sample {
    double cpuMs = 0;   // per frame, every thread
    double wallMs = 0;  // per frame
};

template <typename Frame>
Sample measure(int frames, Frame frame) {
    const auto wall = std::chrono::steady_clock::now();
    const double cpu = tessary::bench::processCpuMs();
    for (int i = 0; i < frames; ++i)
        frame(i);
    Sample s;
    s.cpuMs = (tessary::bench::processCpuMs() - cpu) / frames;
    s.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count() /
        frames;
    return s;
}

Sample clearFloor(Window& w, int frames) {
    return measure(frames, [&](int) {
        SDL_SetRenderDrawColor(w.renderer.get(), 0, 0, 0, 255);
        SDL_RenderClear(w.renderer.get());
        SDL_RenderPresent(w.renderer.get());
    });
}

Sample quadFloor(Window& w, SDL_Texture* texture, int frames) {
    return measure(frames, [&](int) {
        SDL_SetRenderDrawColor(w.renderer.get(), 0, 0, 0, 255);
        SDL_RenderClear(w.renderer.get());
        SDL_RenderCopy(w.renderer.get(), texture, nullptr, nullptr);
        SDL_RenderPresent(w.renderer.get());
    });
}

// The stars fly from the end of the win's fade; the frames measured are the burst's first ones.
Sample burst(Window& w, int frames, std::string& problem) {
    Game game(w, platform::OpenPuzzle{"level", 1, 1});
    game.closeDialogs();
    game.frame();
    if (!game.problem().empty() || !game.solveByTouch()) {
        problem = "the puzzle was not solved " + game.problem();
        return {};
    }
    game.wait(100);
    game.draw();
    return measure(frames, [&](int) { game.frame(); });
}

Sample scroll(Window& w, int frames, std::string& problem) {
    Game game(w, std::nullopt);
    game.wait(2200);
    game.closeDialogs();
    game.show<LevelsScene>("levels");
    game.frame();
    auto* levels = game.shown<LevelsScene>();
    if (levels == nullptr) {
        problem = "the level list did not open";
        return {};
    }
    platform::Runtime& runtime = game.runtime();
    bool up = true;
    // A quick swipe of 120 units over three frames, let go while moving; back and forth so that
    // the list never rests against an end.
    const auto fling = [&] {
        platform::ScrollList* list = levels->list();
        if (list->scrollY() >= list->maxScroll() - 600) up = false;
        if (list->scrollY() <= 600) up = true;
        const double from = up ? 400 : 150, by = up ? 120 : -120;
        runtime.touch(TouchPhase::Began, {20, from});
        for (int i = 1; i <= 3; ++i) {
            game.wait(kFrameMs);
            runtime.touch(TouchPhase::Moved, {20, from - by * i / 3});
        }
        runtime.touch(TouchPhase::Ended, {20, from - by});
    };
    fling();
    game.draw();
    return measure(frames, [&](int) {
        if (!levels->list()->moving()) fling();
        game.frame();
    });
}

Sample opening(Window& w, int frames, std::string& problem) {
    Game game(w, std::nullopt);
    if (!game.problem().empty()) problem = game.problem();
    game.draw();
    return measure(frames, [&](int) { game.frame(); });
}

// The game's default window: portrait, 9:16, as tall as fits the screen.
std::pair<int, int> windowSize() {
    SDL_Rect usable{0, 0, 800, 1000};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 800, 1000};
    const int h = std::clamp(usable.h - 80, 480, 1136);
    return {static_cast<int>(std::lround(h * 9.0 / 16.0)), h};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 15, frames = 90;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else {
            std::fprintf(stderr, "usage: frame_cpu [--rounds N] [--frames N] [--only CASE,...]\n");
            return 2;
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    Window w;
    const auto [width, height] = windowSize();
    w.window.reset(SDL_CreateWindow("frame_cpu", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    width, height,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (w.window)
        w.renderer.reset(SDL_CreateRenderer(w.window.get(), -1,
                                            SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (!w.renderer) {
        std::fprintf(stderr, "no window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GetRendererOutputSize(w.renderer.get(), &w.width, &w.height);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(w.renderer.get(), &info);
    const std::string backgroundFile =
        std::string(TESSARY_SOURCE_DIR) + "/images/background@2x.png";
    SdlPtr<SDL_Surface> surface(IMG_Load(backgroundFile.c_str()));
    SdlPtr<SDL_Texture> background(
        surface ? SDL_CreateTextureFromSurface(w.renderer.get(), surface.get()) : nullptr);
    if (!background) {
        std::fprintf(stderr, "%s: %s\n", backgroundFile.c_str(), SDL_GetError());
        return 1;
    }

    struct Case {
        std::string name;
        std::function<Sample(std::string&)> run;
        std::vector<Sample> samples;
    };
    std::vector<Case> cases{
        {"clear", [&](std::string&) { return clearFloor(w, frames); }, {}},
        {"quad", [&](std::string&) { return quadFloor(w, background.get(), frames); }, {}},
        {"burst", [&](std::string& p) { return burst(w, frames, p); }, {}},
        {"scroll", [&](std::string& p) { return scroll(w, frames, p); }, {}},
        {"opening", [&](std::string& p) { return opening(w, frames, p); }, {}},
    };
    const auto wanted = [&](const std::string& name) {
        if (only.empty() || name == "quad") return true;
        std::stringstream list(only);
        for (std::string item; std::getline(list, item, ',');)
            if (item == name) return true;
        return false;
    };
    std::erase_if(cases, [&](const Case& c) { return !wanted(c.name); });
    std::printf("renderer %s, window %d x %d, %d rounds of %d frames\n", info.name, w.width,
                w.height, rounds, frames);
    for (int r = 0; r < rounds; ++r) {
        for (Case& c : cases) {
            std::string problem;
            c.samples.push_back(c.run(problem));
            if (!problem.empty()) {
                std::fprintf(stderr, "%s: %s\n", c.name.c_str(), problem.c_str());
                return 1;
            }
        }
    }
    const Case& quad =
        *std::find_if(cases.begin(), cases.end(), [](const Case& c) { return c.name == "quad"; });
    std::printf("%-8s %9s %17s %9s %9s %17s\n", "case", "cpu ms", "min..max", "wall ms", "/quad",
                "min..max");
    for (const Case& c : cases) {
        std::vector<double> cpu, wall, ratio;
        for (std::size_t i = 0; i < c.samples.size(); ++i) {
            cpu.push_back(c.samples[i].cpuMs);
            wall.push_back(c.samples[i].wallMs);
            ratio.push_back(c.samples[i].cpuMs / quad.samples[i].cpuMs);
        }
        const auto [cpuMin, cpuMax] = std::minmax_element(cpu.begin(), cpu.end());
        const auto [rMin, rMax] = std::minmax_element(ratio.begin(), ratio.end());
        std::printf("%-8s %9.2f %8.2f..%-8.2f %9.2f %9.2f %8.2f..%-8.2f\n", c.name.c_str(),
                    median(cpu), *cpuMin, *cpuMax, median(wall), median(ratio), *rMin, *rMax);
    }
    w.renderer.reset();
    w.window.reset();
    SDL_Quit();
    return 0;
}
