#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/status.h"

namespace tessary::platform {

// One line of a runner script: a verb and its arguments, checked for shape when parsed.
struct ScriptCommand {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
    double number(std::size_t i) const;
};

// Parses a whole script; the first bad line gives "FILE:LINE: reason".
std::variant<std::vector<ScriptCommand>, Status> parseScript(std::string_view text,
                                                             const std::string& source);

}  // namespace tessary::platform
