#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/headless/script.h"
#include "platform/runtime.h"
#include "platform/sdl/renderer.h"

namespace tessary::platform::headless {

// Moves time forward for a script: virtual frames headless, the real loop in a window.
class Driver {
  public:
    virtual ~Driver() = default;
    virtual void advance(double ms) = 0;
    virtual Status screenshot(const std::string& file) = 0;
    // Whether the run ended outside the game (its window was closed): the script stops there.
    virtual bool ended() const { return false; }
};

// Runs one script command; an error names the script line and ends the run with status 2.
Status runCommand(const ScriptCommand& command, Runtime& runtime, Driver& driver,
                  const std::string& source);

// Runs the commands in order until one fails, the game exits or the driver's run has ended; the
// failure is reported on stderr and in the trace.
Status runScript(const std::vector<ScriptCommand>& script, Runtime& runtime, Driver& driver,
                 const std::string& source);

// Reads and parses a script file; an error says why it cannot be run.
Result<std::vector<ScriptCommand>> loadScript(const std::string& file);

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

  private:
    Runtime& runtime_;
    VirtualClock& clock_;
    sdl::SoftwareCanvas canvas_;
    double now_ = 0;
};

}  // namespace tessary::platform::headless
