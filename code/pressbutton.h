#pragma once

#include <functional>
#include <memory>

#include "platform/display.h"
#include "platform/input.h"

namespace tessary {

// How a press button reacts; the action itself (sound first) is the caller's.
struct PressButton {
    double pressedScale = 0.95;
    // The scale the button returns to; 1 unless the button says otherwise (a placed tile).
    std::function<double()> restingScale;
    // Runs when a touch ends inside the button.
    std::function<void(platform::DisplayObject&)> onPress;
    // While this answers false the button ignores touches and lets them through.
    std::function<bool()> enabled;
};

// Makes `object` a press button: shrink and take focus when a touch begins; back to the resting
// scale when the finger leaves (without shrinking again on return); on the end, rest, let go and
// act only when the finger is inside. "Inside" is the on-screen box, edges included, as it stands
// before the handler changes the scale.
void attachPressButton(platform::TouchDispatcher& input, platform::DisplayObject& object,
                       PressButton behaviour);

// A screen's back arrow: the picture centred on (x, y) in `parent`, its id and automation name
// "back", a press button that shrinks to 0.9 and calls `onPress` when released on it.
std::shared_ptr<platform::Image> addBackArrow(
    platform::Group& parent, platform::TouchDispatcher& input, double x, double y,
    std::function<void(platform::DisplayObject&)> onPress);

}  // namespace tessary
