// The game started headless as a process, on every build target: what it traces and what it
// leaves in the store.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/content_fixture.h"
#include "tests/files.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using testing::readFile;
using testing::readTrace;

// Every stored key and value, from whichever back-end the target uses.
std::map<std::string, Json> readStore(const fs::path& data, const std::string& target) {
    std::map<std::string, Json> store;
    if (target == "windows") {
        const Json file = Json::parse(readFile(data / "userSettings.json"));
        for (const auto& [key, value] : file.items())
            store[key] = value;
        return store;
    }
    sqlite3* db = nullptr;
    EXPECT_EQ(
        sqlite3_open_v2((data / "userSettings.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    EXPECT_EQ(
        sqlite3_prepare_v2(db, "SELECT key, kind, value FROM userSettings", -1, &select, nullptr),
        SQLITE_OK);
    while (sqlite3_step(select) == SQLITE_ROW) {
        const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        const int kind = sqlite3_column_int(select, 1);
        if (kind == 1) store[key] = sqlite3_column_int(select, 2) != 0;
        if (kind == 2) store[key] = sqlite3_column_double(select, 2);
        if (kind == 3) store[key] = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return store;
}

class StartupScenario : public ::testing::TestWithParam<std::string> {
  protected:
    int run() {
        const fs::path trace = data_ / "trace.jsonl";
        const std::string command =
            std::string(TESSARY_BINARY) + " --headless --clock 1700000000 --target " + GetParam() +
            " --content " + content_.dir().string() + " --data-dir " + data_.path().string() +
            // A port nobody listens on: the bulletin's request fails at once, off the network.
            " --news-host http://127.0.0.1:9/" + " --trace " + trace.string() + " 2>/dev/null";
        const int status = std::system(command.c_str());
        trace_ = readTrace(trace);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The trace's events in order, without console lines.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const Json& line : trace_)
            if (line["ev"] != "log") out.push_back(line["ev"].get<std::string>());
        return out;
    }

    testing::ContentFixture content_;
    const testing::TempDir data_{"tessary-startup-"};
    std::vector<Json> trace_;
};

TEST_P(StartupScenario, AFreshStartTracesItsEffectsInOrderAndWritesEveryDefault) {
    const std::string target = GetParam();
    ASSERT_EQ(run(), 0);

    std::vector<std::string> expected;
    // The advertising networks start first: the interstitial network's session and its two
    // pre-loads, and where videos are offered the video network.
    if (target == "apple" || target == "google") expected.insert(expected.end(), 4, "ad");
    if (target == "amazon") expected.insert(expected.end(), 3, "ad");
    if (target == "apple" || target == "google" || target == "amazon")
        expected.push_back("analytics-init");
    // init saves the defaults, then applies the stored sound switch, which saves again.
    expected.insert(expected.end(), {"save", "save"});
    // Every target with a bulletin file asks for it once the progress model is ready.
    if (target != "none") expected.push_back("http-get");
    expected.insert(expected.end(), {"scene", "event", "save", "notify-cancel-all"});
    if (target == "apple") expected.push_back("leaderboard");
    expected.insert(expected.end(), {"event", "notify-cancel-all"});
    EXPECT_EQ(events(), expected);

    const auto store = readStore(data_.path(), target);
    EXPECT_EQ(store.size(), 202u);
    EXPECT_EQ(store.at("sound"), true);
    EXPECT_EQ(store.at("showAds"), true);
    EXPECT_EQ(store.at("newsTag"), "none");
    EXPECT_EQ(store.at("numOpens"), 1);
    EXPECT_EQ(store.at("coins"), 0);
    EXPECT_EQ(store.at("level40IsUnlocked"), false);
    EXPECT_EQ(store.at("theme06Score"), 0);
    EXPECT_EQ(store.count("showedContinue"), 0u);
}

TEST_P(StartupScenario, ASecondRunKeepsTheStoredValues) {
    ASSERT_EQ(run(), 0);
    auto first = readStore(data_.path(), GetParam());
    ASSERT_EQ(run(), 0);
    auto second = readStore(data_.path(), GetParam());
    EXPECT_EQ(second.at("numOpens"), 2);
    first.erase("numOpens");
    second.erase("numOpens");
    EXPECT_EQ(first, second);
}

TEST_P(StartupScenario, ADamagedStoreIsKeptAsideAndTheGameRunsOn) {
    const std::string file = GetParam() == "windows" ? "userSettings.json" : "userSettings.sqlite";
    const std::string garbage = "{\"coins\": 120, \"level01Sc";  // torn in the middle
    std::ofstream(data_ / file, std::ios::binary) << garbage;
    ASSERT_EQ(run(), 0);
    ASSERT_TRUE(fs::exists(data_ / (file + ".damaged")));
    EXPECT_EQ(readFile(data_ / (file + ".damaged")), garbage);
    const std::vector<std::string> seen = events();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "scene"), seen.end());
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, StartupScenario,
                         ::testing::Values("apple", "google", "amazon", "nook", "windows", "none"));

}  // namespace
}  // namespace tessary
