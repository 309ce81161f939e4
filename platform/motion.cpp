/*
 * Computes easing curves and runs tweens, timers and frame callbacks against one clock, which
 * moves forward only inside advanceTo. Each call there first fires due timers in order, then steps
 * the tweens, then calls the frame callbacks. Callbacks may start or cancel motion, so the loops
 * take entries or copies out of the lists before calling back. All kinds draw their ids from one
 * counter, which lets a scope remember bare ids and cancel them later.
 */
#include "platform/motion.h"

#include <algorithm>
#include <cmath>

namespace tessary::platform {

// A zero or negative duration yields the end value at once, which also keeps the divisions by d
// below from meeting zero.
double ease(Easing easing, double t, double b, double c, double d) {
    if (d <= 0) return b + c;
    switch (easing) {
        case Easing::Linear:
            return c * t / d + b;
        case Easing::InExpo:
            // The exponential never reaches zero: at t = 0 it would still give c / 1024, so the
            // start is returned exactly. OutExpo treats its end the same way.
            return t == 0 ? b : c * std::pow(2.0, 10 * (t / d - 1)) + b;
        case Easing::OutExpo:
            return t == d ? b + c : c * (-std::pow(2.0, -10 * t / d) + 1) + b;
        case Easing::InOutExpo: {
            if (t == 0) return b;
            if (t == d) return b + c;
            const double h = t / (d / 2);
            if (h < 1) return c / 2 * std::pow(2.0, 10 * (h - 1)) + b;
            return c / 2 * (-std::pow(2.0, -10 * (h - 1)) + 2) + b;
        }
        case Easing::OutQuad: {
            const double u = t / d;
            return -c * u * (u - 2) + b;
        }
        case Easing::OutCubic: {
            const double u = t / d - 1;
            return c * (u * u * u + 1) + b;
        }
        case Easing::InOutQuad: {
            // h runs from 0 to 2, with the halves meeting at 1. For b = 0, c = 100, d = 500, t =
            // 125 gives h = 0.5 and 12.5, while t = 250 gives h = 1 and 50 from the second
            // formula.
            double h = t / (d / 2);
            if (h < 1) return c / 2 * h * h + b;
            h -= 1;
            return -c / 2 * (h * (h - 2) - 1) + b;
        }
    }
    return b + c;
}

Motion::Id Motion::tween(const std::shared_ptr<DisplayObject>& object, TweenSpec spec) {
    const Id id = nextId_++;
    // A null object still uses up an id, one that active() reports as not running and cancel()
    // ignores.
    if (!object) return id;
    Tween tween{id, object, std::move(spec), now_, false, {}};
    tween.startTime = now_ + std::max(0.0, tween.spec.delay);
    // Without a delay the start values are read now, so changes made to the object before the next
    // step do not shift where the tween begins.
    if (tween.spec.delay <= 0) startTween(tween, *object);
    tweens_.push_back(std::move(tween));
    return id;
}

void Motion::startTween(Tween& tween, DisplayObject& object) {
    tween.started = true;
    const auto add = [&](const std::optional<double>& target, double DisplayObject::*field) {
        if (target) tween.channels.push_back({field, object.*field, *target});
    };
    add(tween.spec.x, &DisplayObject::x);
    add(tween.spec.y, &DisplayObject::y);
    add(tween.spec.xScale, &DisplayObject::xScale);
    add(tween.spec.yScale, &DisplayObject::yScale);
    add(tween.spec.rotation, &DisplayObject::rotation);
    add(tween.spec.alpha, &DisplayObject::alpha);
}

Motion::Id Motion::after(double delayMs, std::function<void()> callback) {
    const Id id = nextId_++;
    timers_.push_back({id, now_ + std::max(0.0, delayMs), std::move(callback)});
    return id;
}

Motion::Id Motion::everyFrame(std::function<void(double)> callback) {
    const Id id = nextId_++;
    frames_.push_back({id, std::move(callback)});
    return id;
}

void Motion::cancel(Id id) {
    std::erase_if(tweens_, [&](const Tween& t) { return t.id == id; });
    std::erase_if(timers_, [&](const Timer& t) { return t.id == id; });
    std::erase_if(frames_, [&](const Frame& f) { return f.id == id; });
}

void Motion::cancelTweensOf(const DisplayObject& object) {
    std::erase_if(tweens_, [&](const Tween& t) {
        // Tweens whose object has already been destroyed are swept out in the same pass.
        auto o = t.object.lock();
        return !o || o.get() == &object;
    });
}

bool Motion::active(Id id) const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [&](const Tween& t) { return t.id == id; }) ||
           std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return t.id == id; }) ||
           std::any_of(frames_.begin(), frames_.end(), [&](const Frame& f) { return f.id == id; });
}

