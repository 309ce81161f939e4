// The README's example script plays as the README says: run as given there, it ends cleanly
// with a win behind it, back on the menu, and leaves its pictures and its dump.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/files.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

TEST(ExampleScript, PlaysAFirstGameToTheWinAndBackToTheMenu) {
    const testing::TempDir dir("tessary-example-");
    const std::string command = "cd " + dir.path().string() +
                                " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                TESSARY_BINARY + " --headless --data-dir data --script " +
                                (fs::path(TESSARY_SOURCE_DIR) / "examples" / "play.txt").string() +
                                " --trace trace.jsonl 2>stderr.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << testing::readFile(dir / "stderr.txt");

    std::vector<std::string> scenes;
    bool won = false;
    for (const nlohmann::json& line : testing::readTrace(dir / "trace.jsonl")) {
        if (line.at("ev") == "scene") scenes.push_back(line.at("name"));
        if (line.at("ev") == "analytics" && line.at("name") == "puzzleCompleted") won = true;
    }
    EXPECT_TRUE(won);
    EXPECT_EQ(scenes, (std::vector<std::string>{"mainmenu", "levels", "gameplay", "gameplay",
                                                "levels", "mainmenu"}));
    for (const char* file : {"puzzle.png", "win.png", "menu.json"})
        EXPECT_TRUE(fs::exists(dir / file)) << file;
}

}  // namespace
}  // namespace tessary
