// A screenshot is a picture only when every byte of it reached the file: a disk that stops taking
// bytes fails the run with the file's name and the reason, as a folder that does not exist does.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/files.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string err;
};

Outcome runScript(const fs::path& dir, const std::string& script) {
    const fs::path file = dir / "script.txt";
    std::ofstream(file) << script;
    const fs::path err = dir / "stderr.txt";
    const std::string command =
        std::string(TESSARY_BINARY) + " --headless --clock 1700000000 --data-dir " +
        (dir / "data").string() + " --script " + file.string() + " 2>" + err.string();
    const int raw = std::system(command.c_str());
    Outcome run;
    if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
    std::ostringstream text;
    text << std::ifstream(err).rdbuf();
    run.err = text.str();
    return run;
}

TEST(ScreenshotWrite, AFullDiskFailsTheRunAndAWholeWriteSucceeds) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const testing::TempDir dir{"tessary-screenshot-"};
    const Outcome full = runScript(dir.path(), "wait 100\nscreenshot /dev/full\n");
    EXPECT_EQ(full.status, 2) << full.err;
    EXPECT_NE(full.err.find("screenshot failed: /dev/full: No space left on device"),
              std::string::npos)
        << full.err;

    // The same picture onto a disk with room: a whole PNG.
    const fs::path shot = dir.path() / "shot.png";
    const Outcome room = runScript(dir.path(), "wait 100\nscreenshot " + shot.string() + "\n");
    EXPECT_EQ(room.status, 0) << room.err;
    std::ifstream in(shot, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 16U);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The last chunk of a whole PNG.
    EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), "IEND");
}

}  // namespace
}  // namespace tessary
