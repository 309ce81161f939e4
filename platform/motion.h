#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/display.h"

namespace tessary::platform {

// Easing curves in the form of the published Penner equations: t elapsed of d, from b by c.
enum class Easing { Linear, InExpo, OutExpo, InOutExpo, OutQuad, OutCubic, InOutQuad };
double ease(Easing easing, double t, double b, double c, double d);

// A tween's end values; a field left empty is not animated.
struct TweenSpec {
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> xScale;
    std::optional<double> yScale;
    std::optional<double> rotation;
    std::optional<double> alpha;
    double time = 500;  // milliseconds
    double delay = 0;   // milliseconds before it starts; start values are read when it starts
    Easing easing = Easing::Linear;
    std::function<void()> onComplete;  // not called when the object is gone
};

// Tweens, one-shot timers and per-frame callbacks on one clock of milliseconds.
// A tween holds its object weakly: once the object is destroyed the tween is dropped.
// Timers due at the same time fire in the order they were started.
class Motion {
  public:
    using Id = std::uint64_t;

    Id tween(const std::shared_ptr<DisplayObject>& object, TweenSpec spec);
    Id after(double delayMs, std::function<void()> callback);
    Id everyFrame(std::function<void(double nowMs)> callback);
    // Stops a tween (where it stands), a timer or a frame callback; unknown ids are ignored.
    void cancel(Id id);
    // Stops every tween of the object.
    void cancelTweensOf(const DisplayObject& object);
    // Whether the tween, timer or frame callback is still to run (not finished, not cancelled).
    bool active(Id id) const;

    // Runs everything due up to `nowMs`: each timer at its own due time, then tweens and frame
    // callbacks at `nowMs`.
    // `beforeTimer`, when given, hears each timer's due time just before it fires (a virtual
    // clock follows it, so that the trace shows the exact time).
    void advanceTo(double nowMs, const std::function<void(double)>& beforeTimer = {});
    double now() const { return now_; }

    // When the next timer falls due, if any.
    std::optional<double> nextTimerDue() const;
    // True while a tween or a frame callback wants frames.
    bool animating() const { return !tweens_.empty() || !frames_.empty(); }

  private:
    struct Channel {
        double DisplayObject::*field;
        double from = 0;
        double to = 0;
    };
    struct Tween {
        Id id;
        std::weak_ptr<DisplayObject> object;
        TweenSpec spec;
        double startTime;
        bool started = false;
        std::vector<Channel> channels;
    };
    struct Timer {
        Id id;
        double due;
        std::function<void()> callback;
    };
    struct Frame {
        Id id;
        std::function<void(double)> callback;
    };

    void startTween(Tween& tween, DisplayObject& object);
    void stepTweens();

    double now_ = 0;
    Id nextId_ = 1;
    std::vector<Tween> tweens_;
    std::vector<Timer> timers_;
    std::vector<Frame> frames_;
};

// Motion started on behalf of one owner, a screen: everything started through the scope stops
// when the scope is destroyed, so nothing a screen set going outlives it. Motion that must outlive
// its screen is started on `Motion` itself, by the application.
class MotionScope {
  public:
    explicit MotionScope(Motion& motion) : motion_(motion) {}
    ~MotionScope() { cancelAll(); }
    MotionScope(const MotionScope&) = delete;
    MotionScope& operator=(const MotionScope&) = delete;

    Motion::Id tween(const std::shared_ptr<DisplayObject>& object, TweenSpec spec);
    Motion::Id after(double delayMs, std::function<void()> callback);
    Motion::Id everyFrame(std::function<void(double nowMs)> callback);
    void cancel(Motion::Id id) { motion_.cancel(id); }
    // Stops everything this scope started that is still running.
    void cancelAll();
    Motion& motion() { return motion_; }

  private:
    Motion::Id keep(Motion::Id id);

    Motion& motion_;
    std::vector<Motion::Id> ids_;
};

}  // namespace tessary::platform
