#pragma once

#include <memory>

#include "code/animate.h"
#include "platform/runtime.h"

namespace tessary {

// A small screen that shows every part of the platform at work: images, a text in each style, a
// tween, a timer, a dialog and a touchable button. It stands in for the main menu until the real
// screens exist.
class DemoScene final : public platform::Scene {
  public:
    DemoScene(platform::Runtime& runtime, Animate& animate)
        : runtime_(runtime), animate_(animate) {}
    void created() override;
    void destroyed() override;

  private:
    void tick();

    platform::Runtime& runtime_;
    Animate& animate_;
    std::shared_ptr<platform::Text> counter_;
    std::shared_ptr<platform::Text> status_;
    int seconds_ = 0;
    platform::Motion::Id timer_ = 0;
};

}  // namespace tessary
