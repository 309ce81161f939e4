// Nothing a player earns or pays for is lost or kept by halves when the game is killed: a helper
// plays the real screens on a store on disk (wins, hints, unlocks, resets) and announces each
// operation before it causes it; the test kills it with SIGKILL at a random moment, opens the
// store and compares it with a ledger kept from the announcements. The store must hold exactly
// the operations that were reported done, plus possibly a prefix of the one under way; coins,
// hint and win counts, solved counts, completions and unlocks included.
//
// TESSARY_LEDGER_KILLS sets the number of kills per store (default 40); the long run in
// bench/run-ledger-kills sets it to 500.

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "code/kvdata.h"
#include "code/settings.h"
#include "platform/clock.h"
#include "platform/sqlite/box_store.h"
#include "platform/storage.h"
#include "platform/trace.h"
#include "tests/files.h"
#include "tests/kill_child.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr int kLevels = 40;
constexpr int kThemes = 6;
constexpr int kStartingCoins = 20000;  // enough for unlocks and paid hints early on

struct PackState {
    int solved = 0;
    bool completed = false;
    bool unlocked = false;
    bool operator==(const PackState&) const = default;
};

// What the store should hold: only the values that the player's operations change.
struct Ledger {
    long long coins = kStartingCoins;
    int hintsUsed = 0;
    int numWins = 0;
    std::array<PackState, kLevels> levels{};
    std::array<PackState, kThemes> themes{};
    bool operator==(const Ledger&) const = default;

    // Applies one announced operation; false for one this ledger does not know.
    bool apply(const std::string& operation) {
        std::istringstream in(operation);
        std::string verb, kind;
        in >> verb >> kind;
        if (verb == "hint") {
            const int price = kind == "solve" ? 300 : kind == "reorder" ? 0 : 100;
            if (kind != "solve" && kind != "reorder" && kind != "remove" && kind != "reveal")
                return false;
            coins -= price;
            ++hintsUsed;
            return true;
        }
        int number = 0;
        in >> number;
        PackState* pack = nullptr;
        if (kind == "level" && number >= 1 && number <= kLevels)
            pack = &levels[static_cast<std::size_t>(number - 1)];
        if (kind == "theme" && number >= 1 && number <= kThemes)
            pack = &themes[static_cast<std::size_t>(number - 1)];
        if (pack == nullptr) return false;
        if (verb == "win") {
            int puzzle = 0;
            in >> puzzle;
            // A puzzle beyond the solved count is new: it moves the count on, and pays while
            // the level or theme has not been completed. A replay changes neither.
            const bool fresh = puzzle > pack->solved;
            if (fresh && !pack->completed) coins += 10;
            if (fresh) {
                pack->solved = puzzle;
                if (puzzle == (kind == "level" ? 40 : 50)) pack->completed = true;
            }
            ++numWins;
            return true;
        }
        if (verb == "unlock") {
            coins -= 500;
            pack->unlocked = true;
            return true;
        }
        if (verb == "reset") {
            pack->solved = 0;
            return true;
        }
        return false;
    }

    std::string describe() const {
        std::ostringstream out;
        out << "coins " << coins << ", hints " << hintsUsed << ", wins " << numWins;
        for (int i = 0; i < kLevels + kThemes; ++i) {
            const bool level = i < kLevels;
            const PackState& p = level ? levels[static_cast<std::size_t>(i)]
                                       : themes[static_cast<std::size_t>(i - kLevels)];
            if (p == PackState{}) continue;
            out << "; " << (level ? "level " : "theme ") << (level ? i + 1 : i - kLevels + 1)
                << ": " << p.solved << (p.completed ? " completed" : "")
                << (p.unlocked ? " unlocked" : "");
        }
        return out.str();
    }
};

