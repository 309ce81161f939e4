/*
 * Moves a clipped group of items up and down by touch, momentum or timed scroll. The scroll
 * position is stored only as the content group's negated y, which setOffset writes, culling the
 * items afterwards. A touch runs from beginDrag through dragTo to release, which springs back,
 * starts momentum or leaves the list at rest. Self-driven movement shares one frame callback, and
 * step picks what to do from the mode. A new drag or an accepted scrollTo goes through stopMotion
 * first, so two movements never compete for the offset.
 */
#include "platform/scrolllist.h"

#include <algorithm>
#include <cmath>

namespace tessary::platform {

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

}  // namespace

ScrollList::ScrollList(Group& parent, Motion& motion, TouchDispatcher& input,
                       ScrollListOptions options)
    : options_(options), input_(input), motion_(motion), view_(newGroup(parent)) {
    view_->x = options_.left;
    view_->y = options_.top;
    const Bounds area{options_.left, options_.top, options_.left + options_.width,
                      options_.top + options_.height};
    const Bounds window = options_.window ? options_.window->intersect(area) : area;
    // cull reads this clip without checking that it is set, so it must be in place before the
    // first insert or scroll.
    view_->clip = window;
    // The catcher covers the window, under the items: a touch between items drags the list.
    catcher_ = newRect(*view_, (window.xMin + window.xMax) / 2 - options_.left,
                       (window.yMin + window.yMax) / 2 - options_.top,
                       std::max(0.0, window.width()), std::max(0.0, window.height()));
    catcher_->alpha = 0;
    catcher_->hitTestable = true;
    catcher_->setTouchHandler([this](const TouchEvent& event) { return onTouch(event); });
    content_ = newGroup(*view_);
}

ScrollList::~ScrollList() {
    // The view may be held elsewhere a little longer: it must not call back into a list that is
    // gone.
    catcher_->setTouchHandler({});
    if (dragging_) input_.releaseFocus();
    view_->removeSelf();
}

