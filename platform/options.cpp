/*
 * Turns the command line into an Options value, or into an error that names the first argument
 * found wrong. Arguments are read left to right: flags set a bool, while the other options take
 * the following argument as their value and check it before storing it. When an option is
 * repeated, the last value wins. Asking for help or the version only sets a flag, so the rest of
 * the line is still parsed and can still fail.
 */
#include "platform/options.h"

#include <array>
#include <charconv>
#include <string_view>

#include "options_text.h"

namespace tessary::platform {

// Both come from the build: the help text from platform/options.txt, which the manual page is
// made from too, and the version from the project's.
const char* usageText() {
    return generated::kUsageText;
}

const char* versionText() {
    return generated::kVersionText;
}

namespace {

// Accepts the text only if all of it is a number that fits T. Empty text, "12x", a leading space
// or plus sign, and an overflowing value all return false.
template <typename T>
bool parseNumber(std::string_view s, T& out) {
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && ptr == end;
}

}  // namespace

Result<Options> parseOptions(int argc, const char* const* argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Advancing i here makes the loop skip the value on its next turn. The next argument is
        // taken whatever it looks like, so "--trace --headless" stores "--headless" as the trace
        // value.
        const auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--target" || arg == "--device" || arg == "--data-dir" ||
                   arg == "--content" || arg == "--news-host" || arg == "--clock" ||
                   arg == "--script" || arg == "--trace" || arg == "--open") {
            // An empty value is no value: an empty --data-dir would save into the working folder.
            if (!value(v) || v.empty()) return Status::error(std::string(arg) + " needs a value");
            if (arg == "--target") {
                const std::optional<Target> target = parseTarget(v);
                if (!target)
                    return Status::error("--target must be " + targetNameList() + ", not '" + v +
                                         "'");
                options.target = *target;
            } else if (arg == "--device") {
                // The last colon splits model from size, and the x is looked for only after it, so
                // a model name may itself contain colons or an x. In "iPhone:640x1136" the colon
                // is at 6 and the x at 10, giving 640 and 1136.
                const auto colon = v.rfind(':');
                const auto x = v.find('x', colon == std::string::npos ? 0 : colon);
                int w = 0, h = 0;
                // The position checks must come before the parsing, since the substring arithmetic
                // needs both separators to exist. A colon at 0 means an empty model name and is
                // refused.
                if (colon == std::string::npos || colon == 0 || x == std::string::npos ||
                    !parseNumber(std::string_view(v).substr(colon + 1, x - colon - 1), w) ||
                    !parseNumber(std::string_view(v).substr(x + 1), h) || w <= 0 || h <= 0 ||
                    w > 16384 || h > 16384)
                    return Status::error(
                        "--device must look like MODEL:WxH (for example iPhone:640x1136), not '" +
                        v + "'");
                options.deviceModel = v.substr(0, colon);
                options.deviceWidth = w;
                options.deviceHeight = h;
            } else if (arg == "--clock") {
                // Up to the end of the year 9999: dates stay dates, and no run's elapsed time
                // can carry the clock past what it counts in.
                constexpr std::int64_t kLastSecond = 253402300799;
                std::int64_t seconds = 0;
                // The value is parsed as 64 bits, and one too large even for that fails in
                // parseNumber before the range is compared.
                if (!parseNumber(std::string_view(v), seconds) || seconds < 0 ||
                    seconds > kLastSecond)
                    return Status::error("--clock must be whole seconds since the epoch, up to " +
                                         std::to_string(kLastSecond) + ", not '" + v + "'");
                options.clock = seconds;
            } else if (arg == "--data-dir") {
                options.dataDir = v;
            } else if (arg == "--content") {
                options.contentDir = v;
            } else if (arg == "--news-host") {
                options.newsHost = v;
            } else if (arg == "--open") {
                const auto first = v.find(':');
                const auto second = first == std::string::npos ? first : v.find(':', first + 1);
                OpenPuzzle open;
                // With no colon at all, kind becomes the whole text, and the missing second colon
                // then rejects it, even for a bare "level". For "level:3:12" the colons are at 5
                // and 7, giving number 3 and puzzle 12. A third colon ends up in the puzzle text
                // and fails to parse as a number.
                open.kind = v.substr(0, first);
                if ((open.kind != "level" && open.kind != "theme") || second == std::string::npos ||
                    !parseNumber(std::string_view(v).substr(first + 1, second - first - 1),
                                 open.number) ||
                    !parseNumber(std::string_view(v).substr(second + 1), open.puzzle) ||
                    open.number < 1 || open.puzzle < 1)
                    return Status::error(
                        "--open must look like level:L:P or theme:T:P (for example level:3:12), "
                        "not '" +
                        v + "'");
                options.open = open;
            } else if (arg == "--script") {
                options.script = v;
            } else {
                // Only --trace is left at this point. An option added to the list above needs its
                // own branch, or its value would land here.
                options.trace = v;
            }
        } else {
            return Status::error("unknown argument '" + std::string(arg) + "' (see --help)");
        }
    }
    return options;
}

}  // namespace tessary::platform
