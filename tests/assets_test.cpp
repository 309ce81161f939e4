// The committed artwork, fonts and sounds: that each file the game loads is there, decodes, and
// has the size and format the code draws and plays it at.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/files.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// The build supplies this path; the artwork, fonts, sounds and game sources are all looked up
// under it.
const fs::path kRoot = TESSARY_SOURCE_DIR;

using testing::readFile;

// A picture decoded by SDL2_image, as the renderer loads it.
struct Decoded {
    // Stays false when the picture cannot be decoded. Both sizes are then 0, and IMG_GetError()
    // has the reason.
    bool ok = false;
    int width = 0;
    int height = 0;
};

// Keeps only the size: the surface is freed here, so callers have nothing to release.
Decoded decode(const fs::path& file) {
    SDL_Surface* surface = IMG_Load(file.c_str());
    if (surface == nullptr) return {};
    Decoded d{true, surface->w, surface->h};
    SDL_FreeSurface(surface);
    return d;
}

// ---------------------------------------------------------------------------------------------
// Images. The logical size is the size the game draws an image at and the 1x file's pixel size;
// the @2x and @4x files are exactly twice and four times it.

struct ImageSize {
    // The file name without its folder, zoom suffix or extension; the SVG source has the same
    // stem.
    const char* name;
    int width;
    int height;
};

// GoogleTest prints a failing parameter through this operator; without it the struct would show as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const ImageSize& i) {
    return os << i.name << " (" << i.width << " x " << i.height << ")";
}

// Every image of the game with its logical size, as the artwork sources declare them.
constexpr std::array<ImageSize, 44> kImages{{
    {"background", 438, 584},
    {"backarrow", 42, 42},
    {"coin", 32, 32},
    {"game_hintbg", 282, 203},
    {"game_answertilebg", 38, 38},
    {"game_lettertile", 46, 46},
    {"game_wrong", 438, 46},
    {"game_reorder", 56, 59},
    {"game_remove", 56, 59},
    {"game_reveal", 56, 59},
    {"game_solve", 56, 59},
    {"game_star", 63, 63},
    {"game_levelunlockbg", 312, 50},
    {"help_mockup", 226, 285},
    {"level_openbutton", 279, 106},
    {"theme_openbutton", 279, 106},
    {"level_lockbutton", 279, 106},
    {"level_themelockbutton", 279, 106},
    {"level_comingsoon", 279, 106},
    {"level_meterbg", 108, 14},
    {"level_meteroutline", 108, 14},
    {"level_metergreen", 1, 9},
    {"level_meterred", 1, 9},
    {"level_scrollmask", 320, 480},
    {"theme_goto", 173, 30},
    {"main_play", 135, 55},
    {"main_moregames", 135, 55},
    {"main_help", 62, 62},
    {"main_options", 62, 62},
    {"main_soundon", 62, 62},
    {"main_soundoff", 62, 62},
    {"main_gamecenter", 62, 62},
    {"main_freecoins", 125, 125},
    {"main_glint", 65, 65},
    {"main_icon_reveal", 138, 137},
    {"main_icon_remove", 138, 137},
    {"main_icon_solve", 138, 137},
    {"main_title", 138, 137},
    {"main_titleletter1", 65, 67},
    {"main_titleletter2", 65, 67},
    {"main_titleletter3", 65, 67},
    {"main_titleletter4", 65, 67},
    {"main_titleletter5", 65, 67},
    {"options_buttonbg", 190, 56},
}};

// The pointer goes into the constant table, so it stays valid for the whole run. It is null for a
// name the table does not have, which callers report as a failure.
const ImageSize* findImage(const std::string& name) {
    for (const ImageSize& i : kImages)
        if (name == i.name) return &i;
    return nullptr;
}

class ImageVariants : public ::testing::TestWithParam<ImageSize> {};

