// The cost of one frame of a busy screen: 60 images and 30 texts, a third of them tweening, updated
// on the virtual clock and drawn by the software canvas at 640 x 1136 device pixels (the headless
// screenshot path, and the same drawing code the window uses). The artwork and fonts are the
// shipped ones, so texture sizes and glyph counts are those of the game.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/process_time.h"
#include "code/textstyles.h"
#include "config.h"
#include "platform/sdl/renderer.h"
#include "tests/fakes.h"

namespace {

using namespace tessary::platform;

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kImages = 60;
constexpr int kTexts = 30;
constexpr int kColumns = 6;

struct ImageRow {
    const char* file;
    double width;
    double height;
};

// Shipped artwork at its logical (1x) size; the canvas picks the @2x files at this scale.
// Mostly tile-sized pieces, as on the puzzle screen, with a few wide buttons.
constexpr std::array<ImageRow, 12> kArtwork{{
    {"images/game_lettertile.png", 46, 46},
    {"images/game_answertilebg.png", 38, 38},
    {"images/coin.png", 32, 32},
    {"images/game_star.png", 63, 63},
    {"images/main_play.png", 135, 55},
    {"images/main_help.png", 62, 62},
    {"images/game_lettertile.png", 46, 46},
    {"images/game_reveal.png", 56, 59},
    {"images/game_solve.png", 56, 59},
    {"images/game_remove.png", 56, 59},
    {"images/game_answertilebg.png", 38, 38},
    {"images/main_titleletter1.png", 65, 67},
}};

constexpr std::array<const char*, 6> kWords{"TESSARY",          "LEVEL 12",  "HINTS",
                                            "SOLVE|THE PUZZLE", "COINS 250", "WELL DONE!"};

// Swings an object's rotation and scale back and forth for as long as it lives, so that every
// frame has tweens to step.
void swing(Motion& motion, const std::shared_ptr<DisplayObject>& object, bool out) {
    TweenSpec spec;
    spec.rotation = out ? 15.0 : -15.0;
    spec.xScale = out ? 1.2 : 0.9;
    spec.yScale = out ? 1.2 : 0.9;
    spec.alpha = out ? 0.6 : 1.0;
    spec.time = 700;
    spec.easing = Easing::InOutQuad;
    std::weak_ptr<DisplayObject> weak = object;
    spec.onComplete = [&motion, weak, out] {
        if (auto o = weak.lock()) swing(motion, o, !out);
    };
    motion.tween(object, std::move(spec));
}

// The runtime and the scene the frame benchmarks draw.
class BusyScreen {
  public:
    BusyScreen() : fixture_(device()), canvas_(fixture_.runtime) {
        Runtime& runtime = fixture_.runtime;
        const auto size = tessary::chooseContentArea(
            runtime.device().model, runtime.device().pixelWidth, runtime.device().pixelHeight);
        runtime.configureContent(size.width, size.height);
        for (const tessary::TextStyleRow& row : tessary::kTextStyles)
            if (Status s = runtime.textStyles().registerStyle(
                    row.name, runtime.assetPath(row.descriptor), row.scale);
                !s)
                problems_.push_back(s.message());

        auto background = newImage(runtime.backgroundLayer(), "images/background.png", 438, 584);
        background->x = size.width / 2;
        background->y = size.height / 2;

        Group& layer = runtime.sceneLayer();
        const int rows = (kImages + kColumns - 1) / kColumns;
        const double cellW = size.width / kColumns;
        const double cellH = size.height / rows;
        for (int i = 0; i < kImages; ++i) {
            const ImageRow& art = kArtwork[i % kArtwork.size()];
            auto image = newImage(layer, art.file, art.width, art.height);
            const int column = i % kColumns, row = i / kColumns;
            image->x = cellW * (column + 0.5);
            image->y = cellH * (row + 0.5);
            if (i % 2 == 0) swing(runtime.motion(), image, i % 4 == 0);
        }
        for (int i = 0; i < kTexts; ++i) {
            const tessary::TextStyleRow& style =
                tessary::kTextStyles[i % tessary::kTextStyles.size()];
            Status problem = Status::ok();
            auto text = runtime.textStyles().create(
                layer, style.name, size.width / 2 + (i % 3 - 1) * 100,
                12 + i * (size.height / kTexts), kWords[i % kWords.size()], 1, {}, &problem);
            if (!problem) problems_.push_back(problem.message());
            if (i % 3 == 0) swing(runtime.motion(), text, i % 2 == 0);
            texts_.push_back(std::move(text));
        }
        // One text changes every frame, like a running clock or a score counting up.
        counter_ =
            runtime.textStyles().create(layer, "CubanoGreyMedium", size.width - 40, 20, "0", 3);
    }