void ScrollList::insert(const std::shared_ptr<DisplayObject>& item) {
    if (!item) return;
    // An item with empty bounds still joins the content, but it is not recorded: it adds no scroll
    // length and cull never touches its visibility.
    const Bounds box = item->localBounds();
    content_->insert(item);
    if (box.empty()) return;
    // The extent in the content's coordinates, as placed.
    const Affine t = item->localTransform();
    double top = 1e300, bottom = -1e300;
    // All four corners are transformed because a rotated item's highest and lowest points can come
    // from any of them.
    for (const Point corner : {Point{box.xMin, box.yMin}, Point{box.xMax, box.yMin},
                               Point{box.xMin, box.yMax}, Point{box.xMax, box.yMax}}) {
        const double y = t.apply(corner).y;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    items_.push_back({item, top, bottom});
    // This only grows, so removing an item from the content later does not shorten the scroll
    // range.
    contentBottom_ = std::max(contentBottom_, bottom);
    cull();
}

double ScrollList::maxScroll() const {
    // With a lowest bottom of 900, 20 of bottom space and a height of 480, the furthest scroll is
    // 440.
    return std::max(0.0, contentBottom_ + options_.bottomSpace - options_.height);
}

bool ScrollList::moving() const {
    return mode_ != Mode::Resting;
}

void ScrollList::setOffset(double offset) {
    content_->y = -offset;
    cull();
}

void ScrollList::cull() {
    const Bounds window = *view_->clip;
    // The window in the content's coordinates.
    const double top = window.yMin - options_.top + scrollY();
    const double bottom = window.yMax - options_.top + scrollY();
    for (const Item& item : items_)
        if (auto object = item.object.lock())
            object->visible = item.bottom >= top && item.top <= bottom;
}

void ScrollList::scrollTo(double y, double timeMs) {
    if (dragging_) return;
    const double target = std::clamp(y, 0.0, maxScroll());
    stopMotion();
    if (timeMs <= 0 || target == scrollY()) {
        setOffset(target);
        return;
    }
    animateTo(target, timeMs);
}

// Climbs from the node through its parents until it meets a recorded item. With a window 480 high
// starting at the list's top and a scroll of 100, an item from 50 to 90 gives 50, and one from 560
// to 620 gives 140. The result is true even when a drag makes scrollTo ignore the request.
bool ScrollList::reveal(const DisplayObject& node) {
    for (const Item& item : items_) {
        const auto object = item.object.lock();
        if (!object) continue;
        bool holds = false;
        for (const DisplayObject* at = &node; at != nullptr && !holds; at = at->parent())
            holds = at == object.get();
        if (!holds) continue;
        const Bounds window = *view_->clip;
        // The window's top in the content's coordinates at no scroll.
        const double top = window.yMin - options_.top;
        double y = scrollY();
        if (item.top < y + top)
            y = item.top - top;
        else if (item.bottom > y + top + window.height())
            y = item.bottom - top - window.height();
        scrollTo(y, 0);
        return true;
    }
    return false;
}

void ScrollList::scrollBy(double dy, double timeMs) {
    // Counting from the running scroll's target makes quick repeated calls add up: two steps of 50
    // from 0 end at 100, however far the first had got.
    const double from = mode_ == Mode::Animating ? animTo_ : scrollY();
    scrollTo(from + dy, timeMs);
}

void ScrollList::takeTouch(const TouchEvent& event) {
    beginDrag(event.point);
    // With the focus on the catcher, the later phases of this touch reach onTouch instead of the
    // item that handed it over.
    input_.setFocus(*catcher_);
}

bool ScrollList::onTouch(const TouchEvent& event) {
    switch (event.phase) {
        case TouchPhase::Began:
            beginDrag(event.point);
            input_.setFocus(*catcher_);
            break;
        case TouchPhase::Moved:
            if (dragging_) dragTo(event.point);
            break;
        case TouchPhase::Ended:
            // The last position is applied before letting go, which also adds a sample at the
            // release time for the speed calculation.
            if (dragging_) dragTo(event.point);
            [[fallthrough]];
        case TouchPhase::Cancelled:
            input_.releaseFocus();
            if (dragging_) release();
            break;
    }
    return true;
}

void ScrollList::beginDrag(Point point) {
    stopMotion();
    dragging_ = true;
    dragStartY_ = point.y;
    // Where the finger takes hold, undoing the resistance of a list that was pulled past an end.
    const double shown = scrollY();
    const double end = std::clamp(shown, 0.0, maxScroll());
    // Dividing by the overpull share is the inverse of dragTo. A list shown at -20 starts from
    // -40, which dragTo halves back to -20, so the content does not jump under the finger.
    dragStartOffset_ = end + (shown - end) / kOverpull;
    samples_.clear();
    samples_.push_back({motion_.motion().now(), dragStartOffset_});
}

void ScrollList::dragTo(Point point) {
    const double raw = dragStartOffset_ + (dragStartY_ - point.y);
    const double end = std::clamp(raw, 0.0, maxScroll());
    setOffset(end + (raw - end) * kOverpull);
    const double now = motion_.motion().now();
    // The sample keeps the offset before resistance. With a furthest scroll of 440, a raw offset
    // of 500 is shown at 470 but recorded as 500.
    samples_.push_back({now, raw});
    while (samples_.size() > 2 && samples_.front().time < now - kFlingWindowMs)
        samples_.pop_front();
}

void ScrollList::release() {
    dragging_ = false;
    const double shown = scrollY();
    const double end = std::clamp(shown, 0.0, maxScroll());
    // The exact comparison works because clamp returns an in-range value unchanged.
    if (shown != end) {
        animateTo(end, kSpringBackMs);
        return;
    }
    // The speed over the last moves; a finger that rested before letting go flings nothing.
    const double now = motion_.motion().now();
    double velocity = 0;
    if (samples_.size() >= 2) {
        const Sample& last = samples_.back();
        auto first = std::find_if(samples_.begin(), samples_.end(),
                                  [&](const Sample& s) { return s.time >= now - kFlingWindowMs; });
        // Offsets of 100 and 180 taken 80 ms apart give 1 unit per millisecond. After a long rest
        // only the final sample lies in the time window, so first and last are the same and the
        // speed stays 0.
        if (first != samples_.end() && last.time > first->time)
            velocity = (last.offset - first->offset) / (last.time - first->time);
    }
    samples_.clear();
    if (std::isfinite(velocity) && std::abs(velocity) >= kStopSpeed) startMomentum(velocity);
}

void ScrollList::stopMotion() {
    motion_.cancel(frame_);
    // The zero tells startFrames that no callback is registered; without it the next movement
    // would never get its frames.
    frame_ = 0;
    mode_ = Mode::Resting;
    velocity_ = 0;
}

void ScrollList::startFrames() {
    // Restarting the clock here keeps idle time out of the first step, which would otherwise make
    // momentum leap.
    lastFrame_ = motion_.motion().now();
    if (frame_ == 0) frame_ = motion_.everyFrame([this](double now) { step(now); });
}

void ScrollList::startMomentum(double velocity) {
    velocity_ = velocity;
    mode_ = Mode::Momentum;
    startFrames();
}

void ScrollList::animateTo(double target, double timeMs) {
    mode_ = Mode::Animating;
    animFrom_ = scrollY();
    animTo_ = target;
    animStart_ = motion_.motion().now();
    animTime_ = timeMs;
    startFrames();
}

void ScrollList::step(double nowMs) {
    const double dt = nowMs - lastFrame_;
    lastFrame_ = nowMs;
    if (mode_ == Mode::Animating) {
        // Capping the elapsed time at the duration keeps a late frame from running the easing past
        // its end.
        const double t = std::min(nowMs - animStart_, animTime_);
        setOffset(ease(Easing::OutQuad, t, animFrom_, animTo_ - animFrom_, animTime_));
        if (t >= animTime_) stopMotion();
        return;
    }
    if (mode_ != Mode::Momentum || dt <= 0) return;
    const double max = maxScroll();
    double offset = scrollY() + velocity_ * dt;
    // The exponent makes the decay depend on elapsed time, not on the number of frames: at a
    // friction of 0.93, a frame of 1/30 s keeps 0.93 squared, about 0.865, the same as two of 1/60
    // s.
    velocity_ *= std::pow(options_.friction, dt / kFrameMs);
    bool done = std::abs(velocity_) < kStopSpeed;
    if (offset <= 0 || offset >= max) {
        offset = std::clamp(offset, 0.0, max);
        done = true;
    }
    setOffset(offset);
    if (done) stopMotion();
}

}  // namespace tessary::platform
