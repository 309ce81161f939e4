// The shipped fonts against the artwork: every text the game can show fits the room its art
// leaves it at its style's own size, so that no screen needs to shrink a text (which would make
// sizes jump from row to row) and none runs onto a padlock, a star or past a face.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "code/content.h"
#include "code/textstyles.h"
#include "platform/storage.h"
#include "platform/text.h"
#include "tests/text_fit.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using platform::TextAlign;
using testing::FitCase;
using testing::fitWidth;

const fs::path kRoot = TESSARY_SOURCE_DIR;

platform::TextStyles shippedStyles() {
    platform::TextStyles styles;
    for (const TextStyleRow& row : kTextStyles) {
        const platform::Status status =
            styles.registerStyle(row.name, (kRoot / row.descriptor).string(), row.scale);
        EXPECT_TRUE(status) << status.message();
    }
    return styles;
}

std::vector<std::string> shippedThemeNames() {
    platform::RealFileSystem files;
    const LoadedContent content = loadContent(files, kRoot / "levels");
    std::vector<std::string> names;
    for (const ThemeRecord& theme : content.themes)
        names.push_back(theme.name.value_or(""));
    return names;
}

TEST(TextFit, EveryTextTheGameShowsFitsItsArtAtItsStylesOwnSize) {
    const platform::TextStyles styles = shippedStyles();
    const std::vector<std::string> themes = shippedThemeNames();
    ASSERT_EQ(themes.size(), static_cast<std::size_t>(kThemeCount));
    for (const std::string& name : themes)
        ASSERT_FALSE(name.empty()) << "a shipped theme without a name";

    for (const FitCase& c : testing::fitCases(themes)) {
        const double width = fitWidth(styles, c);
        EXPECT_GT(width, 0) << c.where << ": \"" << c.text << "\" measured nothing";
        EXPECT_LE(width, c.room) << c.where << ": \"" << c.text << "\" in " << c.style << " is "
                                 << width << " wide, its room " << c.room;
    }
}

// A font of three glyphs, 10 atlas pixels a unit at scale 0.1: "A" advances 10 but inks 12 (two
// past its advance), "0" advances 10 and inks 10, the space advances 10.
constexpr const char* kFixtureFont =
    "info face=\"Fixture\" size=10 bold=0 italic=0 charset=\"\" unicode=0 stretchH=100 smooth=1 "
    "aa=1 padding=0,0,0,0 spacing=2,2\n"
    "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1 packed=0\n"
    "page id=0 file=\"fixture.png\"\n"
    "chars count=3\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=0 "
    "letter=\"space\"\n"
    "char id=48 x=16 y=0 width=10 height=16 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=0 "
    "letter=\"0\"\n"
    "char id=65 x=0 y=0 width=12 height=16 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=0 "
    "letter=\"A\"\n"
    "kernings count=0\n";

platform::TextStyles fixtureStyles() {
    auto font = platform::parseFontDescriptor(kFixtureFont, "fixture.fnt");
    EXPECT_TRUE(font) << font.error().message();
    platform::TextStyles styles;
    EXPECT_TRUE(styles.registerStyle(
        "Fixture", std::make_shared<const platform::FontDescriptor>(std::move(font).value()),
        "fixture.png", 0.1));
    return styles;
}

// What the fit test relies on: the measure takes in everything that can cross a room's edge.
TEST(TextFit, MeasuresTheInkPastTheAdvancesThePointOfOriginAndAPricesCoin) {
    const platform::TextStyles styles = fixtureStyles();
    struct Row {
        const char* name;
        FitCase c;
        double width;
    };
    const std::vector<Row> rows{
        // Advances 1 + 3 + 1 = 5, centred; the ink of "A" ends 0.2 past the last advance, and a
        // centred text needs that on both sides of its point.
        {"centred, ink past the advance", {"", "Fixture", "0A", 3, 0}, 2 * (2.5 + 0.2)},
        {"centred, ink inside", {"", "Fixture", "00", 3, 0}, 5},
        // Left-aligned: from the point to the ink's end.
        {"left-aligned", {"", "Fixture", "0A", 3, 0, TextAlign::Left}, 5.2},
        // "00  " advances 1 + 3 + 1 + 3 + 1 + 3 + 1 = 13; the price "00" ends 5 from the left,
        // the coin begins 3 later and is 1.44 wide: inside the blanks, so the line decides...
        {"price with its coin inside the blanks",
         {"", "Fixture", "00  ", 3, 0, TextAlign::Center, 1.44},
         13},
        // ...unless the coin is wider than the blanks leave: 5 + 3 + 9 = 17 from the left end
        // of a 13-wide line centred on its point, so 2 * (17 - 6.5).
        {"price with a coin past the line",
         {"", "Fixture", "00  ", 3, 0, TextAlign::Center, 9},
         2 * (17 - 6.5)},
        {"unknown style", {"", "Nothing", "00", 3, 0}, 0},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(fitWidth(styles, row.c), row.width, 1e-9) << row.name;
}

}  // namespace
}  // namespace tessary