TEST_P(ImageVariants, DecodeAtOneTwoAndFourTimesTheLogicalSize) {
    const ImageSize& image = GetParam();
    // Naming the type of the first pair settles the element type of the list, and the other braces
    // convert to it. For the coin, 32 x 32, the three files must measure 32, 64 and 128 pixels a
    // side.
    for (const auto& [suffix, zoom] : {std::pair{"", 1}, {"@2x", 2}, {"@4x", 4}}) {
        const fs::path file = kRoot / "images" / (std::string(image.name) + suffix + ".png");
        SCOPED_TRACE(file.string());
        const Decoded d = decode(file);
        // Leaves the test here, since the sizes of a failed decode are 0 and comparing them would
        // only add noise.
        ASSERT_TRUE(d.ok) << IMG_GetError();
        EXPECT_EQ(d.width, image.width * zoom);
        EXPECT_EQ(d.height, image.height * zoom);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryImage, ImageVariants, ::testing::ValuesIn(kImages),
                         [](const ::testing::TestParamInfo<ImageSize>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name and wants each name once, so the names in the table have to
                             // keep to that.
                             return std::string(info.param.name);
                         });

// The width and height attributes of an SVG's root element.
std::optional<std::pair<double, double>> svgSize(const fs::path& file) {
    const std::string text = readFile(file);
    std::smatch root;
    // Cuts out the root tag first, so that the width of a shape inside the picture cannot be taken
    // for the picture's own. The class [^>] also matches line breaks, so the tag may span several
    // lines.
    if (!std::regex_search(text, root, std::regex("<svg\\b[^>]*>"))) return std::nullopt;
    const std::string tag = root.str();
    std::smatch w, h;
    // The white space before the name keeps "stroke-width" from matching as "width". The closing
    // quote must follow the digits directly, so a value with a unit, such as "279px", or a
    // percentage gives nothing.
    if (!std::regex_search(tag, w, std::regex("\\swidth=\"([0-9.]+)\"")) ||
        !std::regex_search(tag, h, std::regex("\\sheight=\"([0-9.]+)\"")))
        return std::nullopt;
    return std::pair{std::stod(w[1]), std::stod(h[1])};
}

// Compares both ways: each SVG must have a table entry of its size, and each table entry must have
// an SVG. Either check alone would let the artwork and the table drift apart.
TEST(ImageSources, EverySourceIsListedAtItsOwnSize) {
    std::set<std::string> sources;
    for (const auto& entry : fs::directory_iterator(kRoot / "art" / "images")) {
        if (entry.path().extension() != ".svg") continue;
        const std::string name = entry.path().stem().string();
        sources.insert(name);
        const ImageSize* listed = findImage(name);
        if (listed == nullptr) {
            ADD_FAILURE() << entry.path() << " is not in the image table";
            // Goes on to the next source, so one run reports all the unlisted ones.
            continue;
        }
        const auto size = svgSize(entry.path());
        ASSERT_TRUE(size.has_value()) << entry.path() << " has no plain width and height";
        EXPECT_EQ(size->first, listed->width) << name;
        EXPECT_EQ(size->second, listed->height) << name;
    }
    for (const ImageSize& image : kImages)
        EXPECT_EQ(sources.count(image.name), 1u) << image.name << " has no source";
}

// The 44 images in three sizes make 132 names. Comparing whole sets shows a missing render and a
// leftover file alike.
TEST(ImageSources, TheImagesFolderHoldsThreeRendersOfEachAndNothingElse) {
    std::set<std::string> expected, found;
    for (const ImageSize& image : kImages)
        for (const char* suffix : {"", "@2x", "@4x"})
            expected.insert(std::string(image.name) + suffix + ".png");
    // Only regular files count, which leaves out the icon subfolder; its renders are checked in
    // the next test.
    for (const auto& entry : fs::directory_iterator(kRoot / "images"))
        if (entry.is_regular_file()) found.insert(entry.path().filename().string());
    EXPECT_EQ(found, expected);
}

TEST(ImageSources, TheIconIsRenderedSquareAtEachSize) {
    for (int size : {64, 128, 256, 512}) {
        const fs::path file =
            kRoot / "images" / "icon" / ("tessary-" + std::to_string(size) + ".png");
        const Decoded d = decode(file);
        ASSERT_TRUE(d.ok) << file << ": " << IMG_GetError();
        EXPECT_EQ(d.width, size) << file;
        EXPECT_EQ(d.height, size) << file;
    }
}

// Every "images/NAME.png" the game's sources name, and the sizes given right after the name
// where a call places the image at its size ("images/coin.png", 32, 32).
TEST(ImageSources, EveryImageTheCodeNamesExistsAtTheSizeTheCodeDrawsIt) {
    // Group 1 is the name, group 2 the optional size as a whole, groups 3 and 4 its two numbers.
    // "images/coin.png", 32, 32 gives coin, 32 and 32. Since \s also matches a line break, a call
    // wrapped after a comma is still read with its size.
    const std::regex named(
        "\"images/([A-Za-z0-9_]+)\\.png\"(\\s*,\\s*([0-9]+)\\s*,\\s*([0-9]+)\\b)?");
    // Counted so that a pattern that no longer matches anything fails the test, where the loops
    // alone would pass with nothing compared.
    int names = 0, sized = 0;
    for (const char* folder : {"code", "platform"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            // The matches hold iterators into this string, so it has to be a named variable that
            // outlives the loop over them.
            const std::string text = readFile(entry.path());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), named);
                 it != std::sregex_iterator(); ++it) {
                const std::smatch& m = *it;
                const std::string name = m[1];
                const ImageSize* listed = findImage(name);
                ++names;
                if (listed == nullptr) {
                    ADD_FAILURE() << entry.path() << " names images/" << name
                                  << ".png, which the artwork does not have";
                    continue;
                }
                // A call that gives its size by variables, or no size, is checked for the image's
                // existence only.
                if (!m[2].matched) continue;
                ++sized;
                EXPECT_EQ(std::stoi(m[3]), listed->width) << entry.path() << ": " << name;
                EXPECT_EQ(std::stoi(m[4]), listed->height) << entry.path() << ": " << name;
            }
        }
    }
    // The scan sees the images the first screens draw.
    EXPECT_GT(names, 0);
    EXPECT_GT(sized, 0);
}

