// The runner script parser on arbitrary text: it reads the script or refuses it naming the file
// and line, and every command it keeps can be run: its numbers finite, its times between none
// and a day, its button a small whole number.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/script.h"
#include "tests/fuzz/check.h"

using tessary::platform::ScriptCommand;
using tessary::platform::Status;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = tessary::platform::parseScript(text, "fuzz.txt");
    if (!parsed) {
        FUZZ_CHECK(!parsed.error().isOk());
        FUZZ_CHECK(parsed.error().message().rfind("fuzz.txt:", 0) == 0);
        return 0;
    }
    int lastLine = 0;
    for (const ScriptCommand& c : parsed.value()) {
        FUZZ_CHECK(c.line > lastLine);
        lastLine = c.line;
        FUZZ_CHECK(c.numbers.size() == c.args.size());
        for (std::size_t i = 0; i < c.args.size(); ++i)
            FUZZ_CHECK(std::isfinite(c.number(i)));
        if (c.verb == "wait" || c.verb == "drag") {
            const double ms = c.number(c.args.size() - 1);
            FUZZ_CHECK(ms >= 0 && ms <= tessary::platform::kMaxScriptTimeMs);
        }
        if (c.verb == "alert") {
            const double button = c.number(0);
            FUZZ_CHECK(button >= 1 && button <= tessary::platform::kMaxAlertButton &&
                       button == std::floor(button));
        }
    }
    return 0;
}
