// The headless runner as a process: its command line, its script and what it leaves behind (the
// trace, screenshots, dumps), run on the game binary exactly as automation runs it.

#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script.h"
#include "tests/files.h"

extern char** environ;

namespace tessary {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* kClock = "1700000000";

using testing::readFile;
using testing::readTrace;

// The trace without console lines, which carry machine-specific paths.
std::vector<Json> effects(const std::vector<Json>& trace) {
    std::vector<Json> out;
    for (const Json& line : trace)
        if (line.at("ev") != "log") out.push_back(line);
    return out;
}

struct Outcome {
    int status = -1;  // the exit status; -1 when the process did not exit by itself
    int signal = 0;   // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// Waits up to `seconds` for the file to hold `text`.
bool waitForText(const fs::path& file, const std::string& text, int seconds) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (readFile(file).find(text) != std::string::npos) return true;
        usleep(10'000);
    }
    return false;
}

// Starts the game in `dir` with `args`, the SDL drivers set to dummy; its output goes to files
// there.
pid_t spawnGame(const fs::path& dir, const std::vector<std::string>& args) {
    const fs::path outFile = dir / "stdout.txt";
    const fs::path errFile = dir / "stderr.txt";
    std::vector<std::string> words{TESSARY_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment{"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=dummy"};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (entry.rfind("SDL_AUDIODRIVER=", 0) != 0 && entry.rfind("SDL_VIDEODRIVER=", 0) != 0)
            environment.emplace_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Waits for the game started in `dir` to end.
Outcome awaitGame(pid_t pid, const fs::path& dir) {
    Outcome outcome;
    int raw = 0;
    if (pid < 0 || waitpid(pid, &raw, 0) != pid) return outcome;
    if (WIFEXITED(raw)) outcome.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) outcome.signal = WTERMSIG(raw);
    outcome.out = readFile(dir / "stdout.txt");
    outcome.err = readFile(dir / "stderr.txt");
    return outcome;
}

// Runs the game in `dir` with `args` to its end.
Outcome runGame(const fs::path& dir, const std::vector<std::string>& args) {
    return awaitGame(spawnGame(dir, args), dir);
}

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// A PNG read back through SDL2_image, as 8-bit RGBA.
class Picture {
  public:
    explicit Picture(const fs::path& file) {
        SDL_Surface* loaded = IMG_Load(file.c_str());
        if (loaded == nullptr) return;
        surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
    }
    ~Picture() { SDL_FreeSurface(surface_); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool ok() const { return surface_ != nullptr; }
    int width() const { return surface_->w; }
    int height() const { return surface_->h; }
    Rgba at(int x, int y) const {
        const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
        const Uint8* p = row + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }

  private:
    SDL_Surface* surface_ = nullptr;
};

// Content units to device pixels for a letterboxed content area: scaled uniformly until it just
// fits, centred.
struct Letterbox {
    double scale, offsetX, offsetY;
    Letterbox(double w, double h, int pw, int ph)
        : scale(std::min(pw / w, ph / h)),
          offsetX((pw - w * scale) / 2),
          offsetY((ph - h * scale) / 2) {}
};

struct Box {
    double xMin, yMin, xMax, yMax;
    bool contains(double x, double y, double margin) const {
        return x >= xMin - margin && x <= xMax + margin && y >= yMin - margin && y <= yMax + margin;
    }
};

// Every drawn node's bounds in device pixels, and the background picture's.
struct Layout {
    std::optional<Box> background;
    std::vector<Box> others;
    std::optional<Box> play;
};

void collect(const Json& node, const Letterbox& box, Layout& layout) {
    if (node.contains("bounds") && node.at("bounds").is_array()) {
        const Json& b = node.at("bounds");
        const Box pixels{b[0].get<double>() * box.scale + box.offsetX,
                         b[1].get<double>() * box.scale + box.offsetY,
                         b[2].get<double>() * box.scale + box.offsetX,
                         b[3].get<double>() * box.scale + box.offsetY};
        const std::string kind = node.value("kind", "");
        if (kind == "image" && node.value("image", "") == "images/background.png")
            layout.background = pixels;
        else if (kind != "group")
            layout.others.push_back(pixels);
        if (node.value("name", "") == "play") layout.play = pixels;
    }
    if (node.contains("children"))
        for (const Json& child : node.at("children"))
            collect(child, box, layout);
}

class Runner : public ::testing::Test {
  protected:
    // Writes `text` as a script in `where` and returns its path.
    fs::path script(const std::string& text, const fs::path& where) {
        fs::create_directories(where);
        fs::path file = where / "script.txt";
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    // A headless run in `where` with a fresh data folder there, the script and the trace too.
    Outcome headless(const fs::path& where, const std::string& text,
                     std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--headless",        "--clock", kClock,
                                      "--data-dir",        "data",    "--script",
                                      script(text, where), "--trace", "trace.jsonl"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runGame(where, args);
    }

    // One folder per test, named after it.
    static std::string folderPrefix() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '-';
        return "tessary-runner-" + name + "-";
    }
    const testing::TempDir dir_{folderPrefix()};
};

// ---------------------------------------------------------------------------------------------
// One script, twice: the same trace and dump byte for byte, and the effects it should have.

// A first launch: the main menu's opening, the welcome dialog at 1500 ms, a look at it, and its
// Continue, which opens the tutorial.
constexpr const char* kStartScript = R"(# the start screen
wait 1500
wait 250
screenshot shot.png
dump open.json   # the dialog is up
alert 1
wait 250
dump closed.json
)";

TEST_F(Runner, TheSameScriptAndClockGiveTheSameTraceByteForByte) {
    const Outcome first = headless(dir_ / "first", kStartScript);
    const Outcome second = headless(dir_ / "second", kStartScript);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;

    const std::string trace = readFile(dir_ / "first" / "trace.jsonl");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace, readFile(dir_ / "second" / "trace.jsonl"));
    for (const char* dump : {"open.json", "closed.json"})
        EXPECT_EQ(readFile(dir_ / "first" / dump), readFile(dir_ / "second" / dump)) << dump;
}

TEST_F(Runner, TheTraceHoldsWhatTheScriptDidAtTheTimesItDidIt) {
    ASSERT_EQ(headless(dir_.path(), kStartScript).status, 0);
    const std::vector<Json> seen = effects(readTrace(dir_ / "trace.jsonl"));

    // The first screen is entered at launch, before the application starts.
    const auto scene =
        std::find_if(seen.begin(), seen.end(), [](const Json& e) { return e.at("ev") == "scene"; });
    ASSERT_NE(scene, seen.end());
    EXPECT_EQ(*scene, Json::parse(R"({"t":0,"ev":"scene","name":"mainmenu"})"));

    // Everything from the tap on: the dialog, its answer, and the exit at the script's end.
    const auto alert =
        std::find_if(seen.begin(), seen.end(), [](const Json& e) { return e.at("ev") == "alert"; });
    ASSERT_NE(alert, seen.end());
    const std::vector<Json> tail(alert, seen.end());
    const std::vector<Json> expected{
        Json::parse(R"({"t":1500,"ev":"alert","title":"Welcome!",)"
                    R"("message":"Please check out the instructions before you start playing.",)"
                    R"("buttons":["Continue"]})"),
        Json::parse(R"({"t":1750,"ev":"alert-answer","button":1})"),
        Json::parse(R"({"t":1750,"ev":"sound","name":"click"})"),
        Json::parse(R"({"t":1750,"ev":"save","backend":"box"})"),
        Json::parse(R"({"t":1750,"ev":"scene","name":"help"})"),
        Json::parse(R"({"t":2000,"ev":"event","name":"exit"})"),
        Json::parse(R"({"t":2000,"ev":"notify-cancel-all"})"),
    };
    EXPECT_EQ(tail, expected);

    // The dumps see the dialog while it is open and not after it is answered.
    const Json open = Json::parse(readFile(dir_ / "open.json"));
    EXPECT_EQ(open.at("scene"), "mainmenu");
    EXPECT_EQ(open.at("content"), Json::parse("[320, 570]"));
    EXPECT_EQ(open.at("alerts"),
              Json::parse(R"([{"title":"Welcome!",)"
                          R"("message":"Please check out the instructions before you start )"
                          R"(playing.","buttons":["Continue"]}])"));
    const Json closed = Json::parse(readFile(dir_ / "closed.json"));
    EXPECT_EQ(closed.at("alerts"), Json::array());
    EXPECT_EQ(closed.at("scene"), "help");

    const Picture shot(dir_ / "shot.png");
    ASSERT_TRUE(shot.ok()) << IMG_GetError();
    EXPECT_EQ(shot.width(), 640);
    EXPECT_EQ(shot.height(), 1136);
}

