// The scroll list widget: its limits, dragging with resistance past the ends, the fling's
// momentum and friction, scrolls by call, the hand-over of a touch, hiding what is out of view,
// and its end while it moves.

#include "platform/scrolllist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/fakes.h"

namespace tessary {
namespace {

using platform::ScrollList;
using platform::TouchPhase;

constexpr double kFrameMs = 1000.0 / 60.0;

// Ten rows of 100 units from y 0 to 1000 in a 320 x 480 list whose window leaves out the top 40
// units, with 20 units of space below: it scrolls from 0 to 1000 + 20 - 480 = 540.
class ScrollListTest : public ::testing::Test {
  protected:
    ScrollListTest() {
        platform::ScrollListOptions options;
        options.window = platform::Bounds{0, 40, 320, 480};
        options.friction = 0.93;
        options.bottomSpace = 20;
        list_ = std::make_unique<ScrollList>(rt_.runtime.sceneLayer(), rt_.runtime.motion(),
                                             rt_.runtime.input(), options);
        for (int i = 0; i < 10; ++i) {
            auto row = std::make_shared<platform::RectShape>(280, 100);
            row->x = 160;
            row->y = 50 + 100 * i;
            list_->insert(row);
            rows_.push_back(row);
        }
    }

    void touch(TouchPhase phase, double y) { rt_.runtime.touch(phase, {160, y}); }
    // A finger that moves `by` units (positive: up) over `frames` frames and lets go at once.
    void fling(double from, double by, int frames) {
        touch(TouchPhase::Began, from);
        for (int i = 1; i <= frames; ++i) {
            rt_.wait(kFrameMs);
            touch(TouchPhase::Moved, from - by * i / frames);
        }
        touch(TouchPhase::Ended, from - by);
    }
    void settle() {
        for (int i = 0; i < 600 && list_->moving(); ++i)
            rt_.wait(kFrameMs);
    }