// Timers are stored in the order they were started, not by due time, so the whole list is
// searched.
std::optional<double> Motion::nextTimerDue() const {
    std::optional<double> due;
    for (const Timer& t : timers_)
        if (!due || t.due < *due) due = t.due;
    return due;
}

void Motion::advanceTo(double nowMs, const std::function<void(double)>& beforeTimer) {
    // Timers fire one at a time, earliest first, the older first among equals; a timer started
    // by a callback joins in if it falls due within this step.
    for (;;) {
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->due <= nowMs && (next == timers_.end() || it->due < next->due)) next = it;
        if (next == timers_.end()) break;
        // The clock stands at the timer's own due time during its callback. In a step from 0 to
        // 200, a timer due at 100 that calls after(50) gets a due time of 150, and that one fires
        // in this step too.
        now_ = std::max(now_, next->due);
        if (beforeTimer) beforeTimer(now_);
        // The callback is moved out and the timer erased before the call, because the callback may
        // add or cancel timers and so invalidate the iterator.
        auto callback = std::move(next->callback);
        timers_.erase(next);
        if (callback) callback();
    }
    now_ = std::max(now_, nowMs);
    if (beforeTimer) beforeTimer(now_);
    stepTweens();
    // Iterating over a copy lets callbacks change the list. One cancelled by an earlier callback
    // is skipped by the live check, and one added now waits for the next advance.
    const auto frames = frames_;
    for (const Frame& frame : frames) {
        const bool live = std::any_of(frames_.begin(), frames_.end(),
                                      [&](const Frame& f) { return f.id == frame.id; });
        if (live) frame.callback(now_);
    }
}

void Motion::stepTweens() {
    std::vector<std::function<void()>> completions;
    for (auto it = tweens_.begin(); it != tweens_.end();) {
        auto object = it->object.lock();
        if (!object) {
            it = tweens_.erase(it);
            continue;
        }
        if (now_ < it->startTime) {
            ++it;
            continue;
        }
        if (!it->started) startTween(*it, *object);
        const double elapsed = std::min(now_ - it->startTime, it->spec.time);
        // A finished channel is set to its exact target rather than a computed value, which could
        // be off by rounding. A tween with zero time finishes on its first step.
        const bool done = elapsed >= it->spec.time;
        for (const Channel& ch : it->channels)
            (*object).*ch.field =
                done ? ch.to
                     : ease(it->spec.easing, elapsed, ch.from, ch.to - ch.from, it->spec.time);
        if (done) {
            if (it->spec.onComplete) completions.push_back(std::move(it->spec.onComplete));
            it = tweens_.erase(it);
        } else {
            ++it;
        }
    }
    // Completions run after the step, so that they can start new tweens safely.
    for (auto& completion : completions)
        completion();
}

Motion::Id MotionScope::keep(Motion::Id id) {
    // Forget what has run its course, so that a long-lived screen's list stays short.
    std::erase_if(ids_, [this](Motion::Id kept) { return !motion_.active(kept); });
    ids_.push_back(id);
    return id;
}

Motion::Id MotionScope::tween(const std::shared_ptr<DisplayObject>& object, TweenSpec spec) {
    return keep(motion_.tween(object, std::move(spec)));
}

Motion::Id MotionScope::after(double delayMs, std::function<void()> callback) {
    return keep(motion_.after(delayMs, std::move(callback)));
}

Motion::Id MotionScope::everyFrame(std::function<void(double)> callback) {
    return keep(motion_.everyFrame(std::move(callback)));
}

// The destructor runs this too, so the Motion must outlive the scope. Ids that have already
// finished are harmless here.
void MotionScope::cancelAll() {
    for (Motion::Id id : ids_)
        motion_.cancel(id);
    ids_.clear();
}

}  // namespace tessary::platform