// ---------------------------------------------------------------------------------------------
// Screenshots: the device's pixel size, the backdrop wherever nothing else is drawn (also in the
// letterbox's margins, which the background picture covers), the PLAY button's face where the
// dump puts it.

struct DeviceCase {
    const char* device;  // nullptr: the default device
    int width, height;
    double contentWidth, contentHeight;
    bool hasMargins;  // whether the content area leaves part of the screen to either side
};

std::ostream& operator<<(std::ostream& os, const DeviceCase& c) {
    return os << (c.device != nullptr ? c.device : "default");
}

class RunnerScreenshot : public Runner, public ::testing::WithParamInterface<DeviceCase> {};

// The warm cream backdrop with its faint tiles: light, opaque, red over green over blue.
bool isBackdrop(const Rgba& c) {
    return c.a == 255 && c.r >= 0xD8 && c.g >= 0xA8 && c.b >= 0x70 && c.r >= c.g && c.g >= c.b &&
           c.r - c.b >= 0x10;
}
// The terracotta face of a button: strongly red-orange.
bool isTerracotta(const Rgba& c) {
    return c.a == 255 && c.r >= 0xC0 && c.g >= 0x40 && c.g <= 0x98 && c.b <= 0x60 &&
           c.r - c.g >= 0x40;
}

