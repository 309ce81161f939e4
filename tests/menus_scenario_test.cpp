// The menus played through the game binary, headless, as automation plays them: a first launch
// from the opening animation through the welcome and the tutorial back to the menu, and every way
// between the screens, the device back key included.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/content_fixture.h"
#include "tests/files.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr double kFrameMs = 1000.0 / 60.0;

class MenuScenario : public ::testing::Test {
  protected:
    // Runs `script` on a fresh data folder; answers the exit status.
    int run(const std::string& script, const std::string& target = "none") {
        std::ofstream(dir_ / "script.txt") << script;
        const std::string command =
            "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy " + std::string(TESSARY_BINARY) +
            " --headless --clock 1700000000 --target " + target + " --content " +
            content_.dir().string() + " --data-dir " + (dir_ / "data").string() + " --script " +
            (dir_ / "script.txt").string() + " --trace " + (dir_ / "trace.jsonl").string() + " 2>" +
            (dir_ / "stderr.txt").string();
        const int status = std::system(command.c_str());
        for (const Json& line : testing::readTrace(dir_ / "trace.jsonl"))
            if (line["ev"] != "log") trace_.push_back(line);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string err() { return testing::readFile(dir_ / "stderr.txt"); }
    // The trace lines of some kinds, in order.
    std::vector<Json> only(std::initializer_list<const char*> kinds) const {
        std::vector<Json> out;
        for (const Json& line : trace_)
            for (const char* kind : kinds)
                if (line["ev"] == kind) out.push_back(line);
        return out;
    }
    // The lines from the first one that matches `ev` and `field` = `value`.
    std::vector<Json> from(const std::string& ev, const std::string& field,
                           const Json& value) const {
        auto it = std::find_if(trace_.begin(), trace_.end(), [&](const Json& line) {
            return line["ev"] == ev && line.value(field, Json()) == value;
        });
        return {it, trace_.end()};
    }

    testing::ContentFixture content_;
    const testing::TempDir dir_{"tessary-menus-scenario-"};
    std::vector<Json> trace_;
};

// "name" of a sound line, "scene:NAME" of a scene line, "alert:TITLE", "answer:N".
std::vector<std::string> story(const std::vector<Json>& lines) {
    std::vector<std::string> out;
    for (const Json& line : lines) {
        const std::string ev = line["ev"];
        if (ev == "sound") out.push_back(line["name"]);
        if (ev == "scene") out.push_back("scene:" + line["name"].get<std::string>());
        if (ev == "alert") out.push_back("alert:" + line["title"].get<std::string>());
        if (ev == "alert-answer")
            out.push_back("answer:" + std::to_string(line["button"].get<int>()));
    }
    return out;
}

TEST_F(MenuScenario, AFirstLaunchWelcomesThePlayerAndTheTutorialLeadsBackToTheMenu) {
    const int status = run(R"(# taps before the glint are ignored
wait 300
tap-id play
wait 700
tap-id play
tap-id help
wait 500
# the welcome at 1500
alert 1
tap 160 300
tap 20 20
tap 300 550
tap 160 300
tap 160 300
tap 160 300
tap 160 300
wait 100
tap-id play
wait 100
tap-id back
wait 100
)");
    ASSERT_EQ(status, 0) << err();

    // The opening: each tile's sound at its time (stamped on the frame it falls in).
    struct Sound {
        double at;
        const char* name;
    };
    const Sound opening[] = {{550, "clack"},  {610, "clack"}, {670, "click"},  {750, "clack"},
                             {830, "clack"},  {920, "click"}, {1010, "clack"}, {1120, "click"},
                             {1240, "click"}, {1240, "right"}};
    const std::vector<Json> early = only({"sound", "scene", "alert"});
    ASSERT_GE(early.size(), 1 + std::size(opening));
    EXPECT_EQ(early[0], Json::parse(R"({"t":0,"ev":"scene","name":"mainmenu"})"));
    for (std::size_t i = 0; i < std::size(opening); ++i) {
        const Json& line = early[i + 1];
        EXPECT_EQ(line["ev"], "sound") << i;
        EXPECT_EQ(line["name"], opening[i].name) << opening[i].at;
        EXPECT_GE(line["t"].get<double>(), opening[i].at) << opening[i].name;
        EXPECT_LT(line["t"].get<double>(), opening[i].at + kFrameMs) << opening[i].name;
    }
    // Nothing answered the taps at 300 and 1000 ms: the next thing is the welcome.
    const Json& welcome = early[1 + std::size(opening)];
    EXPECT_EQ(welcome, Json::parse(R"({"t":1500,"ev":"alert","title":"Welcome!",)"
                                   R"("message":"Please check out the instructions before you )"
                                   R"(start playing.","buttons":["Continue"]})"));

    // Continue, seven pages with a click each, the menu; Play and back.
    const std::vector<std::string> expected{
        "alert:Welcome!", "answer:1",     "click", "scene:help",    "click", "click",
        "click",          "click",        "click", "click",         "click", "scene:mainmenu",
        "click",          "scene:levels", "clack", "scene:mainmenu"};
    EXPECT_EQ(story(from("alert", "title", "Welcome!")), expected);
}

TEST_F(MenuScenario, EveryWayBetweenTheScreensAndTheBackKeyOnGoogle) {
    const int status = run(R"(wait 1600
alert-close
wait 600
tap-id options
tap-id back
tap-id help
key back
tap-id play
wait 600
tap-id back
tap-id play
wait 600
tap-id level:1
wait 500
key back
tap-id play
wait 600
tap-id level:1
wait 500
key back
key back
alert 2
key back
alert 1
)",
                           "google");
    ASSERT_EQ(status, 0) << err();
    const std::vector<std::string> expected{
        "scene:mainmenu", "alert:Welcome!",      "answer:0",       "scene:options",
        "scene:mainmenu", "scene:help",          "scene:mainmenu", "scene:levels",
        "scene:mainmenu", "scene:levels",        "scene:gameplay", "scene:mainmenu",
        "scene:levels",   "scene:gameplay",      "scene:mainmenu", "alert:Quit Tessary?",
        "answer:2",       "alert:Quit Tessary?", "answer:1"};
    std::vector<std::string> seen;
    for (const std::string& s : story(trace_))
        if (s.rfind("scene:", 0) == 0 || s.rfind("alert:", 0) == 0 || s.rfind("answer:", 0) == 0)
            seen.push_back(s);
    // The puzzle screen may show its own dialogs (an interstitial is not one): keep to ours.
    seen.erase(std::remove_if(seen.begin(), seen.end(),
                              [](const std::string& s) {
                                  return s.rfind("alert:", 0) == 0 && s != "alert:Welcome!" &&
                                         s != "alert:Quit Tessary?";
                              }),
               seen.end());
    EXPECT_EQ(seen, expected);
    // Quit asks the game to exit, and the run ends there with the exit event, which cancels
    // the reminders.
    const std::vector<Json> last = from("exit-request", "ev", "exit-request");
    ASSERT_EQ(last.size(), 3U) << "Quit asks the game to exit";
    EXPECT_EQ(last[1].value("name", ""), "exit");
    EXPECT_EQ(last[2].value("ev", ""), "notify-cancel-all");
}

}  // namespace
}  // namespace tessary
