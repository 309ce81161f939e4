// The JSON file back-end of the store on arbitrary file content: opening never crashes, and what
// it read survives a save and a reopen unchanged, together with a value set in between.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "code/kvdata.h"
#include "platform/clock.h"
#include "platform/memory_files.h"
#include "platform/trace.h"
#include "tests/fuzz/check.h"

namespace fs = std::filesystem;
using tessary::platform::Value;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    const fs::path documents = "/fuzz";
    const fs::path file = documents / "userSettings.json";
    // The game's own in-memory file system: the input is the save, and nothing touches the disk.
    tessary::platform::MemoryFileSystem files;
    files.put(file, content);
    tessary::platform::VirtualClock clock(0);
    tessary::platform::Trace trace(clock);
    trace.setConsole(false);

    // The keys the file holds, read independently of the store.
    const nlohmann::json doc = nlohmann::json::parse(content, nullptr, false);
    const bool table = content == "null" || (!doc.is_discarded() && doc.is_object());
    std::vector<std::string> keys;
    if (doc.is_object())
        for (const auto& item : doc.items())
            keys.push_back(item.key());

    // Two keys the harness changes; any others must come back exactly as they were read.
    const std::string setKey = "fuzz:set", countKey = "fuzz:count";
    auto store = tessary::openJsonFileStore(documents, files, trace);
    std::vector<Value> first;
    for (const std::string& key : keys)
        first.push_back(store->get(key));
    const double counted = store->get(countKey).number() + 2;
    store->set(setKey, Value("kept"));
    store->increment(countKey, 2);
    FUZZ_CHECK(store->save().isOk());
    const nlohmann::json written = nlohmann::json::parse(files.files().at(file), nullptr, false);
    FUZZ_CHECK(!written.is_discarded() && (written.is_object() || written.is_null()));

    auto reopened = tessary::openJsonFileStore(documents, files, trace);
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] != setKey && keys[i] != countKey)
            FUZZ_CHECK(reopened->get(keys[i]) == first[i]);
    if (table) {
        FUZZ_CHECK(reopened->get(setKey) == Value("kept"));
        FUZZ_CHECK(reopened->get(countKey) == Value(counted));
    }
    return 0;
}
