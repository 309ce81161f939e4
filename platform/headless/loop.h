#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/runtime.h"
#include "platform/script.h"
#include "platform/sdl/renderer.h"

namespace tessary::platform::headless {

// SIGINT and SIGTERM end a headless run cleanly: the script stops at the next frame, the exit
// event is delivered as at any other exit, and the status tells which signal it was (128 + it).
void installStopSignals();
// The signal that asked the run to stop; 0 while none has.
int stopSignal();

// Virtual time in whole frames of 1/60 s; screenshots from the software renderer, the same
// pixels on every machine.
class HeadlessDriver final : public Driver {
  public:
    HeadlessDriver(Runtime& runtime, VirtualClock& clock)
        : runtime_(runtime), clock_(clock), canvas_(runtime) {}

    void advance(double ms) override;
    Status screenshot(const std::string& file) override { return canvas_.savePng(file); }
    bool ended() const override { return stopSignal() != 0; }

  private:
    Runtime& runtime_;
    VirtualClock& clock_;
    sdl::SoftwareCanvas canvas_;
    double now_ = 0;
};

}  // namespace tessary::platform::headless
