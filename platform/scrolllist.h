#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/motion.h"

namespace tessary::platform {

struct ScrollListOptions {
    // The list's area: its top left corner in the parent's coordinates and its size, content
    // units. The content scrolls vertically within it.
    double left = 0;
    double top = 0;
    double width = 320;
    double height = 480;
    // Where the list shows and takes touches, in content units; the whole area when empty.
    std::optional<Bounds> window;
    // Share of the speed a fling keeps over each frame of 1/60 s.
    double friction = 0.93;
    // Free space below the lowest item, so that it can be scrolled clear of the bottom edge.
    double bottomSpace = 0;
};

// A vertical scroll list without background or scroll bar: items go into `content()` with y
// measured downward from the content's top. A finger (or the mouse) drags it; a release while
// moving lets it run on with momentum that decays by the friction; past either end a drag meets
// resistance and the list springs back when let go. Momentum and programmatic scrolls stop at the
// ends. Items wholly outside the window are hidden, so that a long list costs no more to draw than
// the rows on show; the list owns its items' `visible` field. Everything it animates stops when it
// is destroyed, and it takes its view out of the parent then.
class ScrollList {
  public:
    // How far past an end a drag may pull, as a share of the finger's travel.
    static constexpr double kOverpull = 0.5;
    // Below this speed (units per millisecond) momentum stops.
    static constexpr double kStopSpeed = 0.01;
    // Moves older than this (milliseconds) before the release do not count towards a fling.
    static constexpr double kFlingWindowMs = 100;
    static constexpr double kSpringBackMs = 300;

    ScrollList(Group& parent, Motion& motion, TouchDispatcher& input, ScrollListOptions options);
    ~ScrollList();
    ScrollList(const ScrollList&) = delete;
    ScrollList& operator=(const ScrollList&) = delete;

    // The list's own group in the parent: an invisible touch catcher under the content.
    Group& view() { return *view_; }
    const std::shared_ptr<Group>& viewPointer() const { return view_; }
    Group& content() { return *content_; }
    // Adds an item, placed already: its extent counts towards the scroll length as it stands.
    void insert(const std::shared_ptr<DisplayObject>& item);

    // How far the content is moved up from its rest at the top; from 0 to `maxScroll()`, and
    // beyond only while a drag pulls past an end or the list springs back.
    double scrollY() const { return -content_->y; }
    // The lowest item's bottom plus the bottom space, less the list's height; 0 when it all fits.
    double maxScroll() const;

    // Scrolls to `y`, held within the ends, over `timeMs` (at once for 0). Stops any momentum.
    // Ignored while a finger holds the list.
    void scrollTo(double y, double timeMs);
    // From where the list is heading (the end of a running scroll, else where it is).
    void scrollBy(double dy, double timeMs);
    // Scrolls at once, as little as it takes, to bring wholly into the window the item that is
    // `node` or holds it (a screen reader's focus on a row out of sight); false when no item
    // does. Ignored, like every scroll, while a finger holds the list.
    bool reveal(const DisplayObject& node);

    // A touch handed over by an item: the list follows the finger from `event.point` on, and
    // takes the rest of the touch.
    void takeTouch(const TouchEvent& event);

    bool dragging() const { return dragging_; }
    // Whether momentum, a scroll or a spring-back is running.
    bool moving() const;

  private:
    struct Sample {
        double time;
        double offset;
    };
    struct Item {
        std::weak_ptr<DisplayObject> object;
        double top;
        double bottom;
    };

    bool onTouch(const TouchEvent& event);
    void beginDrag(Point point);
    void dragTo(Point point);
    void release();
    void stopMotion();
    void startFrames();
    void startMomentum(double velocity);
    void animateTo(double target, double timeMs);
    void step(double nowMs);
    void setOffset(double offset);
    // Shows the items that reach into the window and hides the others.
    void cull();

    ScrollListOptions options_;
    TouchDispatcher& input_;
    MotionScope motion_;
    std::shared_ptr<Group> view_;
    std::shared_ptr<RectShape> catcher_;
    std::shared_ptr<Group> content_;
    std::vector<Item> items_;
    double contentBottom_ = 0;

    bool dragging_ = false;
    double dragStartY_ = 0;       // the finger where the drag began
    double dragStartOffset_ = 0;  // the scroll where it began
    std::deque<Sample> samples_;  // recent unclamped offsets, for the fling's speed

    enum class Mode { Resting, Momentum, Animating };
    Mode mode_ = Mode::Resting;
    Motion::Id frame_ = 0;  // runs only while the list moves by itself
    double lastFrame_ = 0;
    double velocity_ = 0;  // momentum, units per millisecond, positive when the content moves up
    // A timed scroll (or spring-back): from, to, its start and length in milliseconds.
    double animFrom_ = 0;
    double animTo_ = 0;
    double animStart_ = 0;
    double animTime_ = 0;
};

}  // namespace tessary::platform
