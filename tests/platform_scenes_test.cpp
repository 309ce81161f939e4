// Scenes and where input goes: what a screen starts stops with it, what the application starts
// does not; keys and the wheel reach the shown screen unless a dialog holds them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes.h"
#include "platform/runtime.h"

namespace tessary {
namespace {

using platform::KeyEvent;
using platform::Scene;

// What the test screen saw, kept outside it so that it can be read after the screen is gone.
struct Seen {
    int timerFired = 0;
    int framesSeen = 0;
    int tweenCompleted = 0;
    std::vector<std::string> keys;
    std::vector<double> wheel;
};

// A screen that starts a timer, a frame callback and a tween of its own when it is created.
class BusyScene final : public Scene {
  public:
    explicit BusyScene(Seen& seen) : seen_(seen) {}
    void created() override {
        motion().after(500, [&seen = seen_] { ++seen.timerFired; });
        motion().everyFrame([&seen = seen_](double) { ++seen.framesSeen; });
        auto box = platform::newRect(view(), 0, 0, 10, 10);
        platform::TweenSpec grow;
        grow.xScale = 2;
        grow.time = 800;
        grow.onComplete = [&seen = seen_] { ++seen.tweenCompleted; };
        motion().tween(box, grow);
    }
    bool key(const KeyEvent& event) override {
        seen_.keys.push_back(event.name + (event.down ? " down" : " up"));
        return true;
    }
    bool wheel(double notches) override {
        seen_.wheel.push_back(notches);
        return true;
    }

  private:
    Seen& seen_;
};

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rt_.runtime.scenes().add("busy", [this] { return std::make_unique<BusyScene>(seen_); });
        rt_.runtime.scenes().add("quiet", [] { return std::make_unique<Scene>(); });
        rt_.runtime.scenes().gotoScene("busy");
        rt_.runtime.settle();
    }
    void advanceTo(double ms) { rt_.runtime.advanceTo(ms); }

    Seen seen_;
    testing::TestRuntime rt_;
};

TEST_F(SceneTest, WhatAScreenStartedStopsWhenItIsLeft) {
    advanceTo(100);
    const int framesWhileShown = seen_.framesSeen;
    EXPECT_GT(framesWhileShown, 0);

    // The application's own timer, started beside the screen's, outlives the screen.
    int applicationTimer = 0;
    rt_.runtime.motion().after(400, [&] { ++applicationTimer; });
    rt_.runtime.scenes().gotoScene("quiet");
    rt_.runtime.settle();
    advanceTo(2000);

    EXPECT_EQ(seen_.timerFired, 0) << "the screen's timer was cancelled";
    EXPECT_EQ(seen_.framesSeen, framesWhileShown) << "its frame callback stopped";
    EXPECT_EQ(seen_.tweenCompleted, 0) << "its tween stopped without completing";
    EXPECT_EQ(applicationTimer, 1);
    EXPECT_FALSE(rt_.runtime.motion().animating());
}

TEST_F(SceneTest, AScreenReloadedStartsAfreshWithOnlyItsNewTimers) {
    advanceTo(300);
    rt_.runtime.scenes().reloadScene();
    rt_.runtime.settle();
    advanceTo(700);
    EXPECT_EQ(seen_.timerFired, 0) << "the first visit's timer, due at 500, went with it";
    advanceTo(900);
    EXPECT_EQ(seen_.timerFired, 1) << "the second visit's timer, due at 800";
}

TEST_F(SceneTest, AnUnknownSceneNameIsLoggedAndChangesNothing) {
    rt_.runtime.scenes().gotoScene("nowhere");
    rt_.runtime.settle();
    EXPECT_EQ(rt_.runtime.scenes().currentName(), "busy");
    EXPECT_NE(rt_.runtime.trace().recent().find("no scene named 'nowhere'"), std::string::npos);
}

TEST_F(SceneTest, KeysAndTheWheelReachTheScreenUnlessADialogIsOpen) {
    EXPECT_TRUE(rt_.runtime.deliverKey({"A", true}));
    EXPECT_TRUE(rt_.runtime.deliverWheel(-1.5));
    int answer = -1;
    rt_.runtime.alerts().show("", "Sure?", {"OK"}, [&](int button) { answer = button; });
    EXPECT_TRUE(rt_.runtime.deliverKey({"Backspace", true})) << "the dialog takes the key";
    EXPECT_FALSE(rt_.runtime.deliverWheel(1));
    EXPECT_EQ(seen_.keys, std::vector<std::string>{"A down"});
    EXPECT_EQ(seen_.wheel, std::vector<double>{-1.5});
    // Without a back key on the device, back does not close the dialog either.
    rt_.runtime.deliverKey({"back", true});
    rt_.runtime.deliverKey({"back", false});
    EXPECT_TRUE(rt_.runtime.alerts().isOpen());
    EXPECT_EQ(answer, -1);
}

// On the devices with a back key, back closes an open dialog without a button and goes no
// further: no other handler sees it.
TEST(SceneBackKey, ClosesAnOpenDialogWithoutAButtonOnTheAndroidStores) {
    for (const platform::Target target : {platform::Target::Google, platform::Target::Amazon}) {
        platform::DeviceInfo device;
        device.target = target;
        testing::TestRuntime rt(device);
        int appHandlerCalls = 0;
        rt.runtime.onKey([&](const KeyEvent&) { return ++appHandlerCalls > 0; });
        int answer = -1;
        rt.runtime.alerts().show("", "Sure?", {"OK", "Cancel"}, [&](int b) { answer = b; });
        rt.runtime.deliverKey({"back", true});
        rt.runtime.deliverKey({"back", false});
        EXPECT_FALSE(rt.runtime.alerts().isOpen());
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(appHandlerCalls, 0);
        rt.runtime.deliverKey({"back", false});
        EXPECT_EQ(appHandlerCalls, 1) << "with the dialog gone, back reaches the application";
    }
}

}  // namespace
}  // namespace tessary