// ---------------------------------------------------------------------------------------------
// Fonts: the three descriptors as the platform's parser reads them, and their atlases.

struct FontCase {
    const char* descriptor;
    const char* atlas;
    // Becomes part of the test name; the file names cannot serve, as they contain a dot.
    const char* name;
};

std::ostream& operator<<(std::ostream& os, const FontCase& f) {
    return os << f.descriptor;
}

constexpr std::array<FontCase, 3> kFonts{{{"CubanoGrey.fnt", "CubanoGrey.png", "CubanoGrey"},
                                          {"CubanoWhite.fnt", "CubanoWhite.png", "CubanoWhite"},
                                          {"FontWhite.fnt", "FontWhite.png", "FontWhite"}}};

// Reports a parse error with ADD_FAILURE, because the ASSERT macros work only in functions that
// return void. The caller then gets an empty descriptor and goes on to fail its own checks.
platform::FontDescriptor load(const char* descriptor) {
    auto parsed =
        platform::parseFontDescriptor(readFile(kRoot / descriptor), std::string(descriptor));
    if (!parsed) {
        ADD_FAILURE() << parsed.error().message();
        return {};
    }
    return std::move(parsed).value();
}

class FontFile : public ::testing::TestWithParam<FontCase> {
  protected:
    // Parsed in the fixture's constructor, so each test works on a fresh copy; GetParam() can
    // already be used there.
    const platform::FontDescriptor font_ = load(GetParam().descriptor);
};

