// The SQLite box on arbitrary bytes as its database file: opening never crashes, a save always
// succeeds (on the file as it is, or on a fresh box once the file has been set aside as
// damaged), and the next run reads back every value the first one held, with the two it changed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/memory_files.h"
#include "platform/sqlite/box_store.h"
#include "platform/sqlite/memory_vfs.h"
#include "platform/storage.h"
#include "platform/trace.h"
#include "tests/fuzz/check.h"

namespace fs = std::filesystem;
using tessary::platform::MemoryBoxStore;
using tessary::platform::Value;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = "/fuzz/userSettings.sqlite";
    // The game's own in-memory file system under SQLite: the input is the file, and nothing
    // touches the disk.
    tessary::platform::MemoryFileSystem files;
    const auto layer = tessary::platform::registerSqliteMemoryFiles(files);
    files.put(file, std::string(reinterpret_cast<const char*>(data), size));
    tessary::platform::VirtualClock clock(0);
    tessary::platform::Trace trace(clock);
    trace.setConsole(false);
    trace.keepInMemory(true);

    const std::string setKey = "fuzz:set", countKey = "fuzz:count";
    std::map<std::string, Value> held;
    double counted = 0;
    {
        auto box =
            tessary::platform::openSqliteBox(file, "userSettings", files, trace, layer->name());
        const auto* memory = dynamic_cast<const MemoryBoxStore*>(box.get());
        FUZZ_CHECK(memory != nullptr);
        held = memory->entries();
        counted = box->get(countKey).number() + 2;
        box->set(setKey, Value("kept"));
        box->increment(countKey, 2);
        const tessary::platform::Status saved = box->save();
        if (!saved) std::fprintf(stderr, "%s\n%s", saved.message().c_str(), trace.recent().c_str());
        FUZZ_CHECK(saved.isOk());
        held = memory->entries();
    }
    auto again =
        tessary::platform::openSqliteBox(file, "userSettings", files, trace, layer->name());
    const auto* memory = dynamic_cast<const MemoryBoxStore*>(again.get());
    FUZZ_CHECK(memory != nullptr);
    for (const auto& [key, value] : held)
        FUZZ_CHECK(again->get(key) == value);
    // Nothing more either (a key that held nothing may be gone).
    for (const auto& [key, value] : memory->entries())
        FUZZ_CHECK(value.isAbsent() || held.count(key) != 0);
    FUZZ_CHECK(again->get(setKey) == Value("kept"));
    FUZZ_CHECK(again->get(countKey) == Value(counted));
    // The second run found the first one's box as it left it: nothing more was set aside.
    FUZZ_CHECK(!files.exists(fs::path(file.string() + ".damaged.2")));
    return 0;
}
