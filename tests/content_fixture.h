#pragma once

// A small, valid set of content files in a temporary folder, for tests that start the game.

#include <filesystem>
#include <fstream>
#include <string>

#include "code/content.h"
#include "tests/files.h"

namespace tessary::testing {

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
