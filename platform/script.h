#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/runtime.h"
#include "platform/status.h"

namespace tessary::platform {

// The longest time one script line may wait or drag for: a day of game time, in milliseconds.
inline constexpr double kMaxScriptTimeMs = 24.0 * 60 * 60 * 1000;
// A scripted run's frame, 60 a second: a drag moves once a frame, and the headless loop draws one.
inline constexpr double kScriptFrameMs = 1000.0 / 60.0;
// The highest button number `alert N` may name.
inline constexpr int kMaxAlertButton = 16;

// One line of a runner script: a verb and its arguments, checked for shape and range when
// parsed. Number arguments are read once, then, in the same way whatever the locale.
struct ScriptCommand {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
    std::vector<double> numbers;  // the value of each argument; 0 for a word
    // Argument i as read at parse time; 0 for a word or past the end.
    double number(std::size_t i) const;
};

// Parses a whole script; the first bad line gives "FILE:LINE: reason".
Result<std::vector<ScriptCommand>> parseScript(std::string_view text, const std::string& source);

// Reads and parses a script file; an error says why it cannot be run.
Result<std::vector<ScriptCommand>> loadScript(const std::string& file);

// Moves time forward for a script and takes its screenshots: each back-end that runs scripts
// supplies one (virtual frames headless, the real loop in a window).
class Driver {
  public:
    virtual ~Driver() = default;
    virtual void advance(double ms) = 0;
    virtual Status screenshot(const std::string& file) = 0;
    // Whether the run ended outside the game (its window was closed, a stop signal came): the
    // script stops there.
    virtual bool ended() const { return false; }
};

// Runs one script command; an error names the script line and ends the run with status 2.
Status runCommand(const ScriptCommand& command, Runtime& runtime, Driver& driver,
                  const std::string& source);

// Runs the commands in order until one fails, the game exits or the driver's run has ended; the
// failure is reported on stderr and in the trace.
Status runScript(const std::vector<ScriptCommand>& script, Runtime& runtime, Driver& driver,
                 const std::string& source);

}  // namespace tessary::platform
