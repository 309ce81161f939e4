// A save loop to be killed: the crash-safety test starts it, kills it with SIGKILL at a random
// moment and then checks that the store on disk loads and has lost nothing that was reported.
//
//   crash_saver TARGET DOCUMENTS_DIR
//
// The store holds 202 keys: "counter" and "value001" to "value201". Each round raises the
// counter by one, sets every other key to the counter's new value (so that a save writes the
// whole store, and a torn save would show as keys that disagree), saves, and only then prints
// the counter on its own line. The loop ends when stdout goes away (the test is gone) or a save
// fails (exit status 1).

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "code/kvdata.h"
#include "platform/clock.h"
#include "platform/sqlite/box_store.h"
#include "platform/storage.h"
#include "platform/trace.h"

namespace {

int run(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: crash_saver TARGET DOCUMENTS_DIR\n");
        return 2;
    }
    // Writing to a closed pipe ends the process instead of looping on failed prints.
    std::signal(SIGPIPE, SIG_DFL);

    tessary::platform::SystemClock clock;
    tessary::platform::Trace trace(clock);
    tessary::platform::RealFileSystem files;
    const auto target = tessary::platform::parseTarget(argv[1]);
    if (!target) {
        std::fprintf(stderr, "unknown target %s\n", argv[1]);
        return 2;
    }
    const auto boxes = tessary::platform::makeSqliteBoxStores();
    tessary::KvData data(*target, argv[2], files, *boxes, trace);

    constexpr int kOtherKeys = 201;
    std::vector<std::string> keys;
    for (int i = 1; i <= kOtherKeys; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "value%03d", i);
        keys.emplace_back(name);
    }
    for (;;) {
        data.increment("counter", 1);
        const double counter = data.get("counter").number();
        for (const std::string& key : keys)
            data.set(key, counter);
        if (!data.save()) return 1;
        if (std::printf("%.0f\n", counter) < 0 || std::fflush(stdout) != 0) return 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "crash_saver: %s\n", e.what());
        return 1;
    }
}
