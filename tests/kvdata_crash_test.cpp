// Crash safety of both store back-ends: a helper process saves the 202-key store in a loop and is
// killed with SIGKILL at random moments; after every kill the store must load cleanly and hold
// the last save the helper reported as completed (or the one it was finishing), never older
// values and never a mix of two saves.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

extern char** environ;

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

// Reads from `fd` into `out` until it holds a whole line, the writer is gone or 10 s pass.
void readFirstLine(int fd, std::string& out) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return;
        if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
    }
}

// Starts the helper, lets it run for `delay` after the start of `window`, kills it and collects
// the counters it printed.
ChildRun runAndKill(const char* target, const fs::path& dir, KillWindow window,
                    std::chrono::microseconds delay) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::string program = TESSARY_CRASH_SAVER;
    std::string targetArg = target;
    std::string dirArg = dir.string();
    char* argv[] = {program.data(), targetArg.data(), dirArg.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ChildRun run;
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return run;
    }
    std::string out;
    if (window == KillWindow::AfterFirstReport) readFirstLine(pipeFds[0], out);
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;

    // Everything the helper printed is in the pipe; only whole lines count as reported.
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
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
