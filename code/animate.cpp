/*
 * Plays a short scale pulse or alpha blink on a display object, as a chain of tweens in which each
 * completion callback starts the next.
 */
#include "code/animate.h"

namespace tessary {

using platform::DisplayObject;
using platform::Easing;
using platform::TweenSpec;

namespace {
constexpr double kJiggleFactor = 1.3;
constexpr double kJiggleUpMs = 20;
constexpr double kJiggleDownMs = 40;
constexpr double kBlinkStepMs = 50;
}  // namespace

void Animate::jiggle(const std::shared_ptr<DisplayObject>& object) {
    if (!object) return;
    std::weak_ptr<DisplayObject> weak = object;
    TweenSpec up;
    up.xScale = object->xScale * kJiggleFactor;
    up.yScale = object->yScale * kJiggleFactor;
    up.time = kJiggleUpMs;
    up.easing = Easing::InExpo;
    // The weak pointer keeps this callback from owning the object, and the chain ends if it is
    // gone; the Animate itself must outlive the tween.
    up.onComplete = [this, weak] {
        auto o = weak.lock();
        if (!o) return;
        TweenSpec down;
        // Divides the scale found now, so 1 grows to 1.3 and returns to 1.
        down.xScale = o->xScale / kJiggleFactor;
        down.yScale = o->yScale / kJiggleFactor;
        down.time = kJiggleDownMs;
        down.easing = Easing::InExpo;
        motion_.tween(o, down);
    };
    motion_.tween(object, up);
}

void Animate::blink(const std::shared_ptr<DisplayObject>& object) {
    if (!object) return;
    std::weak_ptr<DisplayObject> weak = object;
    const auto step = [this](const std::shared_ptr<DisplayObject>& o, double alpha,
                             std::function<void()> next) {
        TweenSpec spec;
        spec.alpha = alpha;
        spec.time = kBlinkStepMs;
        spec.onComplete = std::move(next);
        motion_.tween(o, spec);
    };
    // Alpha runs to 1, 0 and 1 again, 50 ms each, ending opaque; step is captured by copy because
    // the callbacks can outlive this call.
    step(object, 1, [weak, step] {
        if (auto o = weak.lock())
            step(o, 0, [weak, step] {
                if (auto o2 = weak.lock()) step(o2, 1, {});
            });
    });
}

}  // namespace tessary
