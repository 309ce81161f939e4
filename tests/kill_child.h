// Runs a helper program and kills it with SIGKILL at a chosen moment, for the tests that check
// what a killed game leaves on disk.

#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessary::testing {

struct KilledChild {
    bool started = false;  // the program could be spawned
    bool killed = false;   // it ended by our SIGKILL, not on its own
    std::string out;       // everything it wrote on stdout, up to its last whole line
};

// What to wait for before the delay starts: nothing (the delay counts from the launch), or a
// state of the program's stdout so far, waited for until the program is gone or `limit` passes.
struct KillWhen {
    std::function<bool(const std::string& out)> ready;
    std::chrono::seconds limit{60};
    std::chrono::microseconds delay{0};
};

// Spawns `argv` (argv[0] is the program's path) with its stdout on a pipe and its stderr in
// `errFile` when one is given (inherited otherwise), kills it as `when` says, reaps it and reads
// the rest of what it wrote.
KilledChild spawnAndKill(const std::vector<std::string>& argv, const KillWhen& when,
                         const std::optional<std::filesystem::path>& errFile = std::nullopt);

}  // namespace tessary::testing
