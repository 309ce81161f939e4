#pragma once

#include <array>

namespace tessary {

struct TextStyleRow {
    const char* name;
    const char* descriptor;
    double scale;
};

// The nine text styles, registered in this order; a style's nominal size is 160 x its scale.
inline constexpr std::array<TextStyleRow, 9> kTextStyles{{
    {"FontWhite", "FontWhite.fnt", 0.17},
    {"CubanoGreyMedium", "CubanoGrey.fnt", 0.2},
    {"CubanoGreyMid", "CubanoGrey.fnt", 0.15},
    {"CubanoGreySmall", "CubanoGrey.fnt", 0.1},
    {"CubanoWhite22", "CubanoWhite.fnt", 0.22},
    {"CubanoWhiteMedium", "CubanoWhite.fnt", 0.25},
    {"CubanoWhiteLevel", "CubanoWhite.fnt", 0.17},
    {"CubanoWhiteMid", "CubanoWhite.fnt", 0.14},
    {"CubanoWhiteSmall", "CubanoWhite.fnt", 0.09},
}};

}  // namespace tessary
