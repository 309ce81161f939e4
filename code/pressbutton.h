#pragma once

#include <functional>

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

}  // namespace tessary
