// Ten puzzles won through the real game binary, headless, by a script that taps the tiles by
// their automation names: the trace must show the sounds, saves and analytics of each win in
// order and at their times, and the rate prompt after the tenth.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "code/content.h"
#include "code/gameplay/board.h"
#include "platform/options.h"
#include "platform/storage.h"
#include "tests/files.h"

namespace tessary::gameplay {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kWins = 10;

// The level 1 answers, from the shipped content.
std::vector<std::string> levelOneAnswers() {
    platform::RealFileSystem files;
    const LoadedContent content = loadContent(files, fs::path(TESSARY_SOURCE_DIR) / "levels");
    std::vector<std::string> answers;
    for (const Puzzle& p : content.levels.at(0))
        answers.push_back(p.at(0));
    return answers;
}

// The tiles a player taps to spell the answer of level 1 puzzle `puzzle`.
std::vector<int> tilesFor(const std::string& answer, int puzzle) {
    platform::Random random;
    Board board = Board::forPuzzle(answer, 1, puzzle, random, 0);
    std::vector<int> tiles;
    for (char c : answer) {
        const int t = board.freeTileWithLetter(std::string(1, c));
        board.touch(t);
        tiles.push_back(t);
    }
    return tiles;
}

class GameplayRunner : public ::testing::Test {
  protected:
    std::vector<Json> run(const std::string& name) {
        const auto answers = levelOneAnswers();
        std::ofstream script(dir_ / (name + ".txt"));
        script << "wait 500\n";
        for (int p = 1; p <= kWins; ++p) {
            for (int t : tilesFor(answers.at(p - 1), p))
                script << "tap-id tile:" << t << "\nwait 100\n";
            script << "wait 1100\n";
            if (p == kWins) script << "alert 1\n";
            script << "tap-id continue\nwait 100\n";
        }
        script << "dump " << (dir_ / (name + ".json")).string() << "\n";
        script.close();
        const fs::path trace = dir_ / (name + ".jsonl");
        const std::string command =
            std::string(TESSARY_BINARY) +
            " --headless --clock 1700000000 --target apple --data-dir " +
            (dir_ / (name + "-data")).string() + " --open level:1:1 --script " +
            (dir_ / (name + ".txt")).string() + " --trace " + trace.string() + " 2>/dev/null";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        std::vector<Json> effects;
        for (Json& line : testing::readTrace(trace))
            if (line.at("ev") != "log") effects.push_back(std::move(line));
        return effects;
    }