TEST_P(FontFile, HasTheSharedRenderSettingsAndOneAtlasPage) {
    EXPECT_EQ(font_.size, 160);
    EXPECT_EQ(font_.spacing, (std::vector<int>{2, 2}));
    EXPECT_EQ(font_.padding, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(font_.smooth, 1);
    EXPECT_EQ(font_.aa, 1);
    EXPECT_EQ(font_.scaleW, 2048);
    EXPECT_EQ(font_.scaleH, 1024);
    EXPECT_EQ(font_.pages, 1);
    EXPECT_EQ(font_.file, GetParam().atlas);
    EXPECT_GT(font_.lineHeight, 0);
    EXPECT_GT(font_.base, 0);
    // The baseline has to fall within the line, or text would hang out of the height reserved for
    // it.
    EXPECT_LE(font_.base, font_.lineHeight);

    // The descriptor's scale is checked against the real picture, because glyph boxes are counted
    // in pixels of an atlas of that size.
    const Decoded atlas = decode(kRoot / GetParam().atlas);
    ASSERT_TRUE(atlas.ok) << IMG_GetError();
    EXPECT_EQ(atlas.width, font_.scaleW);
    EXPECT_EQ(atlas.height, font_.scaleH);
}

TEST_P(FontFile, HoldsExactlyThePrintableAsciiGlyphsEachWithItsLetter) {
    // There are 126 - 32 + 1 = 95 codes. This total, together with finding each code below, proves
    // that no other glyph is present.
    ASSERT_EQ(font_.glyphs.size(), 95u);
    for (int code = 32; code <= 126; ++code) {
        const platform::Glyph* g = font_.glyph(code);
        ASSERT_NE(g, nullptr) << "code " << code;
        EXPECT_EQ(g->id, code);
        // The space is written out as a word; the other glyphs have the character itself.
        EXPECT_EQ(g->letter, code == 32 ? std::string("space") : std::string(1, char(code)))
            << "code " << code;
        // Holds for the space too: it has no ink but must still move the pen on.
        EXPECT_GT(g->xadvance, 0) << "code " << code;
        EXPECT_EQ(g->page, 0) << "code " << code;
        // Every character but the space leaves ink.
        if (code != 32) {
            EXPECT_GT(g->width * g->height, 0) << "code " << code;
        }
    }
}

// The atlas's bounds and the spacing between boxes: glyphs are cut out of the atlas by box, so a
// box that reaches past the atlas or into a neighbour's spacing draws part of another glyph.
TEST_P(FontFile, GlyphBoxesLieInsideTheAtlasAndKeepTheirSpacingApart) {
    // The horizontal spacing serves for both axes here; the settings test expects the two to be
    // equal.
    const int gap = font_.spacing.empty() ? 0 : font_.spacing[0];
    std::vector<const platform::Glyph*> boxes;
    for (const auto& [code, g] : font_.glyphs) {
        EXPECT_GE(g.x, 0) << code;
        EXPECT_GE(g.y, 0) << code;
        // The right and bottom edges are exclusive, so a box may end exactly at the atlas's width
        // or height.
        EXPECT_LE(g.x + g.width, font_.scaleW) << code;
        EXPECT_LE(g.y + g.height, font_.scaleH) << code;
        // Empty boxes, such as a space may have, cover no pixels and so cannot touch a neighbour.
        if (g.width > 0 && g.height > 0) boxes.push_back(&g);
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // Starting at i + 1 compares each pair once and never a box with itself.
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const platform::Glyph& a = *boxes[i];
            const platform::Glyph& b = *boxes[j];
            // The gap on one axis is enough. With a gap of 2, a box at x = 10 that is 20 wide
            // allows the next to start at 10 + 20 + 2 = 32, whatever their heights.
            const bool apart = a.x + a.width + gap <= b.x || b.x + b.width + gap <= a.x ||
                               a.y + a.height + gap <= b.y || b.y + b.height + gap <= a.y;
            EXPECT_TRUE(apart) << "glyphs " << a.id << " and " << b.id << " are closer than " << gap
                               << " pixels";
        }
    }
}

