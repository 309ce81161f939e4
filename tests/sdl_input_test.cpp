// SDL's events as the game's input, the one translation that the window and the browser share:
// the mouse as the finger at content coordinates, the wheel in the direction the player turned
// it, a new drawing size as the screen's, and the trip to the background and back.

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/sdl/input_translation.h"
#include "platform/sdl/renderer.h"
#include "tests/fakes.h"

namespace tessary {
namespace {

using platform::AppEvent;
using platform::TouchPhase;

// A window of 640 x 960 pixels showing a content area of 320 x 480: two pixels a unit.
constexpr int kWidth = 640;
constexpr int kHeight = 960;

struct Touch {
    TouchPhase phase;
    double x, y;
    bool operator==(const Touch&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Touch& t) {
    return out << platform::touchPhaseName(t.phase) << " (" << t.x << ", " << t.y << ")";
}

// Hears the wheel while it is the current screen.
class WheelScene final : public platform::Scene {
  public:
    explicit WheelScene(std::vector<double>& notches) : notches_(notches) {}
    bool wheel(double notches) override {
        notches_.push_back(notches);
        return true;
    }

  private:
    std::vector<double>& notches_;
};

class SdlInput : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        window_.reset(SDL_CreateWindow("Tessary", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN));
        ASSERT_TRUE(window_) << SDL_GetError();
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
        ASSERT_TRUE(renderer_) << SDL_GetError();

        platform::DeviceInfo device;
        device.pixelWidth = kWidth;
        device.pixelHeight = kHeight;
        runtime_ = std::make_unique<platform::Runtime>(device, clock_, TESSARY_SOURCE_DIR);
        runtime_->trace().setConsole(false);
        runtime_->attach(testing::makeRecordingBackend().backend);
        runtime_->configureContent(320, 480);
        runtime_->scenes().add("wheel", [this] { return std::make_unique<WheelScene>(notches_); });
        runtime_->scenes().gotoScene("wheel");
        runtime_->settle();
        runtime_->input().addScreenListener([this](const platform::TouchEvent& e) {
            touches_.push_back({e.phase, e.point.x, e.point.y});
            return true;
        });
        runtime_->onAppEvent([this](AppEvent e) { appEvents_.push_back(e); });
        input_ = std::make_unique<platform::sdl::InputTranslation>(*runtime_, window_.get(),
                                                                   renderer_.get());
    }
    void TearDown() override {
        input_.reset();
        if (runtime_) runtime_->scenes().closeCurrent();
        runtime_.reset();
        renderer_.reset();
        window_.reset();
        SDL_Quit();
    }

    bool button(Uint32 type, Uint8 which, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        return input_->handle(e);
    }
    bool motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        return input_->handle(e);
    }

    platform::VirtualClock clock_{0};
    platform::sdl::SdlPtr<SDL_Window> window_;
    platform::sdl::SdlPtr<SDL_Renderer> renderer_;
    std::unique_ptr<platform::Runtime> runtime_;
    std::unique_ptr<platform::sdl::InputTranslation> input_;
    std::vector<Touch> touches_;
    std::vector<double> notches_;
    std::vector<AppEvent> appEvents_;
};

TEST_F(SdlInput, TheLeftButtonIsTheFingerInContentUnits) {
    motion(10, 10);  // no finger down: not a touch
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 200);
    motion(120, 260);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 130, 270);  // another button: the finger stays
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 140, 280);
    motion(150, 290);  // lifted: no longer a touch
    const std::vector<Touch> expected{
        {TouchPhase::Began, 50, 100}, {TouchPhase::Moved, 60, 130}, {TouchPhase::Ended, 70, 140}};
    EXPECT_EQ(touches_, expected);
}

TEST_F(SdlInput, TheWheelScrollsTheWayItWasTurned) {
    struct Case {
        Sint32 y;
        float preciseY;
        Uint32 direction;
        double notches;
    };
    const Case cases[] = {
        {1, 1.5F, SDL_MOUSEWHEEL_NORMAL, 1.5},
        {-1, -1, SDL_MOUSEWHEEL_NORMAL, -1},
        {2, 2, SDL_MOUSEWHEEL_FLIPPED, -2},  // "natural" scrolling: SDL reports it reversed
    };
    for (const Case& c : cases) {
        notches_.clear();
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = c.y;
        e.wheel.preciseY = c.preciseY;
        e.wheel.direction = c.direction;
        EXPECT_TRUE(input_->handle(e));
        EXPECT_EQ(notches_, std::vector<double>{c.notches})
            << c.preciseY << " direction " << c.direction;
    }
    // A sideways turn alone scrolls nothing.
    notches_.clear();
    SDL_Event sideways{};
    sideways.type = SDL_MOUSEWHEEL;
    sideways.wheel.x = 1;
    sideways.wheel.preciseX = 1;
    input_->handle(sideways);
    EXPECT_TRUE(notches_.empty());
}

TEST_F(SdlInput, ANewDrawingSizeIsTheScreensNewSize) {
    ASSERT_DOUBLE_EQ(runtime_->content().scale, 2);
    // The renderer draws into the window's own surface: shrink the window, and tell of it.
    SDL_SetWindowSize(window_.get(), kWidth / 2, kHeight / 2);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    EXPECT_TRUE(input_->handle(e));
    int pw = 0, ph = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &pw, &ph);
    ASSERT_EQ(pw, kWidth / 2) << "the renderer did not follow the window";
    EXPECT_DOUBLE_EQ(runtime_->content().scale, 1);
}

TEST_F(SdlInput, TheBackgroundCancelsTheTouchAndSuspendsOnce) {
    input_->resume();  // never suspended: nothing to resume
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 200);
    input_->suspend();
    input_->suspend();
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 200);  // the cancelled touch does not end
    input_->resume();
    input_->resume();
    ASSERT_EQ(touches_.size(), 2U);
    EXPECT_EQ(touches_[1].phase, TouchPhase::Cancelled);
    EXPECT_EQ(appEvents_, (std::vector<AppEvent>{AppEvent::Suspend, AppEvent::Resume}));
}

TEST_F(SdlInput, LeavesOtherEventsToTheBackEnd) {
    for (const Uint32 type : {SDL_QUIT, SDL_KEYDOWN}) {
        SDL_Event e{};
        e.type = type;
        EXPECT_FALSE(input_->handle(e)) << type;
    }
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    EXPECT_FALSE(input_->handle(exposed));
}

}  // namespace
}  // namespace tessary
