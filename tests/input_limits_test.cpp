// Inputs from outside are bounded before they are held in memory: a whole-file read refuses a
// file larger than its kind needs (a script, a level, a font descriptor, the JSON save) with a
// message, a device or a pipe without end included, and an image is refused on the size its
// header declares, before a decoder takes the memory for its pixels.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "code/content.h"
#include "code/kvdata.h"
#include "platform/clock.h"
#include "platform/image_header.h"
#include "platform/memory_files.h"
#include "platform/script.h"
#include "platform/sdl/renderer.h"
#include "platform/storage.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "tests/files.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kThreeGigabytes = 3ull * 1024 * 1024 * 1024;

// A file that claims `size` bytes without taking them on the disk (a sparse file).
void makeSparse(const fs::path& path, std::uintmax_t size) {
    std::ofstream(path, std::ios::binary).put('x');
    fs::resize_file(path, size);
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(WholeFileRead, RefusesWhatItCannotOrNeedNotHold) {
    const testing::TempDir dir{"tessary-limits-"};
    writeBytes(dir / "exact", std::string(100, 'a'));
    writeBytes(dir / "one-more", std::string(101, 'a'));
    makeSparse(dir / "huge", kThreeGigabytes);
    fs::create_directory(dir / "folder");
    using platform::StatusCode;
    const struct {
        fs::path path;
        const char* error;  // nullptr: read whole
        StatusCode code;    // what a caller is told without reading the message
    } cases[] = {
        {dir / "exact", nullptr, StatusCode::Ok},
        {dir / "one-more", "is larger than 100 bytes", StatusCode::Invalid},
        {dir / "huge", "is larger than 100 bytes", StatusCode::Invalid},
        {"/dev/zero", "is not a file", StatusCode::Invalid},
        {dir / "folder", "is not a file", StatusCode::Invalid},
        // Nothing there: the one failure that means a first run, not a file to protect.
        {dir / "absent", "cannot be opened", StatusCode::NotFound},
        {dir / "exact" / "below", "cannot be opened", StatusCode::NotFound},
        {dir / "dangling", "cannot be opened", StatusCode::NotFound},
    };
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    platform::RealFileSystem files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        const auto read = files.readFile(c.path, 100);
        if (c.error == nullptr) {
            ASSERT_TRUE(read.isOk()) << read.error().message();
            EXPECT_EQ(read->size(), 100u);
            continue;
        }
        ASSERT_FALSE(read.isOk());
        EXPECT_NE(read.error().message().find(c.path.string() + ": " + c.error), std::string::npos)
            << read.error().message();
        EXPECT_EQ(read.error().code(), c.code) << read.error().message();
    }
}

// The file system in memory tells the same kinds apart, and a read it fails on purpose is the
// disk's failure: the file is there.
TEST(WholeFileRead, TheMemoryFileSystemGivesTheSameKinds) {
    using platform::StatusCode;
    platform::MemoryFileSystem files;
    files.put("/docs/small", "abc");
    files.put("/docs/large", std::string(101, 'a'));
    EXPECT_EQ(files.readFile("/docs/absent", 100).error().code(), StatusCode::NotFound);
    EXPECT_EQ(files.readFile("/docs/large", 100).error().code(), StatusCode::Invalid);
    files.faults.read = true;
    EXPECT_EQ(files.readFile("/docs/small", 100).error().code(), StatusCode::IoError);
    EXPECT_EQ(files.readFile("/docs/absent", 100).error().code(), StatusCode::NotFound);
}

// A stream without end (a device, a pipe that keeps writing) stops at the limit.
TEST(WholeFileRead, AStreamWithoutEndStopsAtTheLimit) {
    std::ifstream zeros("/dev/zero", std::ios::binary);
    ASSERT_TRUE(zeros);
    const auto read = platform::readBounded(zeros, "/dev/zero", platform::kMaxScriptBytes);
    ASSERT_FALSE(read.isOk());
    EXPECT_EQ(read.error().message(), "/dev/zero: is larger than 16777216 bytes");

    const auto script = platform::loadScript("/dev/zero");
    ASSERT_FALSE(script.isOk());
    EXPECT_EQ(script.error().message(), "/dev/zero: is larger than 16777216 bytes");
}

