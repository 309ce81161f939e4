#pragma once

#include <memory>

#include "platform/display.h"
#include "platform/motion.h"

namespace tessary {

// Small effects shared by the screens.
class Animate {
  public:
    explicit Animate(platform::Motion& motion) : motion_(motion) {}

    // A quick pop: up to 1.3 times the current scale in 20 ms, then back down by 1.3 in 40 ms,
    // both with the exponential ease-in; each step reads the scale the object has when it starts.
    void jiggle(const std::shared_ptr<platform::DisplayObject>& object);
    // Opacity to 1, 0 and 1 again, 50 ms each, linear; the object ends visible.
    void blink(const std::shared_ptr<platform::DisplayObject>& object);

  private:
    platform::Motion& motion_;
};

}  // namespace tessary
