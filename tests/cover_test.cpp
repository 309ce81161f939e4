// What an opaque draw covers: the opaque middle of a picture, the output pixels a copy of it
// fills whatever was under them, and what of an output is left to draw once those are taken.

#include "platform/sdl/cover.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/sdl/raster.h"
#include "platform/sdl/renderer.h"

namespace tessary::platform::sdl {
namespace {

// SDL_Rect is a plain C struct without a comparison operator. Comparing these strings checks all
// four fields at once and shows both rectangles in a failure message.
std::string text(const SDL_Rect& r) {
    return "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) +
           ", " + std::to_string(r.h) + "}";
}

// The right and bottom edges are outside: a rectangle with x 3 and w 18 holds columns 3 to 20. One
// with no width or height, or a negative one, holds no pixel.
bool inside(const SDL_Rect& r, int x, int y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// A picture drawn from rows of '#' (opaque) and '.' (see-through).
SdlPtr<SDL_Surface> pictureOf(const std::vector<std::string>& rows,
                              Uint32 format = SDL_PIXELFORMAT_RGBA32) {
    // The width is taken from the first row, so there must be at least one row and all rows must
    // be equally long.
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    SdlPtr<SDL_Surface> s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // SDL_MapRGBA puts the channels where the format wants them and drops the opacity for
            // a format that has none, so '#' and '.' then give the same pixel. The copy below
            // moves 4 bytes, so `format` must be a 32-bit one; rows are found by pitch, which may
            // exceed w * 4.
            const Uint32 pixel = SDL_MapRGBA(s->format, 200, 40, 90, rows[y][x] == '#' ? 255 : 0);
            std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, &pixel, 4);
        }
    return s;
}

TEST(Cover, TheOpaqueInsideOfAPicture) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        SDL_Rect expected;
    };
    // The rounded panel can be read as 16 x 8 between its corners, 128 pixels, or as 20 x 4
    // between its corner rows, 80 pixels; the first wins. In the next panel 4 x 4 loses to 12 x 2.
    // The result has to hold the centre, so the two columns beyond the gap are left out, and the
    // ring gives an empty rectangle although its border is opaque.
    const Case cases[] = {
        {"all opaque", {"######", "######", "######"}, {0, 0, 6, 3}},
        {"a panel with rounded corners: the taller of the two ways",
         {"..################..", ".##################.", "####################",
          "####################", "####################", "####################",
          ".##################.", "..################.."},
         {2, 0, 16, 8}},
        {"a panel whose corners take more than they leave",
         {"....####....", "############", "############", "....####...."},
         {0, 1, 12, 2}},
        {"a see-through column beside the centre",
         {"#######.##", "#######.##", "#######.##", "#######.##"},
         {0, 0, 7, 4}},
        {"a ring: nothing at the centre", {"#####", "#...#", "#...#", "#...#", "#####"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SdlPtr<SDL_Surface> picture = pictureOf(c.rows);
        const SDL_Rect found = opaqueInside(*picture);
        EXPECT_EQ(text(found), text(c.expected));
    }
    // A format without opacity is opaque all over, whatever its fourth byte says.
    SdlPtr<SDL_Surface> plain = pictureOf({"...", "..."}, SDL_PIXELFORMAT_RGB888);
    EXPECT_EQ(text(opaqueInside(*plain)), text({0, 0, 3, 2}));
}

TEST(Cover, ACopyCoversOnlyPixelsItFillsWhateverWasUnder) {
    // A 24 x 16 picture opaque in {3, 2, 18, 12} and half see-through around it, copied as the
    // software canvas copies (filtered where stretched) over black and over white: every pixel
    // of the covered rectangle must come out the same over both.
    constexpr int kW = 24, kH = 16;
    const SDL_Rect opaque{3, 2, 18, 12};
    std::vector<std::uint8_t> source(kW * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            std::uint8_t* p = &source[(y * kW + x) * 4];
            // The largest values are 23 * 10 = 230 and 15 * 15 = 225, so neither cast loses
            // anything.
            p[0] = static_cast<std::uint8_t>(x * 10);
            p[1] = static_cast<std::uint8_t>(y * 15);
            p[2] = 77;
            // Opacity 120 lets the background show through, so a covered rectangle that reaches
            // too far into the border shows up as a difference between the two outputs.
            p[3] = inside(opaque, x, y) ? 255 : 120;
        }
    const raster::Source from{source.data(), kW * 4, kW, kH};
    struct Case {
        const char* what;
        SDL_Rect from;
        SDL_FRect to;
        // Without a lower bound an empty rectangle would pass every case, since it has no pixels
        // that could differ.
        int leastWidth, leastHeight;  // how much it must cover at least
    };
    // The bounds lie a little under the exact size, as pixels at the edge may be only partly
    // filled or mixed with the border. Grown twice, the opaque 18 x 12 becomes 36 x 24 and at
    // least 30 x 18 is asked for. In the last case only columns 6 to 17 are copied, all within the
    // opaque ones, and 12 x 12 of them grow to 24 x 24.
    const Case cases[] = {
        {"one to one", {0, 0, kW, kH}, {5, 4, kW, kH}, 15, 9},
        {"one to one between pixels", {0, 0, kW, kH}, {5.5F, 4.25F, kW, kH}, 14, 8},
        {"shrunk", {0, 0, kW, kH}, {1.3F, 2.7F, 19.92F, 13.28F}, 11, 6},
        {"grown twice", {0, 0, kW, kH}, {-3, 1, 48, 32}, 30, 18},
        {"grown unevenly", {0, 0, kW, kH}, {0.4F, 0.6F, 88.8F, 20.5F}, 55, 10},
        {"a part of the picture", {6, 0, 12, kH}, {10, 3, 24, 32}, 18, 18},
    };
    constexpr int kOut = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SDL_Rect covered = coveredByCopy(opaque, c.from, c.to);
        EXPECT_GE(covered.w, c.leastWidth) << text(covered);
        EXPECT_GE(covered.h, c.leastHeight) << text(covered);
        std::vector<std::uint8_t> overBlack(kOut * kOut * 4, 0), overWhite(kOut * kOut * 4, 255);
        for (std::vector<std::uint8_t>* out : {&overBlack, &overWhite}) {
            // Sets every fourth byte, the opacity, to 255. Both outputs are then fully opaque and
            // differ in colour alone.
            for (std::size_t i = 3; i < out->size(); i += 4)
                (*out)[i] = 255;
            raster::Target target = raster::Target::of(out->data(), kOut * 4, kOut, kOut);
            // The copy gets the same source part and destination as coveredByCopy above, so the
            // computed rectangle is held against what the canvas really draws.
            raster::copy(target, &from, c.from.x, c.from.y, c.from.w, c.from.h, c.to.x, c.to.y,
                         c.to.w, c.to.h, raster::Colour{}, raster::Blend::Over);
        }
        int differing = 0;
        // Clamping to the output keeps a wrong, too large rectangle from indexing outside the
        // buffers. Differences are counted, so a failure gives one message per case and not one
        // per pixel.
        for (int y = std::max(covered.y, 0); y < std::min(covered.y + covered.h, kOut); ++y)
            for (int x = std::max(covered.x, 0); x < std::min(covered.x + covered.w, kOut); ++x)
                for (int channel = 0; channel < 4; ++channel) {
                    const std::size_t i = (y * kOut + x) * 4 + channel;
                    if (overBlack[i] != overWhite[i]) ++differing;
                }
        EXPECT_EQ(differing, 0) << "covered " << text(covered);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float endless = std::numeric_limits<float>::infinity();
    // A destination of zero, negative, undefined or endless width must give the empty rectangle,
    // as must the source part without width below, from which no scale can be worked out.
    for (const SDL_FRect& to : {SDL_FRect{0, 0, 0, 16}, SDL_FRect{0, 0, -24, 16},
                                SDL_FRect{nan, 0, 24, 16}, SDL_FRect{0, 0, endless, 16}})
        EXPECT_EQ(text(coveredByCopy(opaque, {0, 0, kW, kH}, to)), text({}));
    EXPECT_EQ(text(coveredByCopy(opaque, {0, 0, 0, kH}, {0, 0, 24, 16})), text({}));
    EXPECT_EQ(text(coveredByCopy({}, {0, 0, kW, kH}, {0, 0, 24, 16})), text({}))
        << "nothing opaque covers nothing";
    // The opaque columns end at 20 and this part starts at 21, so it holds only see-through
    // border.
    EXPECT_EQ(text(coveredByCopy(opaque, {21, 0, 3, kH}, {0, 0, 24, 16})), text({}))
        << "a part with nothing opaque in it";
}

TEST(Cover, WhatIsLeftOfAnOutput) {
    constexpr int kW = 12, kH = 8;
    struct Case {
        const char* what;
        std::vector<SDL_Rect> covered;
        std::size_t rects;  // how many the rest comes in
    };
    // The counts show that pieces with the same sides are joined downwards. The overlapping pair
    // splits the rows into five bands holding 1, 2, 2, 2 and 1 pieces, 8 in all; the left piece of
    // the second and third bands and the right piece of the third and fourth each become one,
    // which leaves 6. Touching rectangles leave no sliver between them, and parts outside the
    // output are cut off.
    const Case cases[] = {
        {"nothing covered", {}, 1},
        {"all covered", {{0, 0, kW, kH}}, 0},
        {"the middle", {{3, 2, 5, 4}}, 4},
        {"two rows of the same sides", {{2, 1, 8, 2}, {2, 3, 8, 3}}, 4},
        {"overlapping", {{1, 1, 6, 4}, {4, 3, 6, 4}}, 6},
        {"side by side, touching", {{0, 2, 6, 3}, {6, 2, 6, 3}}, 2},
        {"reaching out of the output", {{-5, -5, 8, 8}, {10, 6, 10, 10}}, 3},
        {"of no size, or turned inside out", {{3, 3, 0, 4}, {2, 2, -3, 3}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<SDL_Rect> rest = uncovered(kW, kH, c.covered);
        // The pixel check below would also accept a rest cut into needlessly many pieces; only
        // this count notices that.
        EXPECT_EQ(rest.size(), c.rects);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                bool coveredHere = false;
                for (const SDL_Rect& r : c.covered)
                    coveredHere = coveredHere || (r.w > 0 && r.h > 0 && inside(r, x, y));
                // Counting, rather than stopping at the first hit, also catches rectangles of the
                // rest that overlap: an uncovered pixel must lie in exactly one of them, and a
                // covered pixel in none.
                int inRest = 0;
                for (const SDL_Rect& r : rest)
                    inRest += inside(r, x, y) ? 1 : 0;
                EXPECT_EQ(inRest, coveredHere ? 0 : 1) << "pixel " << x << ", " << y;
            }
    }
    // An output without width gives no rectangles at all, not one of zero size.
    EXPECT_TRUE(uncovered(0, 5, {}).empty());
}

}  // namespace
}  // namespace tessary::platform::sdl
