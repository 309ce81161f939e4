/*
 * Gives a display object a touch handler that shows the press by scaling and runs the caller's
 * action on release. Between touches the handler keeps nothing itself: the state is the object's
 * scale and the dispatcher's focus. `addBackArrow` wires its image through the same handler.
 */
#include "code/pressbutton.h"

#include "code/images.h"

namespace tessary {

using platform::DisplayObject;
using platform::TouchEvent;
using platform::TouchPhase;

void attachPressButton(platform::TouchDispatcher& input, DisplayObject& object,
                       PressButton behaviour) {
    // The dispatcher is held by reference, so it must outlive this handler.
    object.setTouchHandler([&input, behaviour = std::move(behaviour)](const TouchEvent& event) {
        if (behaviour.enabled && !behaviour.enabled()) return false;
        DisplayObject& self = *event.target;
        // Measured before any rescaling below: a 190 wide button still held at 0.95 is tested as
        // 180.5 wide.
        const bool inside = self.contentBounds().contains(event.point);
        const double resting = behaviour.restingScale ? behaviour.restingScale() : 1.0;
        const auto scaleTo = [&](double s) { self.xScale = self.yScale = s; };
        switch (event.phase) {
            case TouchPhase::Began:
                scaleTo(behaviour.pressedScale);
                // With focus, later phases still arrive here after the finger has left the object.
                input.setFocus(self);
                break;
            case TouchPhase::Moved:
                if (!inside) scaleTo(resting);
                break;
            case TouchPhase::Cancelled:
                scaleTo(resting);
                input.releaseFocus();
                break;
            case TouchPhase::Ended:
                scaleTo(resting);
                input.releaseFocus();
                // Runs last, since the action may leave the screen, as the options' back arrow
                // does.
                if (inside && behaviour.onPress) behaviour.onPress(self);
                break;
        }
        return true;
    });
}

std::shared_ptr<platform::Image> addBackArrow(platform::Group& parent,
                                              platform::TouchDispatcher& input, double x, double y,
                                              std::function<void(DisplayObject&)> onPress) {
    constexpr double kPressedScale = 0.9;
    auto back = newImage(parent, images::kBackArrow);
    back->x = x;
    back->y = y;
    back->id = back->name = "back";
    attachPressButton(input, *back, {kPressedScale, {}, std::move(onPress), {}});
    return back;
}

}  // namespace tessary
