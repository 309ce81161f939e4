// Keys in the desktop window: the window's loop sleeps while nothing moves, so what a key changes
// must reach the window by itself, without a mouse move or a timer to wake the drawing. The game
// runs in this process on SDL's dummy video driver, drawn by the software renderer into the
// window's own pixels, which are read back. And what the loop lets go of once nothing moves.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "code/app.h"
#include "platform/sdl/window_loop.h"
#include "tests/fakes.h"
#include "tests/files.h"

namespace tessary {
namespace {

using platform::Runtime;

constexpr int kWidth = 320;
constexpr int kHeight = 480;

class WindowKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("Tessary", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        loop_.reset();
        game_.reset();
        runtime_.reset();
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    // Starts the game of `target` in the window and runs it until nothing moves any more: the
    // opening played, the first run's welcome closed, no timer waiting.
    void startAndSettle(platform::Target target) {
        platform::DeviceInfo device;
        device.target = target;
        device.pixelWidth = kWidth;
        device.pixelHeight = kHeight;
        runtime_ = std::make_unique<Runtime>(device, clock_, TESSARY_SOURCE_DIR);
        runtime_->trace().keepInMemory(true);
        runtime_->trace().setConsole(false);
        runtime_->attach(testing::makeRecordingBackend().backend);
        platform::Options options;
        options.target = target;
        options.dataDir = (data_ / "data").string();
        game_ = std::make_unique<Tessary>(*runtime_, options);
        ASSERT_TRUE(game_->start().isOk());
        runtime_->settle();
        runtime_->deliverAppEvent(platform::AppEvent::Start);
        loop_ = std::make_unique<platform::sdl::WindowLoop>(*runtime_, window_, renderer_);

        const double giveUp = clock_.uptimeMs() + 20000;
        while (clock_.uptimeMs() < giveUp) {
            if (runtime_->alerts().isOpen()) runtime_->alerts().closeWithoutButton();
            loop_->run(clock_.uptimeMs() + 50);
            if (!runtime_->wantsFrames() && !runtime_->nextTimerDue() &&
                !runtime_->alerts().isOpen())
                break;
        }
        ASSERT_FALSE(runtime_->wantsFrames()) << "the menu never came to rest";
        ASSERT_FALSE(runtime_->nextTimerDue()) << "a timer still waits on the menu";
    }

    std::vector<Uint32> windowPixels() {
        std::vector<Uint32> pixels(static_cast<std::size_t>(kWidth) * kHeight);
        EXPECT_EQ(SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(),
                                       kWidth * 4),
                  0)
            << SDL_GetError();
        return pixels;
    }

    static void pushKey(SDL_Keycode key) {
        for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event event{};
            event.type = type;
            event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.sym = key;
            event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
    }

    // Runs the loop for as long as a frame or two takes: the key is handled at once, and the
    // loop draws in the same pass or never.
    void runAFrame() { loop_->run(clock_.uptimeMs() + 50); }

    const testing::TempDir data_{"tessary-window-keys-"};
    platform::SystemClock clock_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Runtime> runtime_;
    std::unique_ptr<Tessary> game_;
    std::unique_ptr<platform::sdl::WindowLoop> loop_;
};

TEST_F(WindowKeys, TheBackKeysDialogIsDrawnWhileNothingElseMoves) {
    startAndSettle(platform::Target::Google);
    const std::vector<Uint32> menu = windowPixels();

    pushKey(SDLK_ESCAPE);
    runAFrame();
    ASSERT_TRUE(runtime_->alerts().isOpen());
    ASSERT_EQ(runtime_->alerts().queue().front().title, "Quit Tessary?");
    const std::vector<Uint32> asked = windowPixels();
    EXPECT_NE(asked, menu) << "the dialog is open but the window still shows the menu";

    // Answered from the keyboard too, the dialog goes from the window at once.
    pushKey(SDLK_ESCAPE);
    runAFrame();
    ASSERT_FALSE(runtime_->alerts().isOpen());
    EXPECT_EQ(windowPixels(), menu);
}

TEST_F(WindowKeys, EscapeAndReturnAnswerADialogOnTheDesktop) {
    startAndSettle(platform::Target::None);
    const std::vector<Uint32> menu = windowPixels();
    int answer = -1;
    runtime_->alerts().show("Notice", "Something to read.", {"Ok"},
                            [&](int button) { answer = button; });
    runtime_->dirty = true;
    runAFrame();
    ASSERT_NE(windowPixels(), menu);

    pushKey(SDLK_RETURN);
    runAFrame();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(windowPixels(), menu) << "the answered dialog is still drawn";
}

// The window is let be made no smaller than the content once it shows the game.
TEST_F(WindowKeys, TheLoopGivesTheWindowItsLeastSize) {
    startAndSettle(platform::Target::None);
    const platform::ContentArea& content = runtime_->content();
    int w = 0, h = 0;
    SDL_GetWindowMinimumSize(window_, &w, &h);
    EXPECT_EQ(w, std::min(kWidth, static_cast<int>(std::ceil(content.width))));
    EXPECT_EQ(h, std::min(kHeight, static_cast<int>(std::ceil(content.height))));
    EXPECT_GT(w, 0);
}

// The opening's animation is drawn over still layers; their texture, a screen's worth of memory,
// goes once the menu has been at rest for a while, and the picture stays as it was.
TEST_F(WindowKeys, TheStillLayersGoOnceTheScreenHasRested) {
    startAndSettle(platform::Target::None);
    ASSERT_TRUE(loop_->renderer().holdsStillLayers()) << "the opening kept no still layers";
    const std::vector<Uint32> menu = windowPixels();
    loop_->run(clock_.uptimeMs() + platform::sdl::WindowLoop::kStillLayersKeptMs + 200);
    EXPECT_FALSE(loop_->renderer().holdsStillLayers());
    EXPECT_EQ(windowPixels(), menu);
}

// The window keeps one point per content unit at the least, or its own size where it opened
// smaller than that.
TEST(WindowSize, CannotBeMadeSmallerThanTheContent) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    struct Case {
        int width, height;
        double contentWidth, contentHeight;
        int leastWidth, leastHeight;
    };
    for (const Case& c : {Case{360, 640, 320, 570, 320, 570}, Case{640, 1136, 320, 480, 320, 480},
                          Case{270, 480, 320, 570, 270, 480}}) {
        SDL_Window* window =
            SDL_CreateWindow("Tessary", 0, 0, c.width, c.height, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        platform::ContentArea content;
        content.width = c.contentWidth;
        content.height = c.contentHeight;
        platform::sdl::limitWindowSize(window, content);
        int w = 0, h = 0;
        SDL_GetWindowMinimumSize(window, &w, &h);
        EXPECT_EQ(w, c.leastWidth) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.leastHeight) << c.width << "x" << c.height;
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_EQ(w, c.width) << "the window keeps its size";
        SDL_DestroyWindow(window);
    }
    SDL_Quit();
}

}  // namespace
}  // namespace tessary
