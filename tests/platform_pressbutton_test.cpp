// The press-button behaviour shared by the game's controls, driven through the runtime's touch
// dispatch as the players' fingers drive it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/pressbutton.h"
#include "fakes.h"

namespace tessary {
namespace {

using platform::Point;
using platform::TouchEvent;
using platform::TouchPhase;

// One touch phase and the scale the button must have right after it.
struct Step {
    TouchPhase phase;
    Point point;
    double scale;
};

struct PressCase {
    const char* name;
    double restingScale;  // 0: no resting-scale function, so 1
    std::vector<Step> steps;
    int presses;  // how many times the action ran
};

// The button is a 100 x 100 image centred on (100, 100): its box is 50..150 on both axes, and
// 55..145 while pressed at 0.9. (148, 100) lies inside the resting box but outside the pressed one.
constexpr double kPressed = 0.9;
constexpr Point kCentre{100, 100};
constexpr Point kInsidePressed{144, 144};
constexpr Point kOutsidePressedInsideResting{148, 100};
constexpr Point kEdgeOfResting{150, 150};
constexpr Point kFarAway{300, 300};

std::ostream& operator<<(std::ostream& out, const PressCase& c) {
    return out << c.name;
}

class PressButtonTest : public ::testing::TestWithParam<PressCase> {
  protected:
    PressButtonTest() {
        button = platform::newImage(rt.runtime.sceneLayer(), "images/none.png", 100, 100);
        button->x = kCentre.x;
        button->y = kCentre.y;
    }

    void attach(double restingScale) {
        PressButton behaviour;
        behaviour.pressedScale = kPressed;
        if (restingScale > 0) behaviour.restingScale = [restingScale] { return restingScale; };
        behaviour.onPress = [this](platform::DisplayObject& self) {
            ++presses;
            EXPECT_EQ(&self, button.get());
            // The action runs after the button is back at rest and has let go.
            EXPECT_FALSE(rt.runtime.input().hasFocus());
        };
        attachPressButton(rt.runtime.input(), *button, std::move(behaviour));
    }

