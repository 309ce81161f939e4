#pragma once

// A small, valid set of content files in a temporary folder, for tests that start the game.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "code/content.h"

namespace tessary::testing {

class ContentFixture {
  public:
    ContentFixture() {
        std::random_device seed;
        dir_ =
            std::filesystem::temp_directory_path() / ("tessary-content-" + std::to_string(seed()));
        std::filesystem::create_directories(dir_);
        for (int level = 1; level <= kLevelCount; ++level)
            write(levelFileName(level), "", kPuzzlesPerLevel);
        for (int theme = 1; theme <= kThemeCount; ++theme)
            write(themeFileName(theme), "name: Theme " + std::to_string(theme) + "\n",
                  kPuzzlesPerTheme);
    }
    ~ContentFixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ContentFixture(const ContentFixture&) = delete;
    ContentFixture& operator=(const ContentFixture&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

  private:
    void write(const std::string& name, const std::string& header, int count) {
        std::ofstream out(dir_ / name);
        out << header;
        for (int p = 1; p <= count; ++p)
            out << "hot spicy cold dog fire\n";
    }
    std::filesystem::path dir_;
};

}  // namespace tessary::testing