// The same values as the store on disk holds them now.
Ledger readStore(const char* target, const fs::path& dir, std::string& log) {
    platform::VirtualClock clock(0);
    platform::Trace trace(clock);
    trace.keepInMemory(true);
    trace.setConsole(false);
    platform::RealFileSystem files;
    const auto boxes = platform::makeSqliteBoxStores();
    KvData data(*platform::parseTarget(target), dir, files, *boxes, trace);
    log = trace.recent();
    const auto number = [&](const std::string& key) {
        const platform::Value v = data.get(key);
        return v.isNumber() ? static_cast<long long>(v.number()) : 0;
    };
    Ledger stored;
    stored.coins = number("coins");
    stored.hintsUsed = static_cast<int>(number("hintsUsed"));
    stored.numWins = static_cast<int>(number("numWins"));
    for (int l = 1; l <= kLevels; ++l) {
        PackState& p = stored.levels[static_cast<std::size_t>(l - 1)];
        p.solved = static_cast<int>(number(levelKey(l, "PuzzlesCompleted")));
        p.completed = data.get(levelKey(l, "IsCompleted")).isSet();
        p.unlocked = data.get(levelKey(l, "IsUnlocked")).isSet();
    }
    for (int t = 1; t <= kThemes; ++t) {
        PackState& p = stored.themes[static_cast<std::size_t>(t - 1)];
        p.solved = static_cast<int>(number(themeKey(t, "PuzzlesCompleted")));
        p.completed = data.get(themeKey(t, "IsCompleted")).isSet();
        p.unlocked = data.get(themeKey(t, "IsUnlocked")).isSet();
    }
    return stored;
}

void seedStore(const char* target, const fs::path& dir) {
    platform::VirtualClock clock(0);
    platform::Trace trace(clock);
    trace.setConsole(false);
    platform::RealFileSystem files;
    const auto boxes = platform::makeSqliteBoxStores();
    KvData data(*platform::parseTarget(target), dir, files, *boxes, trace);
    data.set("coins", kStartingCoins);
    ASSERT_TRUE(data.save().isOk());
}

// What one run of the player announced before it was killed.
struct PlayerRun {
    std::vector<std::string> done;     // operations reported done, in order
    std::vector<std::string> pending;  // the operations announced last and not reported yet
    bool killed = false;               // ended by our SIGKILL
    std::string stderrText;
};

std::vector<std::string> splitOperations(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ';');)
        out.push_back(part);
    return out;
}

enum class KillWindow { FromLaunch, AfterFirstOperation };

PlayerRun playAndKill(const char* target, const fs::path& dir, unsigned seed, KillWindow window,
                      std::chrono::microseconds delay, const fs::path& errFile) {
    PlayerRun run;
    testing::KillWhen when;
    if (window == KillWindow::AfterFirstOperation)
        when.ready = [](const std::string& out) {
            return out.find("\ndone\n") != std::string::npos;
        };
    when.delay = delay;
    const testing::KilledChild child = testing::spawnAndKill(
        {TESSARY_LEDGER_PLAYER, target, dir.string(), std::to_string(seed)}, when, errFile);
    if (!child.started) return run;
    run.killed = child.killed;
    std::istringstream lines(child.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("begin ", 0) == 0) {
            run.pending = splitOperations(line.substr(6));
        } else if (line == "done") {
            run.done.insert(run.done.end(), run.pending.begin(), run.pending.end());
            run.pending.clear();
        } else if (line == "void") {
            run.pending.clear();
        }
    }
    std::ostringstream err;
    err << std::ifstream(errFile).rdbuf();
    run.stderrText = err.str();
    return run;
}

int killsPerStore() {
    if (const char* set = std::getenv("TESSARY_LEDGER_KILLS"))
        if (const int n = std::atoi(set); n > 0) return n;
    return 40;
}

struct LedgerCase {
    const char* target;
    const char* backend;
    unsigned seed;
};

void PrintTo(const LedgerCase& c, std::ostream* os) {
    *os << c.backend << " (seed " << c.seed << ")";
}

