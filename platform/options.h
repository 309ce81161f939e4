#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/result.h"
#include "platform/status.h"
#include "platform/target.h"

namespace tessary::platform {

// A puzzle to open at start instead of the menu: `kind` is "level" or "theme", `number` the
// level's or theme's, `puzzle` the puzzle's within it (both from 1; the game checks the range).
struct OpenPuzzle {
    std::string kind;
    int number = 0;
    int puzzle = 0;
};

// The command line of the game and its runner.
struct Options {
    bool headless = false;
    Target target = Target::None;
    std::optional<std::string> deviceModel;
    std::optional<int> deviceWidth;
    std::optional<int> deviceHeight;
    std::optional<std::string> dataDir;
    std::optional<std::string> contentDir;
    std::optional<std::string> newsHost;
    std::optional<std::int64_t> clock;
    std::optional<std::string> script;
    std::optional<std::string> trace;
    std::optional<OpenPuzzle> open;
    bool help = false;
    bool version = false;
};

// Parses argv; an error says which argument is wrong and why.
Result<Options> parseOptions(int argc, const char* const* argv);
const char* usageText();
const char* versionText();

}  // namespace tessary::platform