// The atlas has ink in every glyph box and none outside them.
TEST_P(FontFile, TheAtlasInkIsWhereTheBoxesSay) {
    SDL_Surface* loaded = IMG_Load((kRoot / GetParam().atlas).c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // A PNG may decode to a palette or to pixels without alpha. RGBA32 fixes the byte order as
    // red, green, blue, alpha on any machine, which is what lets the lambda below read alpha at
    // offset 3.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgba, nullptr);
    ASSERT_EQ(rgba->w, font_.scaleW);
    ASSERT_EQ(rgba->h, font_.scaleH);
    // Rows are pitch bytes apart, which can be more than width * 4 when SDL pads them.
    const auto alpha = [&](int x, int y) {
        return static_cast<const Uint8*>(rgba->pixels)[y * rgba->pitch + x * 4 + 3];
    };

    // One cell for each atlas pixel, row by row: -1 where no glyph's box lies, otherwise the code
    // of the glyph that covers it. The loop over the glyphs fills it, and the stray count reads it
    // afterwards.
    std::vector<int> owner(std::size_t(rgba->w) * rgba->h, -1);
    for (const auto& [code, g] : font_.glyphs) {
        bool ink = false;
        for (int y = g.y; y < g.y + g.height; ++y)
            for (int x = g.x; x < g.x + g.width; ++x) {
                owner[std::size_t(y) * rgba->w + x] = code;
                // One pixel that is not fully transparent is enough for a box to count as inked.
                ink = ink || alpha(x, y) > 0;
            }
        if (g.width > 0 && g.height > 0) {
            EXPECT_TRUE(ink) << "glyph " << code << " has an empty box";
        }
    }
    int stray = 0;
    // Only the first stray pixel is kept, to show where to look; the total is in the count.
    std::optional<std::pair<int, int>> first;
    for (int y = 0; y < rgba->h; ++y)
        for (int x = 0; x < rgba->w; ++x)
            if (owner[std::size_t(y) * rgba->w + x] < 0 && alpha(x, y) > 0) {
                ++stray;
                if (!first) first = {x, y};
            }
    // The message is put together only when the check fails. At least one stray pixel was found
    // then, so the optional holds a value.
    EXPECT_EQ(stray, 0) << "ink outside every glyph box, first at " << first->first << ","
                        << first->second;
    SDL_FreeSurface(rgba);
}

INSTANTIATE_TEST_SUITE_P(EveryFont, FontFile, ::testing::ValuesIn(kFonts),
                         [](const ::testing::TestParamInfo<FontCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Fonts, FontWhiteKernsBetweenGlyphsItHas) {
    const platform::FontDescriptor font = load("FontWhite.fnt");
    // Without a single pair the loop below would pass with nothing checked.
    ASSERT_FALSE(font.kernings.empty());
    for (const auto& [pair, amount] : font.kernings) {
        EXPECT_NE(font.glyph(pair.first), nullptr) << pair.first;
        EXPECT_NE(font.glyph(pair.second), nullptr) << pair.second;
        // A pair of amount 0 would change nothing in the text, so it does not belong in the
        // descriptor.
        EXPECT_NE(amount, 0) << pair.first << "," << pair.second;
        // Asks through the lookup function as well, so the answer must agree with the table it is
        // read from.
        EXPECT_EQ(font.kerning(pair.first, pair.second), amount);
    }
}

// The grey and the white face are one font in two colours: a text must measure the same in both.
TEST(Fonts, TheGreyAndWhiteFacesHaveIdenticalMetrics) {
    const platform::FontDescriptor grey = load("CubanoGrey.fnt");
    const platform::FontDescriptor white = load("CubanoWhite.fnt");
    EXPECT_EQ(grey.face, white.face);
    EXPECT_EQ(grey.size, white.size);
    EXPECT_EQ(grey.lineHeight, white.lineHeight);
    EXPECT_EQ(grey.base, white.base);
    EXPECT_EQ(grey.kernings, white.kernings);
    // Equal counts, and each grey code found in the white face below, mean that both have the same
    // set of glyphs.
    ASSERT_EQ(grey.glyphs.size(), white.glyphs.size());
    for (const auto& [code, g] : grey.glyphs) {
        const platform::Glyph* w = white.glyph(code);
        ASSERT_NE(w, nullptr) << code;
        // Tying the fields compares all seven at once, and their references copy nothing. The
        // atlas file is left out, since that is where the two faces differ.
        EXPECT_EQ(std::tie(g.x, g.y, g.width, g.height, g.xoffset, g.yoffset, g.xadvance),
                  std::tie(w->x, w->y, w->width, w->height, w->xoffset, w->yoffset, w->xadvance))
            << "glyph " << code;
    }
}

// ---------------------------------------------------------------------------------------------
// Sounds: short 16-bit PCM at the mixer's 44.1 kHz, read from the WAV header and by SDL.

struct SoundCase {
    const char* name;
    // An exclusive limit: a sound of exactly this length fails.
    double longest;  // seconds
};

std::ostream& operator<<(std::ostream& os, const SoundCase& s) {
    return os << s.name;
}

// Every sound the game loads. The success chime and the coin jingle ring longer.
constexpr std::array<SoundCase, 13> kSounds{{{"click", 0.6},
                                             {"clack", 0.6},
                                             {"right", 1.2},
                                             {"wrong", 0.6},
                                             {"coins", 1.2},
                                             {"tap0", 0.6},
                                             {"tap1", 0.6},
                                             {"tap2", 0.6},
                                             {"tap3", 0.6},
                                             {"tap4", 0.6},
                                             {"tap5", 0.6},
                                             {"tap6", 0.6},
                                             {"tap7", 0.6}}};

// The first six fields stand in the order of the format chunk. The two flags tell a chunk that was
// absent from one whose values are zero.
struct WavFormat {
    int audioFormat = 0;
    int channels = 0;
    int sampleRate = 0;
    int byteRate = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
    std::uint32_t dataBytes = 0;
    bool sawFormat = false;
    bool sawData = false;
};

// Reads a little-endian number of up to four bytes, starting from the highest. The bytes 44 AC 00
// 00 give 0xAC44 = 44100. The cast matters where char is signed: AC would turn negative and set
// all the higher bits. The caller makes sure that the bytes are there.
std::uint32_t le(const std::string& s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

// Walks the RIFF chunks; a chunk that runs past the end of the file fails the read.
std::optional<WavFormat> readWav(const std::string& bytes) {
    // The length is tested first, as the other two comparisons read up to byte 12.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    // The RIFF size leaves out its own first 8 bytes, so a file of 1044 bytes must state 1036. A
    // file cut short, or one with extra bytes at the end, is refused.
    if (le(bytes, 4, 4) + 8 != bytes.size()) return std::nullopt;
    WavFormat wav;
    std::size_t at = 12;
    // A chunk header takes 8 bytes, four of name and four of size; a shorter rest ends the walk.
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const std::uint32_t size = le(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (body + size > bytes.size()) return std::nullopt;
        // The six fields read here fill 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes. A longer format chunk is
        // accepted and its extra bytes are skipped.
        if (id == "fmt " && size >= 16) {
            wav.audioFormat = int(le(bytes, body, 2));
            wav.channels = int(le(bytes, body + 2, 2));
            wav.sampleRate = int(le(bytes, body + 4, 4));
            wav.byteRate = int(le(bytes, body + 8, 4));
            wav.blockAlign = int(le(bytes, body + 12, 2));
            wav.bitsPerSample = int(le(bytes, body + 14, 2));
            wav.sawFormat = true;
        } else if (id == "data") {
            wav.dataBytes = size;
            wav.sawData = true;
        }
        // RIFF pads a chunk of odd size with one byte that its size does not count, so a body of 5
        // bytes moves on by 6. Chunks of other kinds are stepped over the same way.
        at = body + size + (size & 1);
    }
    // A file without a format or data chunk still gets this far; the caller has to look at the two
    // flags.
    return wav;
}

class SoundFile : public ::testing::TestWithParam<SoundCase> {
  protected:
    fs::path file() const { return kRoot / "sounds" / (std::string(GetParam().name) + ".wav"); }
};

TEST_P(SoundFile, IsShortSixteenBitPcmAtTheMixerRate) {
    const auto wav = readWav(readFile(file()));
    ASSERT_TRUE(wav.has_value()) << file() << " is not a whole RIFF WAVE file";
    ASSERT_TRUE(wav->sawFormat && wav->sawData);
    EXPECT_EQ(wav->audioFormat, 1) << "not integer PCM";
    EXPECT_EQ(wav->bitsPerSample, 16);
    EXPECT_EQ(wav->sampleRate, 44100);
    EXPECT_TRUE(wav->channels == 1 || wav->channels == 2) << wav->channels;
    // A frame is one 2-byte sample for each channel: 2 bytes in mono, 4 in stereo. The byte rate
    // follows as 88200 or 176400.
    EXPECT_EQ(wav->blockAlign, wav->channels * 2);
    EXPECT_EQ(wav->byteRate, wav->sampleRate * wav->blockAlign);
    // The checks above carry on after a failure, so a zero has to stop the test before the
    // remainder below divides by it.
    ASSERT_GT(wav->blockAlign, 0);
    EXPECT_EQ(wav->dataBytes % wav->blockAlign, 0u);

    // In mono, 26460 bytes at 88200 a second last 0.3 seconds.
    const double seconds = double(wav->dataBytes) / wav->byteRate;
    EXPECT_GT(seconds, 0.01);
    EXPECT_LT(seconds, GetParam().longest);
}

// Reads the same files with SDL's own loader, so a file that passes the header walk above must
// also be one SDL accepts.
TEST_P(SoundFile, LoadsThroughSdl) {
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    ASSERT_NE(SDL_LoadWAV(file().c_str(), &spec, &buffer, &length), nullptr) << SDL_GetError();
    // Only the format and the length are checked from here on, so the samples can be released at
    // once.
    SDL_FreeWAV(buffer);
    EXPECT_EQ(spec.freq, 44100);
    EXPECT_EQ(spec.format, AUDIO_S16LSB);
    EXPECT_GT(length, 0u);
    // SDL_LoadWAV hands over the samples unconverted, so the length is divided by the file's own
    // rate, channels and 2 bytes a sample.
    EXPECT_LT(double(length) / (spec.freq * spec.channels * 2), GetParam().longest);
}

INSTANTIATE_TEST_SUITE_P(EverySound, SoundFile, ::testing::ValuesIn(kSounds),
                         [](const ::testing::TestParamInfo<SoundCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Sounds, TheSoundsFolderHoldsExactlyTheSoundsTheGameLoads) {
    std::set<std::string> expected, found;
    for (const SoundCase& s : kSounds)
        expected.insert(std::string(s.name) + ".wav");
    // Takes every entry, folders included, so anything besides the listed WAV files fails the
    // comparison.
    for (const auto& entry : fs::directory_iterator(kRoot / "sounds"))
        found.insert(entry.path().filename().string());
    EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace tessary