class LedgerKillTest : public ::testing::TestWithParam<LedgerCase> {
  protected:
    const testing::TempDir dir_{"tessary-ledger-"};
};

TEST_P(LedgerKillTest, EveryKillLeavesTheCoinsAndProgressOfTheSavedOperations) {
    const LedgerCase& c = GetParam();
    const int kills = killsPerStore();
    const fs::path data = dir_.path() / "data";
    seedStore(c.target, data);
    std::mt19937 random(c.seed);
    // A player's start-up takes some milliseconds and an operation about one: the ranges reach
    // into the start, the first saves and the middle of a run of operations.
    std::uniform_int_distribution<int> fromLaunchUs(0, 60'000);
    std::uniform_int_distribution<int> inPlayUs(0, 20'000);

    Ledger ledger;
    int operations = 0;
    int midOperation = 0;  // kills with an operation announced and not yet reported done
    int landedInFlight = 0;
    int mismatches = 0;
    std::map<std::string, int> caughtIn;  // kills inside an operation, by its first step's kind
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const bool inPlay = kill % 2 == 1;
        const PlayerRun run =
            playAndKill(c.target, data, c.seed * 1000 + static_cast<unsigned>(kill),
                        inPlay ? KillWindow::AfterFirstOperation : KillWindow::FromLaunch,
                        std::chrono::microseconds(inPlay ? inPlayUs(random) : fromLaunchUs(random)),
                        dir_.path() / "player-stderr.txt");
        ASSERT_TRUE(run.killed) << "the player ended by itself: " << run.stderrText;

        for (const std::string& op : run.done) {
            ASSERT_TRUE(ledger.apply(op)) << "unknown operation: " << op;
            ++operations;
        }
        if (!run.pending.empty()) {
            ++midOperation;
            const std::string& first = run.pending.front();
            ++caughtIn[first.substr(0, first.find(' ', first.find(' ') + 1))];
        }
        // What the disk may hold: the operations done, and any prefix of those under way.
        std::vector<Ledger> allowed{ledger};
        for (const std::string& op : run.pending) {
            allowed.push_back(allowed.back());
            ASSERT_TRUE(allowed.back().apply(op)) << "unknown operation: " << op;
        }

        std::string log;
        const Ledger stored = readStore(c.target, data, log);
        EXPECT_EQ(log, "") << "the store did not open cleanly";
        std::optional<std::size_t> match;
        for (std::size_t i = 0; i < allowed.size() && !match; ++i)
            if (stored == allowed[i]) match = i;
        if (!match) {
            ++mismatches;
            ADD_FAILURE() << "the store holds\n  " << stored.describe() << "\nthe ledger says\n  "
                          << ledger.describe()
                          << "\nunder way: " << ::testing::PrintToString(run.pending);
            ledger = stored;
            continue;
        }
        if (*match > 0) ++landedInFlight;
        ledger = allowed[*match];
    }
    std::cout << c.backend << ": " << kills << " kills, " << operations
              << " operations reported done, " << midOperation << " kills inside an operation ("
              << landedInFlight << " of them already on disk), " << mismatches << " mismatches\n"
              << "  final: " << ledger.describe() << "\n  killed inside:";
    for (const auto& [kind, count] : caughtIn)
        std::cout << " " << kind << " " << count;
    std::cout << "\n";
    RecordProperty("kills", kills);
    RecordProperty("operations", operations);
    RecordProperty("mismatches", mismatches);
    EXPECT_EQ(mismatches, 0);
    // The aimed half of the kills came after an operation was done, so the game moved on.
    EXPECT_GE(operations, kills / 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, LedgerKillTest,
                         ::testing::Values(LedgerCase{"none", "box", 20261225},
                                           LedgerCase{"windows", "file", 20261226}),
                         [](const auto& info) { return std::string(info.param.backend); });

}  // namespace
}  // namespace tessary