// Each reader of the game's own files refuses a huge one with a message and goes on as for an
// unreadable file.
TEST(WholeFileRead, EachKindOfFileRefusesAHugeOne) {
    const testing::TempDir dir{"tessary-limits-"};
    platform::RealFileSystem files;

    makeSparse(dir / levelFileName(1), kThreeGigabytes);
    const LoadedContent content = loadContent(files, dir.path());
    EXPECT_EQ(content.unreadableFiles.front(), dir / levelFileName(1));

    makeSparse(dir / "huge.fnt", kThreeGigabytes);
    platform::TextStyles styles;
    const platform::Status font = styles.registerStyle("Huge", (dir / "huge.fnt").string(), 1);
    EXPECT_NE(font.message().find("huge.fnt: is larger than"), std::string::npos) << font.message();

    const fs::path save = dir / "userSettings.json";
    makeSparse(save, kThreeGigabytes);
    platform::VirtualClock clock(0);
    platform::Trace trace(clock);
    trace.keepInMemory(true);
    trace.setConsole(false);
    platform::MemoryBoxStores boxes;  // the file back-end keeps no box
    KvData data(platform::Target::Windows, dir.path(), files, boxes, trace);
    data.set("coins", 5);
    const platform::Status saved = data.save();
    EXPECT_NE(saved.message().find("is larger than"), std::string::npos) << saved.message();
    EXPECT_EQ(fs::file_size(save), kThreeGigabytes) << "never saved over";
}

std::string pngHeader(std::uint32_t width, std::uint32_t height) {
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((v >> shift) & 0xff);
    return bytes + std::string("\x08\x06\0\0\0", 5);
}

std::string jpegHeader(std::uint16_t width, std::uint16_t height) {
    // Start of image, an application segment to step over, then the frame.
    std::string bytes("\xff\xd8\xff\xe0\x00\x06JFIF\xff\xc0\x00\x0b\x08", 15);
    for (std::uint16_t v : {height, width}) {
        bytes += static_cast<char>(v >> 8);
        bytes += static_cast<char>(v & 0xff);
    }
    return bytes + std::string("\x01\x01\x11\x00", 4);
}

TEST(ImageHeader, DeclaredSizesBeyondTheLimitsAreRefused) {
    const testing::TempDir dir{"tessary-images-"};
    const struct {
        const char* name;
        std::string bytes;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {"a PNG", pngHeader(1752, 2336), nullptr},
        {"a JPEG", jpegHeader(640, 480), nullptr},
        {"a PNG at the side limit", pngHeader(16384, 4096), nullptr},
        {"a PNG too wide", pngHeader(20000, 1), "20000 x 1 pixels is more than"},
        {"a PNG of too many pixels", pngHeader(16384, 16384), "16384 x 16384 pixels is more"},
        {"a JPEG too tall", jpegHeader(100, 60000), "100 x 60000 pixels is more than"},
        {"a PNG of no pixels", pngHeader(0, 10), "an image of no pixels"},
        {"a PNG cut short", pngHeader(10, 10).substr(0, 20), "neither a PNG nor a JPEG"},
        {"a JPEG without a frame", std::string("\xff\xd8\xff\xd9", 4), "without a readable size"},
        {"text", "not an image at all, really", "neither a PNG nor a JPEG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir / "image", c.bytes);
        const auto checked = platform::checkImageFile(dir / "image");
        if (c.error == nullptr) {
            EXPECT_TRUE(checked.isOk()) << checked.error().message();
            continue;
        }
        ASSERT_FALSE(checked.isOk());
        EXPECT_NE(checked.error().message().find(c.error), std::string::npos)
            << checked.error().message();
    }
}

// A whole, valid PNG of 20000 x 20000 one-bit pixels (48 KB; it would decode to 1.6 GB) is
// refused from its header, before any decoding. Made with Python's zlib: IHDR 20000 x 20000,
// depth 1, greyscale, and one IDAT of 20000 zero rows compressed at level 9.
TEST(ImageHeader, AHugePngIsRefusedBeforeItIsDecoded) {
    const fs::path huge = fs::path(TESSARY_SOURCE_DIR) / "tests/data/20000x20000.png";
    ASSERT_TRUE(fs::is_regular_file(huge));
    const platform::sdl::DecodedImage decoded = platform::sdl::decodeImage({huge.string()});
    EXPECT_FALSE(decoded.surface);
    ASSERT_EQ(decoded.problems.size(), 1u);
    EXPECT_NE(decoded.problems.front().find("20000 x 20000 pixels is more than"), std::string::npos)
        << decoded.problems.front();
}

}  // namespace
}  // namespace tessary
