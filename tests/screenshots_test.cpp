// The README's screenshots are what the game draws: tools/make-screenshots draws them afresh with
// this build into a folder of the test's own, and each committed picture must match its new one
// pixel for pixel (the headless runner's software renderer draws the same pixels every run).

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "tests/files.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

const fs::path kCommitted = fs::path(TESSARY_SOURCE_DIR) / "docs" / "screenshots";

// Owns one decoded picture. `surface` stays null when the file cannot be loaded or converted, so
// callers check it before reading pixels.
struct Pixels {
    explicit Pixels(const fs::path& file) {
        if (SDL_Surface* loaded = IMG_Load(file.c_str())) {
            // PNGs may decode to palette, RGB or RGBA surfaces; one common format of four bytes a
            // pixel lets two pictures be compared byte by byte.
            surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(loaded);
        }
    }
    // SDL_FreeSurface ignores null, so a failed load needs no special case.
    ~Pixels() { SDL_FreeSurface(surface); }
    // A copy would free the same surface twice.
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    SDL_Surface* surface = nullptr;
};

// How many pixels of `a` and `b` differ; -1 when their sizes do.
long differingPixels(const Pixels& a, const Pixels& b) {
    // Both surfaces must be non-null here; the test asserts that before it calls.
    if (a.surface->w != b.surface->w || a.surface->h != b.surface->h) return -1;
    long differ = 0;
    for (int y = 0; y < a.surface->h; ++y) {
        // Rows are stepped by pitch, which may exceed the width times 4: a picture 3 pixels wide
        // has 12 bytes compared in each row, and any padding after them is ignored.
        const auto* rowA = static_cast<const Uint8*>(a.surface->pixels) + y * a.surface->pitch;
        const auto* rowB = static_cast<const Uint8*>(b.surface->pixels) + y * b.surface->pitch;
        for (int x = 0; x < a.surface->w; ++x)
            if (std::memcmp(rowA + x * 4, rowB + x * 4, 4) != 0) ++differ;
    }
    return differ;
}

// Names only, without the folder, so that the sets from two folders can be compared directly.
// Subfolders are not searched, and a folder that does not exist throws.
std::set<std::string> picturesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".png") names.insert(entry.path().filename().string());
    return names;
}

TEST(Screenshots, TheCommittedOnesAreWhatTheGameDrawsNow) {
    const testing::TempDir dir("tessary-screenshots-");
    const fs::path drawn = dir / "drawn";
    // The variable is set for this one command. Both output streams go to the log, which is shown
    // if the script fails.
    const std::string command =
        "TESSARY_SHOT_DIR=" + drawn.string() + " " +
        (fs::path(TESSARY_SOURCE_DIR) / "tools" / "make-screenshots").string() + " " +
        fs::path(TESSARY_BINARY).parent_path().string() + " >" + (dir / "log.txt").string() +
        " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "tools/make-screenshots failed:\n"
        << testing::readFile(dir / "log.txt");

    const std::set<std::string> committed = picturesIn(kCommitted);
    // A mismatch here does not end the test: pictures present in both folders are still compared,
    // and the loop skips those that were not drawn.
    EXPECT_EQ(picturesIn(drawn), committed) << "the committed screenshots are not the ones drawn";
    for (const std::string& name : committed) {
        if (!fs::exists(drawn / name)) continue;
        const Pixels before(kCommitted / name), now(drawn / name);
        ASSERT_NE(before.surface, nullptr) << name << ": " << IMG_GetError();
        ASSERT_NE(now.surface, nullptr) << name << ": " << IMG_GetError();
        const long differ = differingPixels(before, now);
        // A size mismatch arrives as -1, so it fails this check too and gets its own wording.
        EXPECT_EQ(differ, 0) << "docs/screenshots/" << name << " is stale ("
                             << (differ < 0 ? std::string("its size differs")
                                            : std::to_string(differ) + " pixels differ")
                             << "): run tools/make-screenshots and commit the result";
    }
}

}  // namespace
}  // namespace tessary