    // The first draw loads every texture; frames after it only draw.
    bool warmUp() {
        if (canvas_.render() == nullptr) problems_.push_back("the canvas cannot draw");
        update();
        if (fixture_.runtime.trace().recent().find("missing") != std::string::npos)
            problems_.push_back("an image or atlas is missing: " +
                                fixture_.runtime.trace().recent());
        return problems_.empty();
    }

    void update() {
        counter_->setText(static_cast<std::int64_t>(++frames_));
        fixture_.wait(kFrameMs);
    }
    SDL_Surface* draw() { return canvas_.render(); }
    Runtime& runtime() { return fixture_.runtime; }

    std::string problems() const {
        std::string all;
        for (const std::string& p : problems_)
            all += p + "; ";
        return all;
    }

  private:
    static DeviceInfo device() {
        DeviceInfo d;
        d.model = "Desktop";
        d.pixelWidth = 640;
        d.pixelHeight = 1136;
        return d;
    }

    tessary::testing::TestRuntime fixture_;
    sdl::SoftwareCanvas canvas_;
    std::vector<std::shared_ptr<Text>> texts_;
    std::shared_ptr<Text> counter_;
    std::vector<std::string> problems_;
    std::int64_t frames_ = 0;
};

using tessary::bench::processCpuMs;

// Counts the process's CPU time over the timed frames as "cpu_all_threads_ms" a frame.
class ProcessCpu {
  public:
    explicit ProcessCpu(benchmark::State& state) : state_(state), start_(processCpuMs()) {}
    ~ProcessCpu() {
        if (state_.iterations() > 0)
            state_.counters["cpu_all_threads_ms"] =
                (processCpuMs() - start_) / static_cast<double>(state_.iterations());
    }
    ProcessCpu(const ProcessCpu&) = delete;
    ProcessCpu& operator=(const ProcessCpu&) = delete;

  private:
    benchmark::State& state_;
    double start_;
};

template <typename Step>
void runFrames(benchmark::State& state, Step step) {
    BusyScreen screen;
    if (!screen.warmUp()) {
        state.SkipWithError(screen.problems().c_str());
        return;
    }
    {
        ProcessCpu cpu(state);
        for (auto _ : state)
            step(screen);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["objects"] = kImages + kTexts + 1;
}

void BM_FrameUpdateAndDraw(benchmark::State& state) {
    runFrames(state, [](BusyScreen& screen) {
        screen.update();
        benchmark::DoNotOptimize(screen.draw());
    });
}

void BM_FrameUpdateOnly(benchmark::State& state) {
    runFrames(state, [](BusyScreen& screen) { screen.update(); });
}

void BM_FrameDrawOnly(benchmark::State& state) {
    runFrames(state, [](BusyScreen& screen) { benchmark::DoNotOptimize(screen.draw()); });
}

// The same frames in a window with the renderer the game asks for (OpenGL on llvmpipe under
// Xvfb), presented without waiting for vsync, so that the time is the drawing's. The time column
// is the main thread's; cpu_all_threads_ms adds the renderer's own threads. Skipped where no
// window can be opened (no DISPLAY).
void BM_FrameUpdateAndDrawWindow(benchmark::State& state) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError((std::string("no window: ") + SDL_GetError()).c_str());
        return;
    }
    {
        BusyScreen screen;
        sdl::SdlPtr<SDL_Window> window(SDL_CreateWindow("frame", SDL_WINDOWPOS_UNDEFINED,
                                                        SDL_WINDOWPOS_UNDEFINED, 640, 1136,
                                                        SDL_WINDOW_HIDDEN));
        sdl::SdlPtr<SDL_Renderer> renderer(
            window ? SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED) : nullptr);
        if (!renderer || !screen.warmUp()) {
            state.SkipWithError(renderer ? screen.problems().c_str() : SDL_GetError());
        } else {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(renderer.get(), &info);
            state.SetLabel(info.name);
            sdl::Renderer drawing(renderer.get(), screen.runtime());
            drawing.draw();
            SDL_RenderPresent(renderer.get());
            ProcessCpu cpu(state);
            for (auto _ : state) {
                screen.update();
                drawing.draw();
                SDL_RenderPresent(renderer.get());
            }
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

BENCHMARK(BM_FrameUpdateAndDrawWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameUpdateAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameUpdateOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameDrawOnly)->Unit(benchmark::kMillisecond);
