#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/status.h"

namespace tessary::platform {

// The longest time one script line may wait or drag for: a day of game time, in milliseconds.
inline constexpr double kMaxScriptTimeMs = 24.0 * 60 * 60 * 1000;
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

}  // namespace tessary::platform
