// Hit testing and touch dispatch: which object hears a touch, in which order, and what an open
// dialog does to touches.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fakes.h"

namespace tessary {
namespace {

using platform::Group;
using platform::Point;
using platform::RectShape;
using platform::TouchEvent;
using platform::TouchPhase;

// A 100 x 100 rect centred on (100, 100), inside a group under the scene layer; each case bends
// one thing and asks whether a touch at a point reaches the rect.
struct HitCase {
    const char* name;
    std::function<void(Group& group, RectShape& rect)> setup;
    // In screen coordinates, after the transforms of the group and the rect, and not in the rect's
    // own frame.
    Point point;
    bool hit;
};

std::ostream& operator<<(std::ostream& out, const HitCase& c) {
    return out << c.name;
}

class HitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitTest, DecidesWhoTakesTheTouch) {
    const HitCase& c = GetParam();
    testing::TestRuntime rt;
    auto group = platform::newGroup(rt.runtime.sceneLayer());
    auto rect = platform::newRect(*group, 100, 100, 100, 100);
    c.setup(*group, *rect);
    int heard = 0;
    // Returning true consumes the touch. The counter is raised for each phase, so a complete tap
    // on the rect counts as two.
    rect->setTouchHandler([&](const TouchEvent&) {
        ++heard;
        return true;
    });
    // Asks about this one object directly, while the tap below goes through the whole dispatch.
    // Both have to agree, or an object could be hit by one route and missed by the other.
    EXPECT_EQ(platform::hitTest(*rect, c.point), c.hit);
    rt.tap(c.point.x, c.point.y);
    // A tap is a press and a release, so a hit is heard twice. A miss must not deliver either of
    // them.
    EXPECT_EQ(heard, c.hit ? 2 : 0);
}

const auto kNothing = [](Group&, RectShape&) {};

INSTANTIATE_TEST_SUITE_P(
    Objects, HitTest,
    ::testing::Values(
        HitCase{"Inside", kNothing, {100, 100}, true},
        HitCase{"OnTheEdge", kNothing, {150, 50}, true},
        HitCase{"JustOutside", kNothing, {150.01, 100}, false},
        HitCase{"Hidden", [](Group&, RectShape& r) { r.visible = false; }, {100, 100}, false},
        HitCase{"HiddenParent", [](Group& g, RectShape&) { g.visible = false; }, {100, 100}, false},
        HitCase{"FullyTransparent", [](Group&, RectShape& r) { r.alpha = 0; }, {100, 100}, false},
        HitCase{
            "FullyTransparentParent", [](Group& g, RectShape&) { g.alpha = 0; }, {100, 100}, false},
        HitCase{
            "NearlyTransparent", [](Group&, RectShape& r) { r.alpha = 0.01; }, {100, 100}, true},
        HitCase{"TransparentButHitTestable",
                [](Group&, RectShape& r) {
                    // Full transparency normally takes an object out of hit testing; this flag
                    // keeps it in. That allows touch areas which are not seen.
                    r.alpha = 0;
                    r.hitTestable = true;
                },
                {100, 100},
                true},
        HitCase{"ScaledParentMovesTheBox",
                [](Group& g, RectShape&) { g.xScale = g.yScale = 2; },
                {290, 290},
                true},
        // Rotated by 45 degrees the square's on-screen box is about 141 wide.
        HitCase{"RotatedBoxIsAxisAligned",
                [](Group&, RectShape& r) { r.rotation = 45; },
                {165, 100},
                true},
        HitCase{"InsideTheClip",
                [](Group& g, RectShape&) {
                    g.clip = platform::Bounds{0, 0, 120, 400};
                },
                {110, 100},
                true},
        HitCase{"OutsideTheClip",
                [](Group& g, RectShape&) {
                    // The point at x = 130 is inside the rect, which reaches to 150, but beyond
                    // the clip's right edge at 120. The case before has the same clip with a touch
                    // at 110, inside both.
                    g.clip = platform::Bounds{0, 0, 120, 400};
                },
                {130, 100},
                false},
        HitCase{"OutsideAGrandparentsClip",
                [](Group& g, RectShape&) {
                    // Puts a new group between the clipped one and the rect, which is still the
                    // first child because the new group was added after it. The clip then sits two
                    // levels above the rect and must still count.
                    auto inner = platform::newGroup(g);
                    inner->insert(g.children().front());
                    g.clip = platform::Bounds{0, 0, 120, 400};
                },
                {130, 100},
                false}),
    [](const auto& info) { return std::string(info.param.name); });

// Records which objects heard which phases, in order.
struct Recorder {
    std::vector<std::string> heard;
    platform::TouchHandler handler(const std::string& who, bool consume) {
        // The name and the answer are copied into the handler, but the recorder is held by
        // pointer, so it must stay in place for as long as touches are sent.
        return [this, who, consume](const TouchEvent& e) {
            heard.push_back(who + ":" + platform::touchPhaseName(e.phase));
            return consume;
        };
    }
};

TEST(TouchDispatch, TopmostFirstAndUnconsumedGoesBelowThenToTheScreen) {
    struct Case {
        bool topConsumes;
        bool bottomConsumes;
        // Press and release take the same path: an object that let the press through lets the
        // release through as well, and the next one below hears both.
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {true, true, {"top:began", "top:ended"}},
        {false, true, {"top:began", "bottom:began", "top:ended", "bottom:ended"}},
        {false,
         false,
         {"top:began", "bottom:began", "screen:began", "top:ended", "bottom:ended",
          "screen:ended"}},
    };
    for (const Case& c : cases) {
        testing::TestRuntime rt;
        Recorder rec;
        // The bottom rect lies in an earlier group, the top one in a later group: the later
        // sibling is drawn above, whatever the depth.
        auto back = platform::newGroup(rt.runtime.sceneLayer());
        auto front = platform::newGroup(rt.runtime.sceneLayer());
        // The bottom rect is one group deeper than the top one, so an order by depth would give a
        // different result from the order of siblings. The unnamed group is kept alive by its
        // parent.
        auto bottom = platform::newRect(*platform::newGroup(*back), 100, 100, 100, 100);
        // Spans 70 to 170 both ways and the bottom rect 50 to 150, so the tap at (110, 110) lies
        // inside both.
        auto top = platform::newRect(*front, 120, 120, 100, 100);
        bottom->setTouchHandler(rec.handler("bottom", c.bottomConsumes));
        top->setTouchHandler(rec.handler("top", c.topConsumes));
        // Screen listeners come after all objects, so this one is reached only when both rects
        // decline.
        rt.runtime.input().addScreenListener(rec.handler("screen", true));
        rt.tap(110, 110);
        EXPECT_EQ(rec.heard, c.expected)
            << "top consumes " << c.topConsumes << ", bottom consumes " << c.bottomConsumes;
    }
}

TEST(TouchDispatch, EventCarriesTheStartPointAndTheTarget) {
    testing::TestRuntime rt;
    auto rect = platform::newRect(rt.runtime.sceneLayer(), 100, 100, 100, 100);
    std::vector<TouchEvent> events;
    rect->setTouchHandler([&](const TouchEvent& e) {
        // Stores a copy, since the reference is to an event that need not outlive the call.
        events.push_back(e);
        return true;
    });
    rt.runtime.touch(TouchPhase::Began, {90, 95});
    rt.runtime.touch(TouchPhase::Moved, {110, 120});
    rt.runtime.touch(TouchPhase::Ended, {120, 130});
    // Stops the test on a wrong count, because the third event is read by index below.
    ASSERT_EQ(events.size(), 3u);
    for (const TouchEvent& e : events) {
        EXPECT_EQ(e.target, rect.get());
        // The start stays at the point of the press while the current point moves on, so a handler
        // can work out the distance of a drag from a single event.
        EXPECT_DOUBLE_EQ(e.start.x, 90);
        EXPECT_DOUBLE_EQ(e.start.y, 95);
    }
    EXPECT_DOUBLE_EQ(events[2].point.x, 120);
    EXPECT_DOUBLE_EQ(events[2].point.y, 130);
    // Moves without a finger down mean nothing.
    rt.runtime.touch(TouchPhase::Moved, {100, 100});
    EXPECT_EQ(events.size(), 3u);
}

// A clipped group (the scroll list) takes touches only inside its clip, also with a handler of
// its own: its hidden rows must not catch touches meant for what lies around it.
TEST(TouchDispatch, ClippedGroupWithItsOwnHandlerTakesTouchesOnlyInsideTheClip) {
    testing::TestRuntime rt;
    Recorder rec;
    auto below = platform::newRect(rt.runtime.sceneLayer(), 100, 300, 200, 100);
    below->setTouchHandler(rec.handler("below", true));
    auto list = platform::newGroup(rt.runtime.sceneLayer());
    // The clip ends at y = 200, while the two rows together reach down to 400. Without it, the
    // group's box would also cover the rect below, which spans 250 to 350.
    list->clip = platform::Bounds{0, 0, 200, 200};
    platform::newRect(*list, 100, 100, 200, 200);
    platform::newRect(*list, 100, 300, 200, 200);  // a row scrolled out of the window
    // The handler is on the group and not on its rows, so it is the group's own hit test that has
    // to respect the clip.
    list->setTouchHandler(rec.handler("list", true));

    rt.tap(100, 100);
    // Inside the hidden row and above the other rect in drawing order, but outside the clip, so
    // the touch has to pass on to what lies below.
    rt.tap(100, 300);
    EXPECT_EQ(rec.heard,
              (std::vector<std::string>{"list:began", "list:ended", "below:began", "below:ended"}));
}

TEST(TouchDispatch, RemovedListenerHearsNothing) {
    testing::TestRuntime rt;
    Recorder rec;
    // The returned value identifies the registration and is what removal needs later. This
    // listener does not consume, so it would not by itself keep touches from the second.
    auto first = rt.runtime.input().addScreenListener(rec.handler("first", false));
    rt.runtime.input().addScreenListener(rec.handler("second", true));
    rt.runtime.input().removeScreenListener(first);
    rt.tap(10, 10);
    EXPECT_EQ(rec.heard, (std::vector<std::string>{"second:began", "second:ended"}));
}

// An open dialog takes every touch; its buttons answer with their 1-based index; dialogs queue.
TEST(TouchDispatch, AlertsInterceptTouchesWhileOpen) {
    testing::TestRuntime rt;
    Recorder rec;
    // Covers the whole 320 x 480 screen, so a touch that slips past the dialog at any point is
    // recorded.
    auto everywhere = platform::newRect(rt.runtime.sceneLayer(), 160, 240, 320, 480);
    everywhere->setTouchHandler(rec.handler("scene", true));
    std::vector<int> answers;
    // The first call opens its dialog at once and the second one waits. Both callbacks write to
    // the same list, so it shows the answers in the order they were given.
    rt.runtime.alerts().show("First", "One", {"No", "Yes"}, [&](int b) { answers.push_back(b); });
    rt.runtime.alerts().show("Second", "Two", {"OK"}, [&](int b) { answers.push_back(b); });

    // Finds a button by its name in the overlay layer and gives the middle of its box on screen.
    // It must be called while the dialog is open, but the point it returns stays usable
    // afterwards.
    const auto centreOf = [&](const std::string& name) {
        const platform::DisplayObject* found = nullptr;
        platform::forEachTopmostFirst(rt.runtime.overlayLayer(), [&](platform::DisplayObject& o) {
            if (o.name != name) return true;
            found = &o;
            // Ends the walk at the first match, which is the topmost object of that name.
            return false;
        });
        EXPECT_NE(found, nullptr) << name;
        // A lambda that returns a value cannot use a fatal assertion, so the null case is recorded
        // above and left here by hand before the pointer is used.
        if (found == nullptr) return Point{};
        const platform::Bounds b = found->contentBounds();
        return Point{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    };

    rt.tap(5, 5);  // outside the panel: swallowed, answers nothing
    EXPECT_TRUE(rec.heard.empty());
    EXPECT_TRUE(answers.empty());

    // A press on one button released on the other answers nothing.
    const Point no = centreOf("alert-button:1");
    const Point yes = centreOf("alert-button:2");
    // A button answers only when press and release both fall on it, which lets the player slide
    // off to change their mind.
    rt.runtime.touch(TouchPhase::Began, no);
    rt.runtime.touch(TouchPhase::Ended, yes);
    EXPECT_TRUE(answers.empty());

    rt.tap(yes.x, yes.y);
    EXPECT_EQ(answers, (std::vector<int>{2}));
    // Stops the test if nothing is open, since reading the front of an empty queue is undefined.
    // The front entry is the dialog now on screen, so the answer to the first has brought up the
    // second.
    ASSERT_TRUE(rt.runtime.alerts().isOpen());
    EXPECT_EQ(rt.runtime.alerts().queue().front().title, "Second");

    rt.tap(5, 5);
    EXPECT_TRUE(rec.heard.empty());
    // Closes the dialog as if it were dismissed: its callback gets 0, which cannot be mistaken for
    // a button because those count from 1.
    EXPECT_TRUE(rt.runtime.alerts().closeWithoutButton());
    EXPECT_EQ(answers, (std::vector<int>{2, 0}));
    EXPECT_FALSE(rt.runtime.alerts().isOpen());
    EXPECT_TRUE(rt.runtime.overlayLayer().children().empty());

    // The same point that was swallowed twice now reaches the scene, so closing the last dialog
    // has given touches back.
    rt.tap(5, 5);
    EXPECT_EQ(rec.heard, (std::vector<std::string>{"scene:began", "scene:ended"}));

    const std::string& trace = rt.runtime.trace().recent();
    // The text is matched as one piece, so the order of the fields and the lack of spaces are part
    // of what is checked. Dismissal leaves an answer entry too, with button 0.
    EXPECT_NE(trace.find(R"("ev":"alert","title":"First","message":"One","buttons":["No","Yes"])"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find(R"("ev":"alert-answer","button":2)"), std::string::npos) << trace;
    EXPECT_NE(trace.find(R"("ev":"alert-answer","button":0)"), std::string::npos) << trace;
}

}  // namespace
}  // namespace tessary
