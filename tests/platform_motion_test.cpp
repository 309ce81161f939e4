// Motion: easing curves, tweens (timing, delay, completion), one-shot timers and their order,
// per-frame callbacks, and what happens to work whose object is gone.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/motion.h"

namespace tessary {
namespace {

using platform::Easing;
using platform::Motion;
using platform::RectShape;
using platform::TweenSpec;

// Makes the plain object the tests animate. Each test pairs it with its own Motion, whose clock
// starts at 0 and moves when the test calls advanceTo. The tests rely on the defaults: position 0,
// scale 1 and alpha 1. The shared_ptr returned is the sole owner, so resetting it destroys the
// object.
std::shared_ptr<RectShape> newObject() {
    return std::make_shared<RectShape>(10, 10);
}

// Each curve from 10 by 100 over 400 ms, at the start, a quarter, the middle, three quarters and
// the end. The values are those of the published Penner equations, worked out by hand.
struct CurveCase {
    // Printed by the operator below to identify the case.
    const char* name;
    Easing easing;
    // These three are positions, with the starting 10 included, and not shares of the change. A
    // tween that starts at 20 therefore has to add 10 to them.
    double atQuarter;
    double atMiddle;
    double atThreeQuarters;
};

// GoogleTest finds this operator through the namespace of CurveCase and uses it to show the
// parameter. Without it the parameter would be printed as raw bytes.
std::ostream& operator<<(std::ostream& out, const CurveCase& c) {
    return out << c.name;
}

class MotionEasing : public ::testing::TestWithParam<CurveCase> {};

TEST_P(MotionEasing, HitsItsPublishedValues) {
    const CurveCase& c = GetParam();
    // The arguments are elapsed time, start, change and duration. The ends are held to a tighter
    // comparison because the plain exponential formula misses them: InExpo at 0 would give 10 +
    // 100 * 2^-10, about 10.098.
    EXPECT_DOUBLE_EQ(platform::ease(c.easing, 0, 10, 100, 400), 10);
    // The expected values are rounded to twelve decimals at most, so the points inside the curve
    // need a tolerance.
    EXPECT_NEAR(platform::ease(c.easing, 100, 10, 100, 400), c.atQuarter, 1e-9);
    EXPECT_NEAR(platform::ease(c.easing, 200, 10, 100, 400), c.atMiddle, 1e-9);
    EXPECT_NEAR(platform::ease(c.easing, 300, 10, 100, 400), c.atThreeQuarters, 1e-9);
    EXPECT_DOUBLE_EQ(platform::ease(c.easing, 400, 10, 100, 400), 110);
}

TEST_P(MotionEasing, RisesSteadilyWithoutOvershoot) {
    const CurveCase& c = GetParam();
    // Starting from 10 also catches a curve that first dips below its start.
    double previous = 10;
    for (int t = 0; t <= 400; ++t) {
        const double v = platform::ease(c.easing, t, 10, 100, 400);
        // The small slack absorbs rounding between neighbouring values, which lie very close
        // together on the flat parts of a curve.
        ASSERT_GE(v, previous - 1e-9) << "t=" << t;
        ASSERT_LE(v, 110 + 1e-9) << "t=" << t;
        previous = v;
    }
}

TEST_P(MotionEasing, FallsAsWellAsRises) {
    // A negative change runs the same curve downwards: from 110 by -100 mirrors 10 by 100.
    const CurveCase& c = GetParam();
    // If the rising curve is at 10 + s, the falling one is at 110 - s, so the two add up to 120.
    // OutQuad has 85 in the middle, which makes 35 here.
    EXPECT_NEAR(platform::ease(c.easing, 200, 110, -100, 400), 120 - c.atMiddle, 1e-9);
    EXPECT_DOUBLE_EQ(platform::ease(c.easing, 400, 110, -100, 400), 10);
}

// The quadratic and cubic values follow from the share of time left. At a quarter, OutQuad has
// covered 1 - 0.75^2 = 0.4375 of the change, giving 53.75, and OutCubic 1 - 0.75^3 = 0.578125,
// giving 67.8125. The InOut curves run each half at double speed over half the change: InOutQuad
// covers 2 * 0.25^2 = 0.125, giving 22.5.
INSTANTIATE_TEST_SUITE_P(
    Penner, MotionEasing,
    ::testing::Values(CurveCase{"Linear", Easing::Linear, 35, 60, 85},
                      // 100 * 2^(10 (t/d - 1)): 2^-7.5, 2^-5, 2^-2.5 of the change.
                      CurveCase{"InExpo", Easing::InExpo, 10.552427172802, 13.125, 27.677669529664},
                      // 100 * (1 - 2^(-10 t/d)).
                      CurveCase{"OutExpo", Easing::OutExpo, 92.322330470336, 106.875,
                                109.447572827198},
                      CurveCase{"InOutExpo", Easing::InOutExpo, 11.5625, 60, 108.4375},
                      CurveCase{"OutQuad", Easing::OutQuad, 53.75, 85, 103.75},
                      CurveCase{"OutCubic", Easing::OutCubic, 67.8125, 97.5, 108.4375},
                      CurveCase{"InOutQuad", Easing::InOutQuad, 22.5, 60, 97.5}));

// With no duration the elapsed share would be 0 / 0, so this case needs its own answer: start plus
// change, whatever the curve.
TEST(MotionEasingEdge, ZeroDurationIsAlreadyAtTheEnd) {
    EXPECT_DOUBLE_EQ(platform::ease(Easing::InExpo, 0, 10, 100, 0), 110);
    EXPECT_DOUBLE_EQ(platform::ease(Easing::Linear, 0, 10, 100, 0), 110);
}

// A tween through the motion clock follows its curve: from x = 20 to x = 120 over 400 ms.
class MotionTweenTiming : public ::testing::TestWithParam<CurveCase> {};

TEST_P(MotionTweenTiming, FollowsTheCurveAndEndsExactly) {
    const CurveCase& c = GetParam();
    Motion motion;
    auto object = newObject();
    object->x = 20;
    TweenSpec spec;
    // The spec holds the target and not the change: from 20 to 120 is a change of 100, the same as
    // in CurveCase.
    spec.x = 120;
    spec.time = 400;
    spec.easing = c.easing;
    motion.tween(object, spec);

    // A step at the starting time must leave the object where it is.
    motion.advanceTo(0);
    EXPECT_DOUBLE_EQ(object->x, 20);
    motion.advanceTo(100);
    EXPECT_NEAR(object->x, c.atQuarter + 10, 1e-9);
    motion.advanceTo(200);
    EXPECT_NEAR(object->x, c.atMiddle + 10, 1e-9);
    // One millisecond early no curve may have landed yet. OutCubic comes closest: it is still 100
    // * (1/400)^3, about 0.0000016, short, which a double can tell from 120.
    motion.advanceTo(399);
    EXPECT_LT(object->x, 120);
    motion.advanceTo(400);
    EXPECT_EQ(object->x, 120);  // exactly, not by rounding of the curve
    // A finished tween is dropped in the step that lands it, so later steps have nothing left to
    // apply.
    EXPECT_FALSE(motion.animating());
    motion.advanceTo(1000);
    EXPECT_EQ(object->x, 120);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, MotionTweenTiming,
    ::testing::Values(CurveCase{"Linear", Easing::Linear, 35, 60, 85},
                      CurveCase{"InExpo", Easing::InExpo, 10.552427172802, 13.125, 27.677669529664},
                      CurveCase{"OutQuad", Easing::OutQuad, 53.75, 85, 103.75},
                      CurveCase{"OutCubic", Easing::OutCubic, 67.8125, 97.5, 108.4375}));

TEST(MotionTween, AnimatesOnlyTheFieldsItNames) {
    Motion motion;
    auto object = newObject();
    object->x = 5;
    object->y = 6;
    object->rotation = 7;
    TweenSpec spec;
    // No starting values are given: the tween reads them from the object, here the defaults of 1.
    spec.xScale = 3;
    spec.yScale = 0.5;
    spec.alpha = 0;
    spec.time = 100;
    motion.tween(object, spec);
    motion.advanceTo(50);
    // Halfway from 1 to 3 is 2, from 1 to 0.5 is 0.75 and from 1 to 0 is 0.5. This also shows that
    // a spec without an easing runs linearly.
    EXPECT_DOUBLE_EQ(object->xScale, 2);
    EXPECT_DOUBLE_EQ(object->yScale, 0.75);
    EXPECT_DOUBLE_EQ(object->alpha, 0.5);
    motion.advanceTo(100);
    EXPECT_EQ(object->xScale, 3);
    EXPECT_EQ(object->yScale, 0.5);
    EXPECT_EQ(object->alpha, 0);
    // Fields the spec leaves unset must keep their values, so that separate tweens can drive
    // separate fields of one object.
    EXPECT_EQ(object->x, 5);
    EXPECT_EQ(object->y, 6);
    EXPECT_EQ(object->rotation, 7);
}

TEST(MotionTween, StartsAfterItsDelayFromTheValuesItFindsThen) {
    Motion motion;
    auto object = newObject();
    object->rotation = 0;
    TweenSpec spec;
    spec.rotation = 250;
    spec.time = 200;
    spec.delay = 100;
    motion.tween(object, spec);

    motion.advanceTo(50);
    EXPECT_EQ(object->rotation, 0);
    object->rotation = 50;  // changed while the tween waits: the tween starts from here
    motion.advanceTo(100);
    EXPECT_DOUBLE_EQ(object->rotation, 50);
    motion.advanceTo(200);
    // Half of the 200 ms have passed since the start at 100, so the value is 50 + 200 * 0.5 = 150.
    // Had the start value been read when the tween was created, it would be 125.
    EXPECT_DOUBLE_EQ(object->rotation, 150);
    motion.advanceTo(300);
    EXPECT_EQ(object->rotation, 250);
}

TEST(MotionTween, DelayedTweenSkippedOverInOneStepStillLandsAndCompletes) {
    Motion motion;
    auto object = newObject();
    int completed = 0;
    TweenSpec spec;
    spec.y = 40;
    spec.time = 100;
    spec.delay = 100;
    spec.onComplete = [&] { ++completed; };
    motion.tween(object, spec);
    // The step jumps from 0 past both the start at 100 and the end at 200, so one call has to
    // start the tween, land it and report completion.
    motion.advanceTo(5000);
    EXPECT_EQ(object->y, 40);
    EXPECT_EQ(completed, 1);
}

TEST(MotionTween, CompletionFiresOnceAtTheEnd) {
    Motion motion;
    auto object = newObject();
    std::vector<double> firedAt;
    TweenSpec spec;
    spec.x = 10;
    spec.time = 100;
    spec.onComplete = [&] { firedAt.push_back(motion.now()); };
    motion.tween(object, spec);
    // Frames at 60 per second: frame 5 is at about 83.3 ms and frame 6 at exactly 100. The run
    // goes on to 300 ms to show that completion does not fire again.
    for (int frame = 0; frame <= 18; ++frame) {
        const double t = frame * 1000.0 / 60.0;
        motion.advanceTo(t);
        if (t < 100) {
            EXPECT_TRUE(firedAt.empty()) << "t=" << t;
        }
    }
    ASSERT_EQ(firedAt.size(), 1U);
    EXPECT_DOUBLE_EQ(firedAt[0], 100);  // the frame that reaches the end
}

TEST(MotionTween, CompletionSeesTheEndValueAndCanChainAnotherTween) {
    Motion motion;
    auto object = newObject();
    std::vector<double> seen;
    // The second spec is built first because the first one's callback captures it by reference, so
    // it must exist until that callback has run.
    TweenSpec second;
    second.x = 0;
    second.time = 100;
    second.onComplete = [&] { seen.push_back(object->x); };
    TweenSpec first;
    first.x = 100;
    first.time = 100;
    first.onComplete = [&] {
        seen.push_back(object->x);
        // This adds a tween while the motion is stepping its tweens. It begins at 100, from the x
        // of 100 just reached, so x is 50 at 150 and 0 at 200.
        motion.tween(object, second);
    };
    motion.tween(object, first);
    motion.advanceTo(100);
    motion.advanceTo(150);
    EXPECT_DOUBLE_EQ(object->x, 50);
    motion.advanceTo(200);
    EXPECT_EQ(seen, (std::vector<double>{100, 0}));
}

TEST(MotionTween, ZeroTimeJumpsToTheEndOnTheNextStep) {
    Motion motion;
    auto object = newObject();
    int completed = 0;
    TweenSpec spec;
    spec.alpha = 0.25;
    spec.time = 0;
    spec.onComplete = [&] { ++completed; };
    motion.tween(object, spec);
    // The clock already stands at 0, yet advancing to the same time still counts as a step and
    // lands the tween.
    motion.advanceTo(0);
    EXPECT_EQ(object->alpha, 0.25);
    EXPECT_EQ(completed, 1);
}

TEST(MotionTween, CancelStopsWhereItStandsWithoutCompletion) {
    Motion motion;
    auto object = newObject();
    int completed = 0;
    TweenSpec spec;
    spec.x = 100;
    spec.time = 100;
    spec.onComplete = [&] { ++completed; };
    const Motion::Id id = motion.tween(object, spec);
    motion.advanceTo(25);
    motion.cancel(id);
    motion.cancel(id);      // twice is harmless
    motion.cancel(987654);  // so is an id never handed out
    motion.advanceTo(500);
    // A quarter of the way from 0 to 100: the cancelled tween neither snaps to its end nor goes
    // back to its start.
    EXPECT_DOUBLE_EQ(object->x, 25);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(motion.animating());
}

TEST(MotionTween, CancelTweensOfStopsThatObjectOnly) {
    Motion motion;
    auto a = newObject();
    auto b = newObject();
    TweenSpec spec;
    spec.x = 100;
    spec.time = 100;
    motion.tween(a, spec);
    motion.tween(b, spec);
    // The spec is changed and reused after two tweens were made from it. Those keep their old
    // settings: b still reaches 100 at 100 ms, which a delay of 50 would prevent.
    spec.delay = 50;
    spec.y = 100;
    motion.tween(a, spec);  // a delayed one too
    motion.advanceTo(50);
    // At 50 ms the first tween of a has brought x to 50, and the delayed one has only reached its
    // starting moment, so y is still 0. One call must stop both.
    motion.cancelTweensOf(*a);
    motion.advanceTo(100);
    EXPECT_DOUBLE_EQ(a->x, 50);
    EXPECT_EQ(a->y, 0);
    EXPECT_EQ(b->x, 100);
}

// Work on an object that has been destroyed does nothing, whenever the object went away.
TEST(MotionWeakHandles, TweenDoesNotKeepItsObjectAlive) {
    Motion motion;
    auto object = newObject();
    std::weak_ptr<RectShape> watch = object;
    TweenSpec spec;
    spec.x = 100;
    spec.time = 100;
    motion.tween(object, spec);
    // This drops the last owner the test holds. If the motion kept a shared_ptr of its own, the
    // object would live on and the watch would not expire.
    object.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(MotionWeakHandles, TweenOfADestroyedObjectIsDroppedWithoutCompletion) {
    struct Case {
        const char* name;
        double delay;
        // When the object is destroyed, in ms; 0 means before the motion has made any step.
        double destroyAt;
    };
    for (const Case& c : {Case{"running", 0, 50}, Case{"waiting for its delay", 200, 50},
                          Case{"before its first step", 0, 0}}) {
        SCOPED_TRACE(c.name);
        Motion motion;
        auto object = newObject();
        int completed = 0;
        TweenSpec spec;
        spec.x = 100;
        spec.time = 100;
        spec.delay = c.delay;
        spec.onComplete = [&] { ++completed; };
        motion.tween(object, spec);
        // The last case skips this step, so its tween has never read a starting value when the
        // object goes.
        if (c.destroyAt > 0) motion.advanceTo(c.destroyAt);
        object.reset();
        // One step after the loss is enough to drop the tween, even one whose delay would have run
        // until 200.
        motion.advanceTo(c.destroyAt + 1);
        EXPECT_FALSE(motion.animating());
        // Goes past the latest possible end, 200 + 100 = 300, to show that completion stays
        // silent.
        motion.advanceTo(1000);
        EXPECT_EQ(completed, 0);
    }
}

TEST(MotionWeakHandles, TweenOfANullObjectDoesNothing) {
    Motion motion;
    int completed = 0;
    TweenSpec spec;
    spec.x = 1;
    spec.onComplete = [&] { ++completed; };
    const Motion::Id id = motion.tween(nullptr, spec);
    // The caller still gets a nonzero id and may pass it to cancel as usual, although nothing is
    // being animated.
    EXPECT_NE(id, 0U);
    EXPECT_FALSE(motion.animating());
    motion.advanceTo(1000);
    EXPECT_EQ(completed, 0);
    motion.cancel(id);
}

TEST(MotionWeakHandles, TimerThatFindsItsObjectGoneStartsNothing) {
    // The usual pattern: a timer holds a weak handle and starts a tween on what it finds.
    Motion motion;
    auto object = newObject();
    std::weak_ptr<RectShape> weak = object;
    bool ran = false;
    // The weak handle is captured by value, so the timer does not keep the object alive. Once the
    // object is gone, lock() returns null and the tween call falls under the null case tested
    // above.
    motion.after(100, [&motion, weak, &ran] {
        ran = true;
        TweenSpec spec;
        spec.x = 5;
        motion.tween(weak.lock(), spec);
    });
    object.reset();
    motion.advanceTo(200);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(motion.animating());
}

TEST(MotionWeakHandles, ObjectDestroyedByATimerInTheSameStepIsNotTouched) {
    // The timer fires before the tweens step; the tween must then find its object gone.
    Motion motion;
    auto object = newObject();
    std::weak_ptr<RectShape> watch = object;
    int completed = 0;
    TweenSpec spec;
    spec.x = 100;
    spec.time = 100;
    spec.onComplete = [&] { ++completed; };
    motion.tween(object, spec);
    // The capture is by reference, so the reset acts on the test's own pointer, the last owner.
    motion.after(50, [&] { object.reset(); });
    // One step covers both the timer at 50 and the tween's end at 100, so the loss has to be
    // noticed within the step.
    motion.advanceTo(500);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(motion.animating());
}

TEST(MotionTimers, FireInDueOrderAndInCreationOrderAmongEquals) {
    Motion motion;
    std::vector<std::string> fired;
    std::vector<double> firedAt;
    const auto record = [&](const std::string& name) {
        // The name is copied because the parameter refers to a temporary string that is gone by
        // the time the timer fires. The rest is captured by reference and outlives the timers.
        return [&, name] {
            fired.push_back(name);
            firedAt.push_back(motion.now());
        };
    };
    motion.after(300, record("a"));
    motion.after(100, record("b"));
    motion.after(200, record("c"));
    motion.after(100, record("d"));
    motion.after(100, record("e"));
    // Created last but due first, so creation order decides only between timers with equal due
    // times.
    motion.after(0, record("f"));
    EXPECT_EQ(motion.nextTimerDue(), 0);

    std::vector<double> heard;
    // The optional callback hears the time of every stop the clock makes: one for each timer
    // fired, so 100 comes three times, and then the target of the step, 1000.
    motion.advanceTo(1000, [&](double t) { heard.push_back(t); });
    EXPECT_EQ(fired, (std::vector<std::string>{"f", "b", "d", "e", "c", "a"}));
    // Each callback runs with the clock at its own due time.
    EXPECT_EQ(firedAt, (std::vector<double>{0, 100, 100, 100, 200, 300}));
    EXPECT_EQ(heard, (std::vector<double>{0, 100, 100, 100, 200, 300, 1000}));
    EXPECT_EQ(motion.now(), 1000);
    // With no timer waiting the result is empty, which differs from a timer due at 0.
    EXPECT_FALSE(motion.nextTimerDue().has_value());
}

TEST(MotionTimers, FireOnceAndNotEarly) {
    Motion motion;
    int fired = 0;
    motion.after(100, [&] { ++fired; });
    motion.advanceTo(99.9);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(motion.nextTimerDue(), 100);
    motion.advanceTo(100);
    EXPECT_EQ(fired, 1);
    motion.advanceTo(10000);
    EXPECT_EQ(fired, 1);
}

TEST(MotionTimers, DelayCountsFromTheTimeTheTimerIsStarted) {
    Motion motion;
    motion.advanceTo(1000);
    int fired = 0;
    motion.after(100, [&] { ++fired; });
    // The due time is absolute: the clock's 1000 plus the delay of 100.
    EXPECT_EQ(motion.nextTimerDue(), 1100);
    motion.advanceTo(1099);
    EXPECT_EQ(fired, 0);
    motion.advanceTo(1100);
    EXPECT_EQ(fired, 1);
}

TEST(MotionTimers, TimerStartedByACallbackJoinsTheSameStepInOrder) {
    Motion motion;
    std::vector<std::string> fired;
    motion.after(100, [&] {
        fired.push_back("first");
        // Due at 150, before "third"; and one due now, after the equals already waiting.
        motion.after(50, [&] { fired.push_back("nested+50"); });
        motion.after(0, [&] { fired.push_back("nested+0"); });
    });
    motion.after(100, [&] { fired.push_back("second"); });
    motion.after(200, [&] { fired.push_back("third"); });
    motion.after(300, [&] { fired.push_back("later"); });
    // The nested delays count from 100, the due time of the running timer, which makes them due at
    // 150 and 100. Counted from the target of 250, the first would be due at 300 and miss this
    // step. The timer at 300 stays waiting.
    motion.advanceTo(250);
    EXPECT_EQ(fired,
              (std::vector<std::string>{"first", "second", "nested+0", "nested+50", "third"}));
}

TEST(MotionTimers, CancelledTimerNeverFiresEvenWhenDueInTheSameStep) {
    Motion motion;
    std::vector<std::string> fired;
    // Declared ahead of both timers because the canceller must be created first to fire first,
    // while the victim's id is known only afterwards. The capture by reference lets the callback
    // see the id assigned later.
    Motion::Id victim = 0;
    motion.after(100, [&] {
        fired.push_back("canceller");
        motion.cancel(victim);
    });
    victim = motion.after(100, [&] { fired.push_back("victim"); });
    const Motion::Id early = motion.after(50, [&] { fired.push_back("early"); });
    motion.cancel(early);
    motion.advanceTo(500);
    EXPECT_EQ(fired, (std::vector<std::string>{"canceller"}));
}

TEST(MotionTimers, TweenStartedByATimerStartsAtTheTimersDueTime) {
    Motion motion;
    auto object = newObject();
    // While this callback runs the clock shows 100, not the 150 being advanced to, so the tween
    // starts at 100. Started at 150, it would leave x at 0.
    motion.after(100, [&] {
        TweenSpec spec;
        spec.x = 100;
        spec.time = 100;
        motion.tween(object, spec);
    });
    motion.advanceTo(150);  // one coarse step: the tween has run 50 ms of its 100
    EXPECT_DOUBLE_EQ(object->x, 50);
}

TEST(MotionFrames, RunEveryStepWithTheTimeAfterTweensHaveMoved) {
    Motion motion;
    auto object = newObject();
    TweenSpec spec;
    spec.x = 100;
    spec.time = 100;
    motion.tween(object, spec);
    std::vector<std::pair<double, double>> seen;  // time, x
    const Motion::Id id = motion.everyFrame([&](double now) { seen.emplace_back(now, object->x); });
    EXPECT_TRUE(motion.animating());
    motion.advanceTo(25);
    motion.advanceTo(50);
    motion.cancel(id);
    motion.advanceTo(75);
    // The tween moves x by 1 per ms, so x equals the time if tweens go first; in the other order
    // the first entry would be 25 and 0. Nothing is recorded at 75, after the cancel.
    EXPECT_EQ(seen, (std::vector<std::pair<double, double>>{{25, 25}, {50, 50}}));
}

TEST(MotionFrames, KeepTheMotionAnimatingUntilCancelled) {
    Motion motion;
    // There is no tween or timer here. A frame callback has no end of its own, so it alone keeps
    // the motion animating.
    const Motion::Id id = motion.everyFrame([](double) {});
    motion.advanceTo(1000);
    EXPECT_TRUE(motion.animating());
    motion.cancel(id);
    EXPECT_FALSE(motion.animating());
}

TEST(MotionFrames, CallbacksMayCancelOthersAndAddNewOnesSafely) {
    Motion motion;
    std::vector<std::string> calls;
    Motion::Id second = 0;
    Motion::Id first = 0;
    // Both ids are captured by reference, as they are assigned only after this lambda is made. The
    // lambda goes on using its captures after cancelling itself, so the cancel must not destroy
    // the function while it runs.
    first = motion.everyFrame([&](double) {
        calls.push_back("first");
        motion.cancel(second);  // not called in this step any more
        motion.cancel(first);   // cancelling itself while running is fine
        motion.everyFrame([&](double) { calls.push_back("added"); });  // from the next step
    });
    second = motion.everyFrame([&](double) { calls.push_back("second"); });
    motion.advanceTo(10);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    // By now only the added callback is left, and it runs once: the first was cancelled before it
    // could add another.
    motion.advanceTo(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(MotionClock, NeverRunsBackwards) {
    Motion motion;
    auto object = newObject();
    TweenSpec spec;
    spec.x = 100;
    spec.time = 100;
    motion.tween(object, spec);
    motion.advanceTo(60);
    // A time earlier than the clock's leaves both the clock and the tween where they were: x stays
    // at 60 and does not go back to 30.
    motion.advanceTo(30);
    EXPECT_EQ(motion.now(), 60);
    EXPECT_DOUBLE_EQ(object->x, 60);
}

}  // namespace
}  // namespace tessary
