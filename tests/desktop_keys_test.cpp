// The keyboard through the headless runner: on targets without a back key, Escape declines an
// open dialog and otherwise does what the screen's back arrow does; Return answers a dialog with
// one button. On the Android store targets Escape stays the device back key.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/files.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A first launch that closes the welcome and stands on the menu, ready, at 2800 ms.
constexpr const char* kOnTheMenu = "wait 2500\nalert-close\nwait 300\n";
constexpr double kReadyMs = 2800;

// The first puzzle's answer as the shipped content has it.
std::string firstAnswer() {
    std::istringstream in(testing::readFile(fs::path(TESSARY_SOURCE_DIR) / "levels/level01.txt"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') return line.substr(0, line.find(' '));
    return "";
}

// The script lines that type `word` on the keyboard.
std::string typed(const std::string& word) {
    std::string lines;
    for (char c : word)
        lines += std::string("key ") + c + "\n";
    return lines;
}

struct KeyCase {
    const char* name;
    const char* target;
    std::string args;    // extra command-line options
    std::string script;  // the whole script
    double fromMs;       // the trace is read from this time on
    // The screens entered, the dialogs shown and their answers, in order, as "scene:NAME",
    // "alert:MESSAGE" and "answer:BUTTON".
    std::vector<std::string> effects;
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c) {
    return os << c.name;
}

const std::string kGoBackQuestion =
    "alert:Are you sure you want to go back? You will lose all progress for this puzzle.";

std::vector<KeyCase> cases() {
    const std::string menu = kOnTheMenu;
    return {
        {"EscapeLeavesTheLevelsForTheMenu",
         "none",
         "",
         menu + "tap-id play\nkey escape\n",
         kReadyMs,
         {"scene:levels", "scene:mainmenu"}},
        {"EscapeLeavesTheOptionsForTheMenu",
         "windows",
         "",
         menu + "tap-id options\nkey Escape\n",
         kReadyMs,
         {"scene:options", "scene:mainmenu"}},
        {"EscapeLeavesTheTutorialForTheMenu",
         "none",
         "",
         menu + "tap-id help\ntap 160 300\nkey escape\n",
         kReadyMs,
         {"scene:help", "scene:mainmenu"}},
        {"EscapeOnTheMenuDoesNothing", "apple", "", menu + "key escape\nwait 100\n", kReadyMs, {}},
        {"EscapeLeavesAnUntouchedPuzzle",
         "none",
         "--open level:1:1",
         "wait 500\nkey escape\n",
         1,
         {"scene:levels"}},
        {"EscapeAsksBeforeLosingAPuzzleAndDeclinesTheQuestion",
         "none",
         "--open level:1:1",
         "wait 500\nkey " + firstAnswer().substr(0, 1) + "\nkey escape\nkey escape\nwait 100\n",
         1,
         {kGoBackQuestion, "answer:2"}},
        {"ReturnLeavesATwoButtonDialogOpen",
         "none",
         "--open level:1:1",
         "wait 500\nkey " + firstAnswer().substr(0, 1) + "\nkey escape\nkey return\nwait 100\n",
         1,
         {kGoBackQuestion}},
        {"EscapeDoesNothingOnceThePuzzleIsSolved",
         "none",
         "--open level:1:1",
         "wait 500\n" + typed(firstAnswer()) + "wait 1000\nkey escape\nwait 500\n",
         1000,
         {}},
        // Free coins are offered from the first win on; the menu then opens as at launch.
        {"EscapeDeclinesAnOfferWhoseDeclineComesFirst",
         "none",
         "--open level:1:1",
         "wait 500\n" + typed(firstAnswer()) +
             "wait 1000\nkey return\nwait 500\nkey escape\nkey escape\nwait 1600\n"
             "key escape\nwait 500\ntap-id freecoins\nkey escape\n",
         2500,
         {"alert:Please check out the instructions before you start playing.", "answer:0",
          "alert:Do you want watch a short video and get 50 free coins?", "answer:1"}},
        {"ReturnAnswersTheWelcome",
         "none",
         "",
         "wait 1600\nkey return\nwait 100\n",
         1,
         {"alert:Please check out the instructions before you start playing.", "answer:1",
          "scene:help"}},
        {"EscapeClosesTheWelcomeWithoutAButton",
         "none",
         "",
         "wait 1600\nkey escape\nwait 100\n",
         1,
         {"alert:Please check out the instructions before you start playing.", "answer:0"}},
        {"EscapeIsTheBackKeyOnTheAndroidStores",
         "google",
         "",
         menu + "key escape\nkey escape\ntap-id play\nkey escape\n",
         kReadyMs,
         {"alert:Do you want to quit and exit the game?", "answer:0", "scene:levels",
          "scene:mainmenu"}},
    };
}

class DesktopKeys : public ::testing::TestWithParam<KeyCase> {
  protected:
    // Runs the case's script headless; answers the exit status.
    int run(const KeyCase& c) {
        std::ofstream(dir_ / "script.txt") << c.script;
        const std::string command =
            "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + std::string(TESSARY_BINARY) +
            " --headless --clock 1700000000 --target " + c.target + " " + c.args + " --data-dir " +
            (dir_ / "data").string() + " --script " + (dir_ / "script.txt").string() + " --trace " +
            (dir_ / "trace.jsonl").string() + " 2>" + (dir_ / "stderr.txt").string();
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> effects(double fromMs) const {
        std::vector<std::string> seen;
        for (const Json& line : testing::readTrace(dir_ / "trace.jsonl")) {
            if (line.at("t").get<double>() < fromMs) continue;
            const std::string ev = line.at("ev");
            if (ev == "scene")
                seen.push_back("scene:" + line.at("name").get<std::string>());
            else if (ev == "alert")
                seen.push_back("alert:" + line.at("message").get<std::string>());
            else if (ev == "alert-answer")
                seen.push_back("answer:" + std::to_string(line.at("button").get<int>()));
        }
        return seen;
    }

    const testing::TempDir dir_{"tessary-keys-"};
};

TEST_P(DesktopKeys, DoWhatTheScreenWouldDoWithAFinger) {
    const KeyCase& c = GetParam();
    ASSERT_EQ(run(c), 0) << testing::readFile(dir_ / "stderr.txt");
    EXPECT_EQ(effects(c.fromMs), c.effects);
}

INSTANTIATE_TEST_SUITE_P(Keys, DesktopKeys, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

// The key names of a script are read in any case and traced in the game's own spelling; a name
// the game does not know passes as it is written.
TEST(ScriptKeys, NamesAreReadInAnyCase) {
    const testing::TempDir dir("tessary-key-names-");
    std::ofstream(dir / "script.txt") << "key escape\nkey RETURN\nkey s\nkey pageup\nkey Menu\n";
    const std::string command =
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + std::string(TESSARY_BINARY) +
        " --headless --data-dir " + (dir / "data").string() + " --script " +
        (dir / "script.txt").string() + " --trace " + (dir / "trace.jsonl").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> names;
    for (const Json& line : testing::readTrace(dir / "trace.jsonl"))
        if (line.at("ev") == "key" && line.at("phase") == "up") names.push_back(line.at("name"));
    EXPECT_EQ(names, (std::vector<std::string>{"Escape", "Return", "S", "PageUp", "Menu"}));
}

}  // namespace
}  // namespace tessary
