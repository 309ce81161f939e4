// The command line parser on arbitrary arguments: the input split at NUL bytes is argv after
// the program name. It reads the line or refuses it with a reason; what it reads is in range.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/options.h"
#include "tests/fuzz/check.h"

using tessary::platform::Options;
using tessary::platform::Status;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words{"tessary"};
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (size > 0) words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);

    const auto parsed =
        tessary::platform::parseOptions(static_cast<int>(words.size()), argv.data());
    if (!parsed) {
        FUZZ_CHECK(!parsed.error().isOk() && !parsed.error().message().empty());
        return 0;
    }
    const Options& options = parsed.value();
    if (options.deviceWidth) FUZZ_CHECK(*options.deviceWidth > 0);
    if (options.deviceHeight) FUZZ_CHECK(*options.deviceHeight > 0);
    if (options.clock) FUZZ_CHECK(*options.clock >= 0);
    for (const auto* value : {&options.dataDir, &options.script, &options.trace})
        if (*value) FUZZ_CHECK(!(*value)->empty());
    return 0;
}