    testing::TestRuntime rt_;
    std::unique_ptr<ScrollList> list_;
    std::vector<std::shared_ptr<platform::RectShape>> rows_;
};

TEST_F(ScrollListTest, ScrollsFromTheTopToTheLowestItemAndTheSpaceBelowIt) {
    EXPECT_DOUBLE_EQ(list_->maxScroll(), 540);
    EXPECT_DOUBLE_EQ(list_->scrollY(), 0);

    testing::TestRuntime other;
    ScrollList shortList(other.runtime.sceneLayer(), other.runtime.motion(), other.runtime.input(),
                         {});
    auto row = std::make_shared<platform::RectShape>(280, 100);
    row->y = 300;
    shortList.insert(row);
    EXPECT_DOUBLE_EQ(shortList.maxScroll(), 0) << "what fits does not scroll";
}

TEST_F(ScrollListTest, TheContentFollowsTheFingerAndRestsWhereItWasLetGoSlowly) {
    touch(TouchPhase::Began, 400);
    touch(TouchPhase::Moved, 330);
    EXPECT_DOUBLE_EQ(list_->scrollY(), 70);
    touch(TouchPhase::Moved, 250);
    EXPECT_DOUBLE_EQ(list_->scrollY(), 150);
    EXPECT_DOUBLE_EQ(rows_[0]->contentBounds().yMin, -150);
    // The finger rests before it lets go: no fling.
    rt_.wait(200);
    touch(TouchPhase::Ended, 250);
    EXPECT_FALSE(list_->moving());
    rt_.wait(500);
    EXPECT_DOUBLE_EQ(list_->scrollY(), 150);
}

TEST_F(ScrollListTest, PastAnEndADragMeetsResistanceAndSpringsBack) {
    struct Case {
        const char* name;
        double start;   // scroll before the drag
        double finger;  // how far the finger moves up
        double pulled;  // the scroll while held
        double rest;    // after the spring-back
    };
    const Case cases[] = {
        {"past the top", 0, -100, -50, 0},
        {"past the bottom", 540, 60, 570, 540},
        {"back from the bottom and beyond the top", 540, -640, -50, 0},
    };
    for (const Case& c : cases) {
        list_->scrollTo(c.start, 0);
        touch(TouchPhase::Began, 300);
        touch(TouchPhase::Moved, 300 - c.finger);
        EXPECT_DOUBLE_EQ(list_->scrollY(), c.pulled) << c.name;
        rt_.wait(200);  // held still, so no fling
        touch(TouchPhase::Ended, 300 - c.finger);
        EXPECT_TRUE(list_->moving()) << c.name;
        rt_.wait(ScrollList::kSpringBackMs + kFrameMs);
        EXPECT_DOUBLE_EQ(list_->scrollY(), c.rest) << c.name;
        EXPECT_FALSE(list_->moving()) << c.name;
    }
}

TEST_F(ScrollListTest, AFlingRunsOnAndSlowsByTheFrictionEveryFrame) {
    fling(400, 50, 3);  // 1 unit a millisecond, upwards
    const double released = list_->scrollY();
    EXPECT_DOUBLE_EQ(released, 50);
    EXPECT_TRUE(list_->moving());

    std::vector<double> steps;
    double last = released;
    for (int i = 0; i < 6; ++i) {
        rt_.wait(kFrameMs);
        steps.push_back(list_->scrollY() - last);
        last = list_->scrollY();
    }
    EXPECT_NEAR(steps[0], kFrameMs, 1e-6) << "the first frame goes on at the release speed";
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_NEAR(steps[i] / steps[i - 1], 0.93, 1e-9) << "frame " << i;

    settle();
    EXPECT_FALSE(list_->moving());
    // It stops below the stop speed: what remains of the geometric series is that small.
    const double travel = list_->scrollY() - released;
    const double whole = kFrameMs / (1 - 0.93);
    EXPECT_LT(travel, whole);
    EXPECT_GT(travel, whole - ScrollList::kStopSpeed * kFrameMs / (1 - 0.93) - 1e-6);
    EXPECT_LT(list_->scrollY(), list_->maxScroll()) << "it stopped by friction, not at the end";
}

TEST_F(ScrollListTest, AFlingStopsAtTheEndItRunsInto) {
    list_->scrollTo(300, 0);
    fling(400, 150, 3);  // 3 units a millisecond towards the bottom, let go at 450
    settle();
    EXPECT_DOUBLE_EQ(list_->scrollY(), 540);

    fling(100, -300, 3);  // and back up, hard
    settle();
    EXPECT_DOUBLE_EQ(list_->scrollY(), 0);
}

TEST_F(ScrollListTest, ScrollsByCallStayWithinTheEndsAndAddUp) {
    list_->scrollTo(10000, 0);
    EXPECT_DOUBLE_EQ(list_->scrollY(), 540);
    list_->scrollTo(-5, 0);
    EXPECT_DOUBLE_EQ(list_->scrollY(), 0);

    // Two quick steps go twice as far: the second starts where the first is heading.
    list_->scrollBy(100, 200);
    rt_.wait(50);
    list_->scrollBy(100, 200);
    rt_.wait(250);
    EXPECT_DOUBLE_EQ(list_->scrollY(), 200);
    EXPECT_FALSE(list_->moving());

    // A scroll replaces a fling.
    fling(400, 100, 3);
    list_->scrollTo(50, 100);
    rt_.wait(150);
    EXPECT_DOUBLE_EQ(list_->scrollY(), 50);
}

TEST_F(ScrollListTest, RevealingARowScrollsAsLittleAsItTakesToShowItWhole) {
    // The window shows the content from 40 + scroll to 480 + scroll.
    struct Case {
        double from;
        int row;  // -1: something that is not in the list
        double to;
        bool revealed;
    };
    const Case cases[] = {
        {0, 9, 520, true},      // below: its bottom comes up to the window's
        {0, 6, 220, true},      // likewise, from part of the way down
        {540, 0, 0, true},      // above: down to the top, which ends the list before 40
        {540, 4, 360, true},    // above, its top at the window's top
        {300, 5, 300, true},    // in view already: nothing moves
        {300, -1, 300, false},  // not one of its rows
    };
    auto stranger = std::make_shared<platform::RectShape>(10, 10);
    for (const Case& c : cases) {
        list_->scrollTo(c.from, 0);
        const platform::DisplayObject& node =
            c.row < 0 ? *stranger : *rows_[static_cast<std::size_t>(c.row)];
        EXPECT_EQ(list_->reveal(node), c.revealed) << "row " << c.row << " from " << c.from;
        EXPECT_DOUBLE_EQ(list_->scrollY(), c.to) << "row " << c.row << " from " << c.from;
        if (c.row >= 0) {
            EXPECT_TRUE(rows_[static_cast<std::size_t>(c.row)]->visible);
        }
    }

    // A part of a row reveals the row; a finger on the list holds it where it is.
    auto group = std::make_shared<platform::Group>();
    group->y = 950;
    auto inside = platform::newRect(*group, 0, 0, 10, 10);
    list_->insert(group);
    list_->scrollTo(0, 0);
    EXPECT_TRUE(list_->reveal(*inside));
    EXPECT_GT(list_->scrollY(), 0);
    touch(TouchPhase::Began, 400);
    touch(TouchPhase::Moved, 380);
    const double held = list_->scrollY();
    EXPECT_TRUE(list_->reveal(*rows_[0]));
    EXPECT_DOUBLE_EQ(list_->scrollY(), held);
}

TEST_F(ScrollListTest, AScrollAskedForWhileAFingerHoldsTheListIsIgnored) {
    touch(TouchPhase::Began, 300);
    touch(TouchPhase::Moved, 250);
    list_->scrollBy(200, 0);
    list_->scrollTo(0, 0);
    EXPECT_DOUBLE_EQ(list_->scrollY(), 50);
    touch(TouchPhase::Moved, 200);
    EXPECT_DOUBLE_EQ(list_->scrollY(), 100);
    touch(TouchPhase::Ended, 200);
}

TEST_F(ScrollListTest, EverythingAtOnceNeverLeavesTheEnds) {
    for (int round = 0; round < 20; ++round) {
        fling(400, round % 2 == 0 ? 200 : -200, 2);
        list_->scrollBy(round % 3 == 0 ? 5000 : -5000, 100);
        rt_.wait(kFrameMs);
        list_->scrollBy(round % 2 == 0 ? 300 : -300, 0);
        EXPECT_GE(list_->scrollY(), 0) << round;
        EXPECT_LE(list_->scrollY(), 540) << round;
    }
    settle();
    EXPECT_GE(list_->scrollY(), 0);
    EXPECT_LE(list_->scrollY(), 540);
}

TEST_F(ScrollListTest, AnItemHandsItsTouchOverAndTheListTakesItFromThere) {
    // The row's own handler gives the touch away on its first move.
    rows_[3]->setTouchHandler([this](const platform::TouchEvent& event) {
        if (event.phase == TouchPhase::Began) {
            rt_.runtime.input().setFocus(*event.target);
        } else if (event.phase == TouchPhase::Moved) {
            rt_.runtime.input().releaseFocus();
            list_->takeTouch(event);
        }
        return true;
    });
    touch(TouchPhase::Began, 350);  // on row 4, at 300 to 400
    touch(TouchPhase::Moved, 340);
    EXPECT_DOUBLE_EQ(list_->scrollY(), 0) << "it starts where the finger is, without a jump";
    touch(TouchPhase::Moved, 290);
    EXPECT_DOUBLE_EQ(list_->scrollY(), 50);
    rt_.wait(200);
    touch(TouchPhase::Ended, 290);
    EXPECT_DOUBLE_EQ(list_->scrollY(), 50);
}

TEST_F(ScrollListTest, ItTakesNoTouchOutsideItsWindow) {
    touch(TouchPhase::Began, 20);  // the band above the window
    touch(TouchPhase::Moved, -80);
    touch(TouchPhase::Ended, -80);
    EXPECT_DOUBLE_EQ(list_->scrollY(), 0);
    EXPECT_FALSE(platform::hitTest(*rows_[0], {160, 20}));
    EXPECT_TRUE(platform::hitTest(*rows_[0], {160, 60}));
}

TEST_F(ScrollListTest, RowsOutOfTheWindowAreHiddenAndComeBackIntoView) {
    const auto shown = [&] {
        std::vector<int> rows;
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i]->visible) rows.push_back(static_cast<int>(i));
        return rows;
    };
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3, 4}));
    list_->scrollTo(355, 0);  // the window shows content 395 to 835
    EXPECT_EQ(shown(), (std::vector<int>{3, 4, 5, 6, 7, 8}));
    list_->scrollTo(540, 0);
    EXPECT_EQ(shown(), (std::vector<int>{5, 6, 7, 8, 9}));
    EXPECT_DOUBLE_EQ(list_->maxScroll(), 540) << "hidden rows still count";
}

TEST_F(ScrollListTest, GoingAwayWhileItMovesStopsEverythingAndTakesItsViewAlong) {
    platform::Group& layer = rt_.runtime.sceneLayer();
    const std::size_t before = layer.children().size();
    fling(400, 150, 3);
    ASSERT_TRUE(list_->moving());
    std::weak_ptr<platform::Group> view = list_->viewPointer();
    list_.reset();
    EXPECT_EQ(layer.children().size(), before - 1);
    EXPECT_TRUE(view.expired());
    EXPECT_FALSE(rt_.runtime.motion().animating());
    rt_.wait(500);  // nothing runs on a list that is gone
}

TEST_F(ScrollListTest, GoingAwayDuringADragLetsGoOfTheTouch) {
    touch(TouchPhase::Began, 300);
    touch(TouchPhase::Moved, 250);
    list_.reset();
    EXPECT_FALSE(rt_.runtime.input().hasFocus());
    touch(TouchPhase::Moved, 200);
    touch(TouchPhase::Ended, 200);
}

}  // namespace
}  // namespace tessary
