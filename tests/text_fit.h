#pragma once

// Every text the game can show, with the room its artwork leaves it, and how wide a text is
// when drawn at its style's own scale. Shared by the fit test over the shipped fonts and by the
// report that measures candidate faces for the Cubano descriptors.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "code/levels/levelrules.h"
#include "platform/text.h"

namespace tessary::testing {

struct FitCase {
    std::string where;  // the piece of artwork, e.g. "banner between its stars"
    std::string style;
    std::string text;
    double spacing = 3;
    double room = 0;  // content units
    // Centred texts must fit `room` on both sides of their point; left-aligned ones to the right
    // of it.
    platform::TextAlign origin = platform::TextAlign::Center;
    // A price line: a coin of this width follows the price, `spacing` after its last digit.
    double coinAfter = 0;
};

// The narrowest content area is 320 wide; screen-wide texts keep 10 units from either edge.
inline constexpr double kNarrowestWidth = 320;
inline constexpr double kScreenRoom = kNarrowestWidth - 2 * 10;

// A list button's face is 273 wide with corners of radius 16: titles and price lines keep to
// the straight part between the corners.
inline constexpr double kListFaceRoom = 273 - 2 * 16;
// On a locked theme the padlock's left edge lies 100.9 right of the face's centre, level with
// the title; the title keeps 4 units from it on both sides of the centre.
inline constexpr double kPadlockRoom = 2 * (100.9 - 4);
// The unlock ribbon carries a star 118.5 units either side of its centre, 6.5 in radius: the
// text keeps 2 units from both.
inline constexpr double kBannerRoom = 2 * (118.5 - 6.5 - 2);
// The options button's face is 184 wide with round ends of radius 16 (less a little air).
inline constexpr double kOptionsLabelRoom = 164;
// The tutorial's mock-up board is 176 wide with corners of radius 8.
inline constexpr double kMockupBoardRoom = 176 - 2 * 8;
// Hint-bar prices are centred 7 left of the button's centre and the coin begins 8 right of it:
// the price keeps a unit from the coin. "FREE" has no coin but the next button 56 away.
inline constexpr double kHintPriceRoom = 2 * (7 + 8 - 1);
inline constexpr double kHintFreeRoom = 56 - 4;
// Open buttons' score: left-aligned at -118, up to the meter's left end at 10, less 4.
inline constexpr double kScoreRoom = 118 + 10 - 4;
// The hint labels of the last tutorial page start at 40 % of the width.
inline constexpr double kHintLabelRoom = kNarrowestWidth * 0.6 - 10;

// The list-button coin: 32 units at scale 0.45.
inline constexpr double kListCoinWidth = 32 * 0.45;

inline std::vector<FitCase> fitCases(const std::vector<std::string>& themeNames) {
    using platform::TextAlign;
    std::vector<FitCase> cases;
    constexpr int kLevels = 40;
    for (int n = 1; n <= kLevels; ++n) {
        cases.push_back({"level title on its face", "CubanoWhiteMedium",
                         "LEVEL " + std::to_string(n), 3, kListFaceRoom});
        if (n >= 2) {
            cases.push_back(
                {"locked level's price line", "CubanoWhiteSmall",
                 "GET " + std::to_string(LevelRules::puzzlesNeeded(n)) + " CORRECT  OR  500  ", 3,
                 kListFaceRoom, TextAlign::Center, kListCoinWidth});
            cases.push_back({"banner between its stars", "CubanoWhiteLevel",
                             "LEVEL " + std::to_string(n) + " UNLOCKED!", 3, kBannerRoom});
        }
    }
    for (const std::string& name : themeNames) {
        // Long names take the smaller of the two title styles.
        const char* style = name.size() > 10 ? "CubanoWhite22" : "CubanoWhiteMedium";
        cases.push_back({"theme title on its face", style, name, 3, kListFaceRoom});
        cases.push_back({"locked theme title beside the padlock", style, name, 3, kPadlockRoom});
    }
    cases.push_back({"locked theme's price line", "CubanoWhiteSmall", "500  ", 3, kListFaceRoom,
                     TextAlign::Center, kListCoinWidth});
    for (const char* score : {"4000", "5000"})
        cases.push_back(
            {"score beside the meter", "CubanoWhiteMid", score, 3, kScoreRoom, TextAlign::Left});
    cases.push_back({"score label", "CubanoWhiteSmall", "SCORE", 3, kScoreRoom, TextAlign::Left});
    for (const char* count : {"40/40", "50/50"})
        cases.push_back({"solved count over the meter", "CubanoWhiteMid", count, 1, 108});
    cases.push_back({"list heading", "CubanoGreyMedium", "THEMES", 3, kScreenRoom});

    for (const char* exclamation : {"CORRECT!", "GREAT JOB!", "FANTASTIC!", "YEAH!", "AWESOME!",
                                    "NICE ONE!", "EXCELLENT!", "SUPERB!", "WOOHOO!"})
        cases.push_back({"win exclamation", "CubanoWhiteMedium", exclamation, 3, kScreenRoom});
    cases.push_back({"win prize", "CubanoWhiteMedium", "+10   ", 3, kScreenRoom});
    cases.push_back({"win score", "CubanoWhiteMid", "SCORE: 100", 3, kScreenRoom});
    cases.push_back(
        {"continue hint", "CubanoWhiteSmall", "TOUCH ANYWHERE TO CONTINUE", 3, kScreenRoom});
    cases.push_back({"hint price", "CubanoGreySmall", "100", 3, kHintPriceRoom});
    cases.push_back({"hint price", "CubanoGreySmall", "300", 3, kHintPriceRoom});
    cases.push_back({"free hint label", "CubanoGreySmall", "FREE", 3, kHintFreeRoom});

    for (const char* line :
         {"SPELL OUT THE ANSWER", "BASED ON THE 4 WORD", "CLUES!", "EACH CLUE IS A WORD",
          "ASSOCIATION RELATED", "TO THE ANSWER.", "THEY CAN BE", "SYNONYMS.", "ANTONYMS.",
          "COMPOUND WORDS.", "THEY JUST HAVE TO", "BE RELATED.", "USE HINTS IF YOU", "GET STUCK!"})
        cases.push_back({"tutorial headline line", "CubanoGreyMid", line, 0, kScreenRoom});
    for (const char* clue : {"SPICY", "COLD", "DOG", "FIRE"})
        cases.push_back(
            {"tutorial clue on the mock-up", "CubanoWhiteMid", clue, 0, kMockupBoardRoom});
    for (const char* label : {"REORDER", "REMOVE", "REVEAL", "SOLVE"})
        cases.push_back(
            {"tutorial hint label", "CubanoGreyMedium", label, 0, kHintLabelRoom, TextAlign::Left});
    cases.push_back(
        {"tutorial footer", "CubanoGreySmall", "TOUCH ANYWHERE TO CONTINUE", 3, kScreenRoom});

    for (const char* label : {"NEWSLETTER", "LIKE", "FOLLOW"})
        cases.push_back({"options button label", "CubanoWhiteMid", label, 3, kOptionsLabelRoom});
    cases.push_back({"options credit", "CubanoGreySmall", "DEVELOPED BY", 3, kScreenRoom});
    cases.push_back({"options credit", "CubanoGreyMedium", "KORVANE", 3, kScreenRoom});
    cases.push_back(
        {"options credit", "CubanoGreySmall", "COPYRIGHT 2014 KORVANE", 3, kScreenRoom});
    return cases;
}

// The width a case's text takes at its style's own scale, measured as `room` is: for a centred
// text twice its farther side from its point, for a left-aligned one its right end. Both the
// layout box (the advances) and the ink count, and a price line reaches to its coin's far edge.
inline double fitWidth(const platform::TextStyles& styles, const FitCase& c) {
    const auto style = styles.find(c.style);
    if (!style) return 0;
    const platform::Text text(style, c.text, c.spacing, {c.origin, c.origin, std::nullopt});
    const platform::Bounds box = text.localBounds();
    double left = box.xMin;
    double right = box.xMax;
    for (const platform::GlyphQuad& quad : text.quads()) {
        left = std::min(left, quad.dest.xMin);
        right = std::max(right, quad.dest.xMax);
    }
    if (c.coinAfter > 0) {
        std::string price = c.text;
        while (!price.empty() && price.back() == ' ')
            price.pop_back();
        const platform::Text priceOnly(style, price, c.spacing, {});
        right = std::max(right, box.xMin + priceOnly.width() + c.spacing + c.coinAfter);
    }
    if (c.origin == platform::TextAlign::Center) return 2 * std::max(-left, right);
    return right - std::min(left, 0.0);
}

}  // namespace tessary::testing
