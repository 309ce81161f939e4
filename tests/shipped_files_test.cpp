// An installation with a file missing is refused at start-up by the file's name, before the game
// draws blanks where the file belongs; a whole one starts. The data folder is a tree of links to
// the shipped files, with the one file taken out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "code/app.h"
#include "code/shipped.h"
#include "tests/fakes.h"
#include "tests/files.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = TESSARY_SOURCE_DIR;

// Links every shipped file of the source tree into `root`, as an installation lays them out.
void linkDataTree(const fs::path& root) {
    for (const char* folder : {"images", "sounds", "levels"}) {
        fs::create_directories(root / folder);
        for (const auto& entry : fs::directory_iterator(kSource / folder))
            if (entry.is_regular_file())
                fs::create_symlink(entry.path(), root / folder / entry.path().filename());
    }
    for (const char* font : {"CubanoGrey", "CubanoWhite", "FontWhite"})
        for (const char* ext : {".fnt", ".png"})
            fs::create_symlink(kSource / (std::string(font) + ext),
                               root / (font + std::string(ext)));
}

// Starts the game on the data folder `root` on a device of `width` x `height` pixels.
platform::Status startOn(const fs::path& root, const fs::path& data, int width, int height) {
    platform::DeviceInfo device;
    device.pixelWidth = width;
    device.pixelHeight = height;
    platform::VirtualClock clock(1'700'000'000);
    platform::Runtime runtime(device, clock, root);
    runtime.trace().keepInMemory(true);
    runtime.trace().setConsole(false);
    runtime.attach(testing::makeRecordingBackend().backend);
    platform::Options options;
    options.dataDir = data.string();
    Tessary game(runtime, options);
    return game.start();
}

struct Missing {
    const char* file;  // relative to the data folder
    int width, height;
    const char* fault;
};

std::ostream& operator<<(std::ostream& os, const Missing& m) {
    return os << m.file << " at " << m.width << "x" << m.height;
}

class MissingFile : public ::testing::TestWithParam<Missing> {
  protected:
    const testing::TempDir dir_{"tessary-shipped-"};
};

TEST_P(MissingFile, StopsTheStartNamingTheFile) {
    const Missing& m = GetParam();
    const fs::path root = dir_ / "share";
    linkDataTree(root);
    fs::remove(root / m.file);
    if (std::string(m.fault) == "is not a file") fs::create_directory(root / m.file);

    const platform::Status started = startOn(root, dir_ / "data", m.width, m.height);
    ASSERT_FALSE(started.isOk());
    EXPECT_NE(started.message().find(std::string(m.file) + " " + m.fault), std::string::npos)
        << started.message();
    EXPECT_FALSE(fs::exists(dir_ / "data" / "userSettings.sqlite")) << "the store was touched";
}

INSTANTIATE_TEST_SUITE_P(
    Installation, MissingFile,
    ::testing::Values(Missing{"FontWhite.png", 640, 1136, "is missing"},   // an atlas
                      Missing{"CubanoGrey.fnt", 640, 1136, "is missing"},  // a descriptor
                      // The variant the screen's scale draws, and the plain image under it.
                      Missing{"images/level_openbutton@2x.png", 640, 960, "is missing"},
                      Missing{"images/level_openbutton@4x.png", 1280, 1920, "is missing"},
                      Missing{"images/coin.png", 640, 1136, "is missing"},
                      Missing{"sounds/tap3.wav", 320, 480, "is missing"},
                      Missing{"levels/themes04.txt", 320, 480, "is missing"},
                      Missing{"CubanoWhite.png", 320, 480, "is not a file"}),
    [](const ::testing::TestParamInfo<Missing>& info) {
        std::string name = info.param.file;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name + "_at_" + std::to_string(info.param.width);
    });

TEST(ShippedFiles, AWholeInstallationStartsAndTheUnusedVariantsAreNotNeeded) {
    const testing::TempDir dir("tessary-shipped-");
    const fs::path root = dir / "share";
    linkDataTree(root);
    // A 1x screen draws no "@4x" image.
    fs::remove(root / "images" / "coin@4x.png");
    const platform::Status started = startOn(root, dir / "data", 320, 480);
    EXPECT_TRUE(started.isOk()) << started.message();
}

// Every picture the sources name and every sound the game loads is among the files checked, so
// that a picture added to a screen cannot be left out of the check.
TEST(ShippedFiles, CoverEveryPictureTheCodeNamesAndEverySoundItLoads) {
    const std::vector<std::string> listed = shippedFiles("", true);
    const std::set<std::string> checked(listed.begin(), listed.end());
    const std::regex named("\"(images/[A-Za-z0-9_]+\\.png)\"");
    for (const auto& entry : fs::recursive_directory_iterator(kSource / "code")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string text = testing::readFile(entry.path());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), named);
             it != std::sregex_iterator(); ++it)
            EXPECT_EQ(checked.count((*it)[1]), 1u) << (*it)[1] << " in " << entry.path();
    }

    testing::TestRuntime rt;
    const testing::TempDir data("tessary-shipped-");
    platform::Options options;
    options.dataDir = data.path().string();
    Tessary game(rt.runtime, options);
    ASSERT_TRUE(game.start().isOk());
    ASSERT_FALSE(rt.sounds->files.empty());
    for (const std::string& file : rt.sounds->files)
        EXPECT_EQ(checked.count(fs::path(file).lexically_relative(kSource).string()), 1u) << file;
}

}  // namespace
}  // namespace tessary