    testing::TempDir dir_{"tessary-gameplay-runner-"};
};

TEST_F(GameplayRunner, TenScriptedWinsTraceTheirEffectsInOrderAndOnTime) {
    const std::vector<Json> trace = run("a");
    ASSERT_FALSE(trace.empty());
    const auto isSound = [](const Json& j, const char* name) {
        return j.at("ev") == "sound" && j.at("name") == name;
    };
    int wins = 0;
    for (std::size_t i = 0; i < trace.size(); ++i) {
        if (!isSound(trace[i], "tap3")) continue;
        ++wins;
        SCOPED_TRACE("win " + std::to_string(wins));
        const double won = trace[i].at("t");
        // Right after the last tap, at the same moment: the continue hint's save (on the first
        // win only), the one save of the win (progress, prize, play time and win count), the
        // leaderboard, then analytics.
        std::vector<std::string> atWin;
        std::size_t j = i + 1;
        for (; j < trace.size() && trace[j].at("t") == won && trace[j].at("ev") != "key"; ++j)
            atWin.push_back(trace[j].at("ev"));
        const std::vector<std::string> firstWin{"save", "save", "leaderboard", "analytics"};
        const std::vector<std::string> laterWin{"save", "leaderboard", "analytics"};
        EXPECT_EQ(atWin, wins == 1 ? firstWin : laterWin);
        const Json& analytics = trace[j - 1];
        EXPECT_EQ(analytics.at("name"), "puzzleCompleted");
        EXPECT_EQ(analytics.at("params"), (Json{{"hintsUsed", 0}, {"totalTimeSeconds", 0}}));

        // Then, in time: the right answer when the 100 ms fade ends (on the next frame), the
        // coins at 750 ms, the prompt at 1000 ms after the tenth win, the continue touch.
        std::vector<std::pair<std::string, double>> later;
        for (std::size_t k = j; k < trace.size() && later.size() < 4; ++k) {
            const Json& e = trace[k];
            if (e.at("ev") == "sound" || e.at("ev") == "alert")
                later.emplace_back(
                    e.at("ev") == "alert" ? "alert" : e.at("name").get<std::string>(),
                    e.at("t").get<double>() - won);
            if (e.at("ev") == "scene") break;
        }
        ASSERT_GE(later.size(), 3u);
        EXPECT_EQ(later[0].first, "right");
        EXPECT_GE(later[0].second, 100);
        EXPECT_LE(later[0].second, 100 + 17);
        EXPECT_EQ(later[1], (std::pair<std::string, double>{"coins", 750}));
        if (wins == kWins) {
            ASSERT_EQ(later.size(), 4u);
            EXPECT_EQ(later[2], (std::pair<std::string, double>{"alert", 1000}));
            EXPECT_EQ(later[3].first, "clack");  // "No Thanks"
        } else {
            EXPECT_EQ(later[2].first, "clack");  // the continue touch
        }
    }
    EXPECT_EQ(wins, kWins);

    // The prompt is the rate prompt; the run ends on puzzle 11 with 100 coins.
    bool prompted = false;
    for (const Json& e : trace)
        if (e.at("ev") == "alert") {
            prompted = true;
            EXPECT_EQ(e.at("title"), "Enjoying Tessary?");
        }
    EXPECT_TRUE(prompted);
    const Json dump = Json::parse(testing::readFile(dir_ / "a.json"));
    EXPECT_EQ(dump.at("scene"), "gameplay");
    bool counter = false;
    std::function<void(const Json&)> find = [&](const Json& node) {
        if (node.value("text", "") == "100" && node.at("y") == 22) counter = true;
        for (const Json& child : node.value("children", Json::array()))
            find(child);
    };
    find(dump.at("tree"));
    EXPECT_TRUE(counter) << "the coin counter shows the ten prizes";

    // The same script on the same clock gives the same trace.
    EXPECT_EQ(run("b"), trace);
}

TEST(OpenOption, NamesAPuzzleOfALevelOrATheme) {
    struct Case {
        const char* value;
        bool ok;
        const char* kind;
        int number;
        int puzzle;
    };
    const Case cases[] = {
        {"level:3:12", true, "level", 3, 12},
        {"theme:6:50", true, "theme", 6, 50},
        {"level:3", false, "", 0, 0},
        {"level:0:1", false, "", 0, 0},
        {"level:1:0", false, "", 0, 0},
        {"world:1:1", false, "", 0, 0},
        {"level:x:1", false, "", 0, 0},
        {"level:1:2:3", false, "", 0, 0},
        {"", false, "", 0, 0},
    };
    for (const Case& c : cases) {
        const char* argv[] = {"tessary", "--open", c.value};
        const auto parsed = platform::parseOptions(3, argv);
        if (!c.ok) {
            ASSERT_TRUE(!parsed.isOk()) << c.value;
            EXPECT_NE(parsed.error().message().find("--open"), std::string::npos);
            continue;
        }
        ASSERT_TRUE(parsed.isOk()) << c.value;
        const auto& open = parsed.value().open;
        ASSERT_TRUE(open.has_value()) << c.value;
        EXPECT_EQ(open->kind, c.kind);
        EXPECT_EQ(open->number, c.number);
        EXPECT_EQ(open->puzzle, c.puzzle);
    }
}

}  // namespace
}  // namespace tessary::gameplay
