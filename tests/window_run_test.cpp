// The game in a window rather than headless, on SDL's dummy video and audio drivers: the same
// start-up and a clean end of the run (in a build that checks for leaks, the whole way down).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "platform/sqlite/box_store.h"
#include "platform/storage.h"
#include "platform/trace.h"
#include "tests/files.h"

namespace {

namespace fs = std::filesystem;

class WindowRun : public ::testing::Test {
  protected:
    // Runs the game in a window with `script`; answers the exit status (-1 for a signal).
    int run(const std::string& script) {
        std::ofstream(dir_ / "script.txt") << script;
        const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                    std::string(TESSARY_BINARY) + " --data-dir " +
                                    (dir_ / "data").string() + " --script " +
                                    (dir_ / "script.txt").string() + " --trace " +
                                    (dir_ / "trace.jsonl").string() + " 2>/dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string trace() const { return tessary::testing::readFile(dir_ / "trace.jsonl"); }

    const tessary::testing::TempDir dir_{"tessary-window-"};
};

TEST_F(WindowRun, StartsDrawsAndShutsDownCleanly) {
    ASSERT_EQ(run("wait 300\nscreenshot " + (dir_ / "shot.png").string() + "\n"), 0);
    EXPECT_TRUE(fs::exists(dir_ / "shot.png"));
    EXPECT_NE(trace().find("\"ev\":\"scene\""), std::string::npos);
    EXPECT_NE(trace().find("\"name\":\"exit\""), std::string::npos);
}

TEST_F(WindowRun, AnExitRequestedByTheGameEndsTheRunCleanly) {
    ASSERT_EQ(run("wait 100\nexit\nwait 100\n"), 0);
    EXPECT_NE(trace().find("\"name\":\"exit\""), std::string::npos);
}

// Closing the window ends the run there: the rest of the script does not play on a game that
// has had its exit event (here a line that would fail with no dialog open).
TEST_F(WindowRun, ClosingTheWindowEndsTheScript) {
    std::ofstream(dir_ / "script.txt") << "wait 60000\nalert 1\n";
    const std::string command =
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec " + std::string(TESSARY_BINARY) +
        " --data-dir " + (dir_ / "data").string() + " --script " + (dir_ / "script.txt").string() +
        " --trace " + (dir_ / "trace.jsonl").string() + " 2>/dev/null";
    const pid_t game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // SDL turns SIGTERM into the window's close, as a window manager's close button does.
    for (int i = 0; i < 300 && trace().find("\"name\":\"start\"") == std::string::npos; ++i)
        usleep(20'000);
    kill(game, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(game, &status, 0), game);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself, not by the game";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(trace().find("\"ev\":\"fatal\""), std::string::npos) << trace();
    EXPECT_NE(trace().find("\"name\":\"exit\""), std::string::npos) << trace();
}

// A window's run ends its process as soon as the game has stopped, without taking the rest
// down: what each run saved is on disk for the next one, whose folder is free again, and the
// store was closed (its write-ahead log folded back in) rather than left to be recovered.
TEST_F(WindowRun, WhatEachRunSavedIsThereForTheNext) {
    ASSERT_EQ(run("wait 100\n"), 0);
    ASSERT_EQ(run("wait 100\n"), 0) << trace();
    const fs::path database = dir_ / "data" / "userSettings.sqlite";
    EXPECT_FALSE(fs::exists(database.string() + "-wal"));
    tessary::platform::VirtualClock clock(0);
    tessary::platform::Trace trace(clock);
    trace.setConsole(false);
    tessary::platform::RealFileSystem files;
    const auto box = tessary::platform::openSqliteBox(database, "userSettings", files, trace);
    EXPECT_EQ(box->get("numOpens").number(), 2);
}

}  // namespace
