// Crash safety of both store back-ends: a helper process saves the 202-key store in a loop and is
// killed with SIGKILL at random moments; after every kill the store must load cleanly and hold
// the last save the helper reported as completed (or the one it was finishing), never older
// values and never a mix of two saves.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "code/kvdata.h"
#include "platform/clock.h"
#include "platform/sqlite/box_store.h"
#include "platform/storage.h"
#include "platform/trace.h"
#include "tests/files.h"
#include "tests/kill_child.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

struct CrashCase {
    const char* target;
    const char* backend;
    int kills;  // half at any moment from launch on, half once the loop is running
    unsigned seed;
};

void PrintTo(const CrashCase& c, std::ostream* os) {
    *os << c.backend << " (" << c.kills << " kills, seed " << c.seed << ")";
}

// When the kill is aimed.
enum class KillWindow {
    FromLaunch,        // the delay counts from the launch: kills during loading too
    AfterFirstReport,  // the delay counts from the first completed save: kills inside the loop
};

// What one run of the helper reported before it was killed.
struct ChildRun {
    long long lastCompleted = -1;  // -1: no save reported
    bool killed = false;           // ended by our SIGKILL (not by a failed save)
};

// Starts the helper, lets it run for `delay` after the start of `window`, kills it and collects
// the counters it printed.
ChildRun runAndKill(const char* target, const fs::path& dir, KillWindow window,
                    std::chrono::microseconds delay) {
    testing::KillWhen when;
    if (window == KillWindow::AfterFirstReport) {
        when.ready = [](const std::string& out) { return out.find('\n') != std::string::npos; };
        when.limit = std::chrono::seconds(10);
    }
    when.delay = delay;
    const testing::KilledChild child =
        testing::spawnAndKill({TESSARY_CRASH_SAVER, target, dir.string()}, when);
    ChildRun run;
    if (!child.started) return run;
    run.killed = child.killed;
    const std::string& out = child.out;
    const std::size_t end = out.rfind('\n');
    if (end != std::string::npos && end > 0) {
        const std::size_t previous = out.rfind('\n', end - 1);
        const std::size_t from = previous == std::string::npos ? 0 : previous + 1;
        run.lastCompleted = std::atoll(out.substr(from, end - from).c_str());
    }
    return run;
}

class KvDataCrashTest : public ::testing::TestWithParam<CrashCase> {
  protected:
    const testing::TempDir dir_{"tessary-crash-"};
};

TEST_P(KvDataCrashTest, EveryKillLeavesTheLastCompletedSave) {
    const CrashCase& c = GetParam();
    std::mt19937 random(c.seed);
    // Start-up of the helper takes a few milliseconds and a save one or two: the ranges cover
    // kills during loading, during the first save and in the middle of later saves.
    std::uniform_int_distribution<int> fromLaunchUs(0, 10'000);
    std::uniform_int_distribution<int> inLoopUs(0, 5'000);
    long long stored = 0;  // counter found on disk after the previous kill
    int killedMidRun = 0;
    for (int kill = 0; kill < c.kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const bool inLoop = kill % 2 == 1;
        const ChildRun run = runAndKill(
            c.target, dir_.path(), inLoop ? KillWindow::AfterFirstReport : KillWindow::FromLaunch,
            std::chrono::microseconds(inLoop ? inLoopUs(random) : fromLaunchUs(random)));
        ASSERT_TRUE(run.killed) << "the helper ended by itself: a save failed";
        const long long reported = run.lastCompleted >= 0 ? run.lastCompleted : stored;
        if (run.lastCompleted >= 0) ++killedMidRun;

        platform::VirtualClock clock(0);
        platform::Trace trace(clock);
        trace.keepInMemory(true);
        trace.setConsole(false);
        platform::RealFileSystem files;
        const auto boxes = platform::makeSqliteBoxStores();
        KvData data(*platform::parseTarget(c.target), dir_.path(), files, *boxes, trace);
        ASSERT_EQ(data.backend(), c.backend);
        // A clean load logs nothing: no damaged file, nothing moved aside.
        ASSERT_EQ(trace.recent(), "");
        // Nothing moved aside, and no temporary file of a save that died left behind.
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            const std::string name = entry.path().filename().string();
            ASSERT_EQ(name.find(".damaged"), std::string::npos) << name;
            ASSERT_EQ(name.find(".tmp."), std::string::npos) << name;
        }

        const platform::Value counter = data.get("counter");
        const long long found = counter.isAbsent() ? 0 : static_cast<long long>(counter.number());
        ASSERT_TRUE(counter.isAbsent() || counter.isNumber());
        // The save in flight at the kill may or may not have landed; nothing older is allowed.
        ASSERT_GE(found, reported);
        ASSERT_LE(found, reported + 1);
        if (found > 0) {
            // Every key comes from the same save.
            for (int i = 1; i <= 201; ++i) {
                char key[16];
                std::snprintf(key, sizeof key, "value%03d", i);
                ASSERT_EQ(data.get(key), platform::Value(static_cast<double>(found))) << key;
            }
        }
        stored = found;
    }
    // At least the aimed half of the kills landed inside the save loop.
    EXPECT_GE(killedMidRun, c.kills / 2);
    // Each run killed inside the loop had completed a save first, so the counter kept growing.
    EXPECT_GE(stored, killedMidRun);
}

INSTANTIATE_TEST_SUITE_P(Backends, KvDataCrashTest,
                         ::testing::Values(CrashCase{"none", "box", 300, 20240611},
                                           CrashCase{"windows", "file", 300, 20240612}),
                         [](const auto& info) { return std::string(info.param.backend); });

}  // namespace
}  // namespace tessary