TEST_P(RunnerScreenshot, PixelsAreWhereTheDumpAndTheLetterboxPutThem) {
    const DeviceCase& c = GetParam();
    std::vector<std::string> extra;
    if (c.device != nullptr) extra = {"--device", c.device};
    // The welcome dialog of a first launch is closed; the opening animation is over.
    const Outcome run =
        headless(dir_.path(),
                 "wait 1600\nalert-close\nwait 600\nscreenshot shot.png\ndump tree.json\n", extra);
    ASSERT_EQ(run.status, 0) << run.err;

    const Picture shot(dir_ / "shot.png");
    ASSERT_TRUE(shot.ok()) << IMG_GetError();
    ASSERT_EQ(shot.width(), c.width);
    ASSERT_EQ(shot.height(), c.height);

    const Json tree = Json::parse(readFile(dir_ / "tree.json"));
    ASSERT_EQ(tree.at("content"), Json::array({c.contentWidth, c.contentHeight}));
    const Letterbox box(c.contentWidth, c.contentHeight, c.width, c.height);
    const Box content{box.offsetX, box.offsetY, box.offsetX + c.contentWidth * box.scale,
                      box.offsetY + c.contentHeight * box.scale};
    Layout layout;
    collect(tree.at("tree"), box, layout);
    ASSERT_TRUE(layout.background.has_value());
    ASSERT_TRUE(layout.play.has_value());

    // A grid over the whole screen; points within a few pixels of an object's or the content
    // area's edge are left out, where filtering blends neighbours. Objects draw only inside the
    // content area; the margins show the backdrop whatever lies beyond the content's edges.
    constexpr double kEdge = 3;
    int margins = 0, backdrop = 0;
    for (int y = 2; y < c.height; y += 17) {
        for (int x = 2; x < c.width; x += 17) {
            const Rgba pixel = shot.at(x, y);
            const bool inMargin = !content.contains(x, y, kEdge);
            if (!inMargin && !content.contains(x, y, -kEdge)) continue;
            if (inMargin) ++margins;
            const bool covered =
                !inMargin && std::any_of(layout.others.begin(), layout.others.end(),
                                         [&](const Box& b) { return b.contains(x, y, kEdge); });
            if (covered) continue;
            ++backdrop;
            EXPECT_TRUE(isBackdrop(pixel))
                << (inMargin ? "margin" : "backdrop") << " at " << x << "," << y << ": " << pixel;
        }
    }
    EXPECT_EQ(margins > 0, c.hasMargins);
    EXPECT_GT(backdrop, 20);

    // PLAY's face, left of its label and at its middle height.
    const Box& play = *layout.play;
    const int px = static_cast<int>(play.xMin + 0.12 * (play.xMax - play.xMin));
    const int py = static_cast<int>((play.yMin + play.yMax) / 2);
    EXPECT_TRUE(isTerracotta(shot.at(px, py)))
        << "PLAY at " << px << "," << py << ": " << shot.at(px, py);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, RunnerScreenshot,
    ::testing::Values(DeviceCase{nullptr, 640, 1136, 320, 570, false},
                      // Landscape: wide margins at both sides, wider than the background.
                      DeviceCase{"Desktop:800x600", 800, 600, 320, 480, true},
                      // Very tall: margins above and below, taller than the background.
                      DeviceCase{"Phone:400x1000", 400, 1000, 320, 570, true},
                      DeviceCase{"iPhone:640x960", 640, 960, 320, 480, false},
                      DeviceCase{"iPad:1536x2048", 1536, 2048, 360, 480, false}),
    [](const ::testing::TestParamInfo<DeviceCase>& info) {
        std::string name = info.param.device != nullptr ? info.param.device : "default";
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// At a whole scale the background is drawn from the variant made for it, pixel for pixel.
struct VariantCase {
    const char* device;
    int scale;
    const char* image;
};

std::ostream& operator<<(std::ostream& os, const VariantCase& c) {
    return os << c.device;
}

class RunnerImageVariant : public Runner, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(RunnerImageVariant, TheBackdropIsTheVariantForTheScale) {
    const VariantCase& c = GetParam();
    const Outcome run = headless(
        dir_.path(), "wait 1600\nalert-close\nwait 600\nscreenshot shot.png\ndump tree.json\n",
        {"--device", c.device});
    ASSERT_EQ(run.status, 0) << run.err;
    const Picture shot(dir_ / "shot.png");
    const Picture source(fs::path(TESSARY_SOURCE_DIR) / c.image);
    ASSERT_TRUE(shot.ok());
    ASSERT_TRUE(source.ok());
    ASSERT_EQ(source.width(), 438 * c.scale);

    const Json tree = Json::parse(readFile(dir_ / "tree.json"));
    const Letterbox box(tree.at("content")[0].get<double>(), tree.at("content")[1].get<double>(),
                        shot.width(), shot.height());
    ASSERT_DOUBLE_EQ(box.scale, c.scale);
    Layout layout;
    collect(tree.at("tree"), box, layout);
    ASSERT_TRUE(layout.background.has_value());
    const int originX = static_cast<int>(std::lround(layout.background->xMin));
    const int originY = static_cast<int>(std::lround(layout.background->yMin));

    // Texel centres land on pixel centres, so the picture is copied exactly; another variant,
    // resampled, is off by several levels on the backdrop's gradients.
    int compared = 0, differing = 0, worst = 0;
    std::string worstAt;
    for (int y = 1; y < shot.height(); y += 13) {
        for (int x = 1; x < shot.width(); x += 13) {
            const bool covered = std::any_of(layout.others.begin(), layout.others.end(),
                                             [&](const Box& b) { return b.contains(x, y, 2); });
            if (covered) continue;
            const Rgba got = shot.at(x, y);
            const Rgba want = source.at(x - originX, y - originY);
            ++compared;
            const int off = std::max(
                {std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
            if (off > 1) ++differing;
            if (off > worst) {
                worst = off;
                std::ostringstream where;
                where << x << "," << y << ": " << got << ", source " << want;
                worstAt = where.str();
            }
        }
    }
    EXPECT_GT(compared, 50);
    EXPECT_EQ(differing, 0) << "of " << compared << " pixels; the worst at " << worstAt;
}

INSTANTIATE_TEST_SUITE_P(
    Scales, RunnerImageVariant,
    ::testing::Values(VariantCase{"Tall:320x570", 1, "images/background.png"},
                      VariantCase{"Tall:640x1140", 2, "images/background@2x.png"},
                      VariantCase{"Tall:1280x2280", 4, "images/background@4x.png"}),
    [](const ::testing::TestParamInfo<VariantCase>& info) {
        return "x" + std::to_string(info.param.scale);
    });

// ---------------------------------------------------------------------------------------------
// Bad input: exit status 2 and a message that says where and why; never a crash.

struct ScriptFault {
    const char* name;
    const char* script;
    int line;
    const char* why;
    bool ranTheGame;  // a line that parses but cannot act stops a running game
};

std::ostream& operator<<(std::ostream& os, const ScriptFault& c) {
    return os << c.name;
}

class RunnerScriptFault : public Runner, public ::testing::WithParamInterface<ScriptFault> {};

TEST_P(RunnerScriptFault, EndsTheRunWithStatusTwoNamingTheFileAndLine) {
    const ScriptFault& c = GetParam();
    // What an earlier run left in the trace file must never pass for this run's trace.
    std::ofstream(dir_ / "trace.jsonl") << R"({"t":0,"ev":"scene","name":"stale"})" << '\n';
    const Outcome run = headless(dir_.path(), c.script);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 2);
    const std::string where = (dir_ / "script.txt").string() + ":" + std::to_string(c.line) + ": ";
    EXPECT_NE(run.err.find(where + c.why), std::string::npos) << run.err;

    const std::vector<Json> seen = effects(readTrace(dir_ / "trace.jsonl"));
    const auto fatal =
        std::find_if(seen.begin(), seen.end(), [](const Json& e) { return e.at("ev") == "fatal"; });
    ASSERT_NE(fatal, seen.end()) << readFile(dir_ / "trace.jsonl");
    EXPECT_NE(fatal->value("message", "").find(where + c.why), std::string::npos) << *fatal;
    // The run ends at once: nothing happens after the fatal line, not even the exit event.
    EXPECT_EQ(fatal + 1, seen.end()) << *(fatal + 1);
    if (!c.ranTheGame) {
        // Checked before anything starts: no game, no save, and the fatal line is the trace.
        EXPECT_FALSE(fs::exists(dir_ / "data"));
        EXPECT_EQ(seen.size(), 1U) << readFile(dir_ / "trace.jsonl");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, RunnerScriptFault,
    ::testing::Values(
        ScriptFault{"UnknownCommand", "wait 100\nfly 10 20\n", 2, "unknown command 'fly'", false},
        ScriptFault{"TooFewArguments", "# one coordinate\ntap 10\n", 2,
                    "'tap' takes 2 arguments, not 1", false},
        ScriptFault{"TooManyArguments", "cancel now\n", 1, "'cancel' takes 0 arguments, not 1",
                    false},
        ScriptFault{"NotANumber", "wait soon\n", 1, "'soon' is not a number", false},
        ScriptFault{"NotAFiniteNumber", "\n\ntap nan 3\n", 3, "'nan' is not a number", false},
        ScriptFault{"NumberWithTrailingJunk", "wait 10ms\n", 1, "'10ms' is not a number", false},
        ScriptFault{"NegativeTime", "drag 0 0 10 10 -5\n", 1, "a time cannot be negative", false},
        ScriptFault{"NegativeWait", "wait -0.5\n", 1, "a time cannot be negative", false},
        ScriptFault{"InfiniteTime", "wait 10\nwait inf\n", 2, "'inf' is not a number", false},
        // A day of game time is the most one line may ask for; longer is a typo, not a test.
        ScriptFault{"WaitLongerThanADay", "wait 86400000.5\n", 1,
                    "a time cannot be longer than a day (86400000 ms), not 86400000.5", false},
        ScriptFault{"DragLongerThanADay", "drag 0 0 10 10 1e300\n", 1,
                    "a time cannot be longer than a day (86400000 ms), not 1e300", false},
        // A button is a small whole number, checked before anything turns it into an int.
        ScriptFault{"ButtonNotWhole", "alert 1.5\n", 1, "'1.5' is not a button number (1 to 16)",
                    false},
        ScriptFault{"ButtonZero", "alert 0\n", 1, "'0' is not a button number (1 to 16)", false},
        ScriptFault{"ButtonPastAnInt", "alert 3000000000\n", 1,
                    "'3000000000' is not a button number (1 to 16)", false},
        ScriptFault{"ButtonSubnormal", "alert 4e-320\n", 1,
                    "'4e-320' is not a button number (1 to 16)", false},
        ScriptFault{"NoAlertOpen", "wait 100\n\nalert 1\n", 3, "no alert is open", true},
        ScriptFault{"NoAlertToClose", "alert-close\n", 1, "no alert is open", true},
        // The first launch's welcome has one button.
        ScriptFault{"NoSuchButton", "wait 1500\nalert 3\n", 2, "the open alert has no button 3",
                    true},
        ScriptFault{"NoSuchObject", "wait 10\ntap-id nothing-here\n", 2,
                    "no visible object named 'nothing-here'", true},
        ScriptFault{"DumpCannotBeWritten", "dump missing-folder/tree.json\n", 1,
                    "cannot write missing-folder/tree.json", true},
        ScriptFault{"ScreenshotCannotBeWritten", "screenshot missing-folder/shot.png\n", 1,
                    "screenshot failed", true}),
    [](const ::testing::TestParamInfo<ScriptFault>& info) { return info.param.name; });

// Numbers too small for a normal double are still numbers: a wait of almost nothing, a tap at
// almost the edge. Reading them must not bring the runner down.
TEST_F(Runner, SubnormalNumbersRunLikeAnyOther) {
    const Outcome run = headless(dir_.path(), "wait 1e-311\ntap 4e-320 10\ndrag 0 0 1 1 5e-324\n");
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0) << run.err;
}

// Makes the C and C++ locales use a comma as the decimal point for the test's lifetime, then puts
// back the "C" locales the game runs with. The C one is built from the system's locale sources
// when none is installed.
class CommaDecimalLocale {
  public:
    CommaDecimalLocale() {
        if (const char* path = std::getenv("LOCPATH")) oldLocPath_ = path;
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"})
            if (tryLocale(name)) break;
        if (!ok_) {
            const std::string define = "localedef -i de_DE -f UTF-8 '" +
                                       (built_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
            if (std::system(define.c_str()) == 0) {
                ::setenv("LOCPATH", built_.path().c_str(), 1);
                tryLocale("de_DE.UTF-8");
            }
        }
        std::locale::global(std::locale(std::locale::classic(), new Comma));
    }
    ~CommaDecimalLocale() {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
        if (oldLocPath_)
            ::setenv("LOCPATH", oldLocPath_->c_str(), 1);
        else
            ::unsetenv("LOCPATH");
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    // Whether the C library itself now reads "1,5" as one and a half.
    bool ok() const { return ok_; }

  private:
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    bool tryLocale(const char* name) {
        ok_ = std::setlocale(LC_ALL, name) != nullptr &&
              std::string(std::localeconv()->decimal_point) == ",";
        return ok_;
    }
    const testing::TempDir built_{"tessary-locale-"};
    std::optional<std::string> oldLocPath_;
    bool ok_ = false;
};

TEST(RunnerScript, NumbersReadTheSameUnderACommaDecimalLocale) {
    const CommaDecimalLocale comma;
    if (!comma.ok()) GTEST_SKIP() << "no locale with a comma decimal point can be had here";
    ASSERT_EQ(std::strtod("1.5", nullptr), 1.0) << "the locale does not take effect";

    const auto parsed =
        platform::parseScript("wait 1.5\ntap 0.25 1e-311\ndrag 0 0 10.5 -2.75 33.125\n", "s.txt");
    ASSERT_TRUE(parsed.isOk()) << parsed.error().message();
    const auto& commands = parsed.value();
    ASSERT_EQ(commands.size(), 3U);
    EXPECT_EQ(commands[0].number(0), 1.5);
    EXPECT_EQ(commands[1].number(0), 0.25);
    EXPECT_EQ(commands[1].number(1), 1e-311);
    EXPECT_EQ(commands[2].number(2), 10.5);
    EXPECT_EQ(commands[2].number(3), -2.75);
    EXPECT_EQ(commands[2].number(4), 33.125);

    // The locale's own form is not a number in a script: a script means the same everywhere.
    const auto local = platform::parseScript("wait 1,5\n", "s.txt");
    ASSERT_TRUE(!local.isOk());
    EXPECT_EQ(local.error().message(), "s.txt:1: '1,5' is not a number");
}

TEST_F(Runner, AFaultStopsTheScriptAtThatLine) {
    // The dump after the bad line must not be written.
    const Outcome run = headless(dir_.path(), "wait 100\ntap-id nothing-here\ndump after.json\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(fs::exists(dir_ / "after.json"));
}

struct CommandLineFault {
    const char* name;
    std::vector<std::string> args;
    const char* why;
};

std::ostream& operator<<(std::ostream& os, const CommandLineFault& c) {
    return os << c.name;
}

class RunnerCommandLine : public Runner, public ::testing::WithParamInterface<CommandLineFault> {};

TEST_P(RunnerCommandLine, IsRefusedWithStatusTwoAndAReason) {
    const CommandLineFault& c = GetParam();
    std::vector<std::string> args{"--headless", "--data-dir", "data"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = runGame(dir_.path(), args);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(std::string("tessary: ") + c.why), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(dir_ / "data")) << "the game started";
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RunnerCommandLine,
    ::testing::Values(
        CommandLineFault{"UnknownArgument", {"--frobnicate"}, "unknown argument '--frobnicate'"},
        CommandLineFault{"MissingValue", {"--script"}, "--script needs a value"},
        CommandLineFault{"UnknownTarget",
                         {"--target", "mars"},
                         "--target must be apple, google, amazon, nook, windows or none, not "
                         "'mars'"},
        CommandLineFault{"DeviceWithoutModel", {"--device", "640x1136"}, "--device must look like"},
        CommandLineFault{
            "DeviceWithoutHeight", {"--device", "iPhone:640x"}, "--device must look like"},
        CommandLineFault{
            "DeviceOfZeroWidth", {"--device", "iPhone:0x1136"}, "--device must look like"},
        CommandLineFault{"ClockNotANumber",
                         {"--clock", "yesterday"},
                         "--clock must be whole seconds since the epoch, up to 253402300799, not "
                         "'yesterday'"},
        CommandLineFault{"NegativeClock", {"--clock", "-1"}, "--clock must be whole seconds"},
        CommandLineFault{"ClockPastTheYear9999",
                         {"--clock", "9223372036854775807"},
                         "--clock must be whole seconds since the epoch, up to 253402300799, not "
                         "'9223372036854775807'"},
        CommandLineFault{"EmptyDataDir", {"--data-dir", ""}, "--data-dir needs a value"},
        CommandLineFault{"ScriptThatCannotBeRead",
                         {"--script", "no-such-script.txt"},
                         "no-such-script.txt: cannot be read"},
        CommandLineFault{"ScriptThatIsAFolder", {"--script", "."}, ".: is a folder"},
        CommandLineFault{"TraceThatCannotBeWritten",
                         {"--trace", "no-such-folder/trace.jsonl"},
                         "no-such-folder/trace.jsonl: cannot be written"}),
    [](const ::testing::TestParamInfo<CommandLineFault>& info) { return info.param.name; });

// A trace that the disk stops taking is no record of the run: the run says so and fails.
TEST_F(Runner, ATraceThatCannotBeWrittenWholeFailsTheRun) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const Outcome run = runGame(dir_.path(), {"--headless", "--clock", kClock, "--data-dir", "data",
                                              "--trace", "/dev/full"});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("the trace is incomplete: /dev/full: write failed"), std::string::npos)
        << run.err;
}

// ---------------------------------------------------------------------------------------------
// The data folder.

TEST_F(Runner, AMissingDataFolderIsCreatedAndHoldsTheSave) {
    const Outcome run = runGame(dir_.path(), {"--headless", "--clock", kClock, "--data-dir",
                                              "not/yet/there", "--trace", "trace.jsonl"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(dir_ / "not/yet/there/userSettings.sqlite"));
}

TEST_F(Runner, ADataFolderThatCannotBeMadeIsReportedAndTheGameRunsOn) {
    std::ofstream(dir_ / "a-file") << "not a folder";
    const Outcome run = runGame(dir_.path(), {"--headless", "--clock", kClock, "--data-dir",
                                              "a-file/data", "--trace", "trace.jsonl"});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("tessary: a-file/data: cannot be created: Not a directory"),
              std::string::npos)
        << run.err;

    const std::vector<Json> trace = readTrace(dir_ / "trace.jsonl");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front().at("ev"), "log");
    EXPECT_NE(trace.front().value("text", "").find("a-file/data: cannot be created"),
              std::string::npos);
    // Progress lives in memory for the run; the screen is up and the run ends normally.
    const std::vector<Json> seen = effects(trace);
    EXPECT_NE(std::find(seen.begin(), seen.end(),
                        Json::parse(R"({"t":0,"ev":"scene","name":"mainmenu"})")),
              seen.end());
    EXPECT_EQ(seen.back().at("ev"), "notify-cancel-all");
    EXPECT_EQ(readFile(dir_ / "a-file"), "not a folder");
}

// ---------------------------------------------------------------------------------------------
// Ending a run from outside.

// SIGINT and SIGTERM end a headless run that would otherwise go on for hours: the exit event is
// delivered as at any other exit, and the status says which signal it was.
TEST_F(Runner, AStopSignalEndsAHeadlessRunCleanly) {
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    std::string longScript;
    for (int i = 0; i < 60; ++i)
        longScript += "wait 86400000\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        const fs::path where = dir_ / std::to_string(c.signal);
        fs::create_directories(where);
        const std::vector<std::string> args{"--headless",
                                            "--clock",
                                            kClock,
                                            "--data-dir",
                                            "data",
                                            "--script",
                                            script(longScript, where),
                                            "--trace",
                                            "trace.jsonl"};
        const pid_t game = spawnGame(where, args);
        ASSERT_TRUE(waitForText(where / "trace.jsonl", R"("ev":"event","name":"start")", 30));
        kill(game, c.signal);
        const Outcome run = awaitGame(game, where);
        EXPECT_EQ(run.signal, 0) << "ended by the signal itself, not by the game";
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::vector<Json> trace = effects(readTrace(where / "trace.jsonl"));
        ASSERT_GE(trace.size(), 2u);
        EXPECT_EQ(trace[trace.size() - 2].at("ev"), "event");
        EXPECT_EQ(trace[trace.size() - 2].at("name"), "exit");
    }
}

// Endless or huge inputs end the run with a message and an error status, never an
// abort for want of memory: a script read from a device without end, a level file of 3 GB.
TEST_F(Runner, HugeInputsAreRefusedWithAMessage) {
    const fs::path content = dir_ / "content";
    fs::create_directories(content);
    std::ofstream(content / "level01.txt") << "x";
    fs::resize_file(content / "level01.txt", 3ull * 1024 * 1024 * 1024);
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;  // a script that cannot be read is a fault of the command line
        const char* message;
    } cases[] = {
        {"a script without end", {"--script", "/dev/zero"}, 2, "/dev/zero: is larger than"},
        {"a level file of 3 GB", {"--content", content.string()}, 1, "level01.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"--headless", "--clock", kClock, "--data-dir", "data"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = runGame(dir_.path(), args);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// A lock that cannot be taken for another reason than a holder (here a folder in its place)
// guards nothing: the game says why, naming the file, and does not start.
TEST_F(Runner, ALockThatCannotBeTakenStopsTheGameBeforeItTouchesTheStore) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data / "tessary.lock");
    const Outcome run = runGame(dir_.path(), {"--headless", "--clock", kClock, "--data-dir",
                                              data.string(), "--trace", "trace.jsonl"});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    const std::string lock = (data / "tessary.lock").string();
    EXPECT_NE(run.err.find("tessary: the lock " + lock), std::string::npos) << run.err;
    const std::vector<Json> seen = effects(readTrace(dir_ / "trace.jsonl"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front().at("ev"), "fatal");
    EXPECT_NE(seen.front().value("message", "").find(lock), std::string::npos);
    EXPECT_FALSE(fs::exists(data / "userSettings.sqlite"));
}

// A second game on a data folder that a running one holds says so and stops before it touches
// the store; once the first has ended, the folder is free again.
TEST_F(Runner, ASecondGameOnTheSameDataFolderStopsWithoutTouchingTheStore) {
    std::string longScript;
    for (int i = 0; i < 60; ++i)
        longScript += "wait 86400000\n";
    const fs::path first = dir_ / "first";
    const std::string data = (dir_ / "data").string();
    const pid_t holder =
        spawnGame(first, {"--headless", "--clock", kClock, "--data-dir", data, "--script",
                          script(longScript, first).string(), "--trace", "trace.jsonl"});
    ASSERT_TRUE(waitForText(first / "trace.jsonl", R"("ev":"event","name":"start")", 30));

    const Outcome second = runGame(dir_.path(), {"--headless", "--clock", kClock, "--data-dir",
                                                 data, "--trace", "second.jsonl"});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("already running on " + data), std::string::npos) << second.err;
    // Nothing was read into a model or saved: the only effect is the fatal message.
    const std::vector<Json> seen = effects(readTrace(dir_ / "second.jsonl"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front().at("ev"), "fatal");

    kill(holder, SIGTERM);
    EXPECT_EQ(awaitGame(holder, first).status, 143);
    const Outcome third =
        runGame(dir_.path(), {"--headless", "--clock", kClock, "--data-dir", data});
    EXPECT_EQ(third.status, 0) << third.err;
}

}  // namespace
}  // namespace tessary