    testing::TestRuntime rt;
    std::shared_ptr<platform::Image> button;
    int presses = 0;
};

TEST_P(PressButtonTest, FollowsTheTouch) {
    const PressCase& c = GetParam();
    attach(c.restingScale);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        rt.runtime.touch(step.phase, step.point);
        EXPECT_DOUBLE_EQ(button->xScale, step.scale) << "after step " << i;
        EXPECT_DOUBLE_EQ(button->yScale, step.scale) << "after step " << i;
        const bool last = step.phase == TouchPhase::Ended || step.phase == TouchPhase::Cancelled;
        EXPECT_EQ(rt.runtime.input().hasFocus(), !last) << "after step " << i;
    }
    EXPECT_EQ(presses, c.presses);
}

INSTANTIATE_TEST_SUITE_P(
    Touches, PressButtonTest,
    ::testing::Values(
        PressCase{"TapInside",
                  0,
                  {{TouchPhase::Began, kCentre, kPressed}, {TouchPhase::Ended, kCentre, 1}},
                  1},
        PressCase{
            "EdgeOfTheBoxCountsAsInside",
            0,
            {{TouchPhase::Began, kEdgeOfResting, kPressed}, {TouchPhase::Ended, {145, 145}, 1}},
            1},
        PressCase{"MovingOutsideRestsAndMovingBackDoesNotShrinkAgain",
                  0,
                  {{TouchPhase::Began, kCentre, kPressed},
                   {TouchPhase::Moved, {120, 120}, kPressed},
                   {TouchPhase::Moved, kFarAway, 1},
                   {TouchPhase::Moved, kCentre, 1},
                   {TouchPhase::Ended, kCentre, 1}},
                  1},
        PressCase{"EndingOutsideDoesNothing",
                  0,
                  {{TouchPhase::Began, kCentre, kPressed},
                   {TouchPhase::Moved, kFarAway, 1},
                   {TouchPhase::Ended, kFarAway, 1}},
                  0},
        // Without a move the button is still shrunk when the finger lifts: only the shrunken box
        // counts, as it stands before the handler restores the scale.
        PressCase{"EndingInsideTheRestingBoxButOutsideTheShrunkOneDoesNothing",
                  0,
                  {{TouchPhase::Began, kCentre, kPressed},
                   {TouchPhase::Ended, kOutsidePressedInsideResting, 1}},
                  0},
        PressCase{"EndingInsideTheShrunkBoxActs",
                  0,
                  {{TouchPhase::Began, kCentre, kPressed}, {TouchPhase::Ended, kInsidePressed, 1}},
                  1},
        // A move to that point is outside the shrunk box too, so the button rests; the end at
        // the same point is then inside the resting box and acts.
        PressCase{"MoveJudgedOnTheShrunkBoxThenEndOnTheRestingOne",
                  0,
                  {{TouchPhase::Began, kCentre, kPressed},
                   {TouchPhase::Moved, kOutsidePressedInsideResting, 1},
                   {TouchPhase::Ended, kOutsidePressedInsideResting, 1}},
                  1},
        PressCase{"CancelRestoresAndReleases",
                  0,
                  {{TouchPhase::Began, kCentre, kPressed}, {TouchPhase::Cancelled, kCentre, 1}},
                  0},
        PressCase{"CustomRestingScale",
                  0.8,
                  {{TouchPhase::Began, kCentre, kPressed},
                   {TouchPhase::Moved, kFarAway, 0.8},
                   {TouchPhase::Moved, kCentre, 0.8},
                   {TouchPhase::Ended, {120, 100}, 0.8}},
                  1},
        PressCase{"CustomRestingScaleAfterCancel",
                  0.8,
                  {{TouchPhase::Began, kCentre, kPressed}, {TouchPhase::Cancelled, kCentre, 0.8}},
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

// While the finger is down every event goes to the button, wherever the finger is: an object
// under the finger and the whole-screen listener hear nothing of this touch.
TEST_F(PressButtonTest, KeepsFocusWhereverTheFingerGoes) {
    attach(0);
    auto other = platform::newRect(rt.runtime.sceneLayer(), 300, 300, 100, 100);
    std::vector<TouchPhase> otherHeard;
    other->setTouchHandler([&](const TouchEvent& e) {
        otherHeard.push_back(e.phase);
        return true;
    });
    int screenHeard = 0;
    rt.runtime.input().addScreenListener([&](const TouchEvent&) {
        ++screenHeard;
        return true;
    });

    rt.runtime.touch(TouchPhase::Began, kCentre);
    rt.runtime.touch(TouchPhase::Moved, {300, 300});
    rt.runtime.touch(TouchPhase::Moved, {600, 20});
    rt.runtime.touch(TouchPhase::Ended, {300, 300});

    EXPECT_TRUE(otherHeard.empty());
    EXPECT_EQ(screenHeard, 0);
    EXPECT_EQ(presses, 0);
    EXPECT_DOUBLE_EQ(button->xScale, 1);
    EXPECT_FALSE(rt.runtime.input().hasFocus());

    // The next touch is a new one: it goes where the finger is.
    rt.tap(300, 300);
    EXPECT_EQ(otherHeard, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));
}

// A disabled button consumes nothing: the touch reaches the object below it, and, with nothing
// below, the whole-screen listener.
TEST_F(PressButtonTest, DisabledButtonLetsTouchesThrough) {
    bool enabled = false;
    PressButton behaviour;
    behaviour.pressedScale = kPressed;
    behaviour.enabled = [&] { return enabled; };
    behaviour.onPress = [this](platform::DisplayObject&) { ++presses; };

    // Below the button, inserted first: a rect that covers its left half only.
    auto below = platform::newRect(rt.runtime.sceneLayer(), 75, 100, 50, 100);
    rt.runtime.sceneLayer().insert(button);  // back on top
    attachPressButton(rt.runtime.input(), *button, behaviour);
    std::vector<TouchPhase> belowHeard;
    below->setTouchHandler([&](const TouchEvent& e) {
        belowHeard.push_back(e.phase);
        return true;
    });
    std::vector<TouchPhase> screenHeard;
    rt.runtime.input().addScreenListener([&](const TouchEvent& e) {
        screenHeard.push_back(e.phase);
        return true;
    });

    rt.tap(70, 100);   // over the rect
    rt.tap(130, 100);  // over the button alone
    EXPECT_EQ(belowHeard, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));
    EXPECT_EQ(screenHeard, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));
    EXPECT_EQ(presses, 0);
    EXPECT_DOUBLE_EQ(button->xScale, 1);

    enabled = true;
    rt.tap(70, 100);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(belowHeard.size(), 2u);
}

// A dialog that opens while a button is held takes the rest of the touch; the button must not be
// left shrunk, nor act when the finger lifts.
TEST_F(PressButtonTest, DialogOpeningMidTouchCancelsTheHeldButton) {
    attach(0);
    rt.runtime.touch(TouchPhase::Began, kCentre);
    ASSERT_DOUBLE_EQ(button->xScale, kPressed);
    rt.runtime.alerts().show("", "Later", {"OK"}, {});
    rt.runtime.touch(TouchPhase::Ended, kCentre);
    EXPECT_DOUBLE_EQ(button->xScale, 1);
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(rt.runtime.input().hasFocus());
}

}  // namespace
}  // namespace tessary
