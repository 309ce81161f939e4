#pragma once

// Valid content for tests: records in memory, or a small set of files in a temporary folder for
// tests that start the game.

#include <filesystem>
#include <fstream>
#include <string>

#include "code/content.h"
#include "tests/files.h"

namespace tessary::testing {

// A passing set of records in memory: 40 levels of 40 puzzles, 6 named themes of 50.
inline LoadedContent validContent() {
    LoadedContent content;
    const Puzzle puzzle{"anvil", "forge", "hammer", "smith", "iron"};
    content.levels.assign(kLevelCount, LevelRecord(kPuzzlesPerLevel, puzzle));
    for (int t = 1; t <= kThemeCount; ++t)
        content.themes.push_back({"Theme " + std::to_string(t), {kPuzzlesPerTheme, puzzle}});
    return content;
}

class ContentFixture {
  public:
    ContentFixture() {
        for (int level = 1; level <= kLevelCount; ++level)
            write(levelFileName(level), "", kPuzzlesPerLevel);
        for (int theme = 1; theme <= kThemeCount; ++theme)
            write(themeFileName(theme), "name: Theme " + std::to_string(theme) + "\n",
                  kPuzzlesPerTheme);
    }

    const std::filesystem::path& dir() const { return dir_.path(); }

  private:
    void write(const std::string& name, const std::string& header, int count) {
        std::ofstream out(dir_ / name);
        out << header;
        for (int p = 1; p <= count; ++p)
            out << "hot spicy cold dog fire\n";
    }
    TempDir dir_{"tessary-content-"};
};

}  // namespace tessary::testing
