// Drawing straight into pixels: which pixels a picture covers, what each shows, how it blends,
// and that no placement, however wild, reaches outside the pixels it may change.

#include "platform/sdl/raster.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tessary::platform::sdl::raster {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// A picture of w x h pixels in memory, a target or a source.
struct Picture {
    Picture(int w, int h, Pixel fill = {0, 0, 0, 255})
        : width(w), height(h), bytes(static_cast<std::size_t>(w * h) * 4) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                set(x, y, fill);
    }
    Pixel at(int x, int y) const {
        const std::size_t i = static_cast<std::size_t>(y * width + x) * 4;
        return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
    }
    void set(int x, int y, Pixel p) {
        const std::size_t i = static_cast<std::size_t>(y * width + x) * 4;
        for (std::size_t c = 0; c < 4; ++c)
            bytes[i + c] = p[c];
    }
    Target target() { return Target::of(bytes.data(), width * 4, width, height); }
    Source source() const { return {bytes.data(), width * 4, width, height}; }
    // The covered pixels as rows of '#' (not the fill) and '.'.
    std::string map(Pixel fill = {0, 0, 0, 255}) const {
        std::string rows;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                rows += at(x, y) == fill ? '.' : '#';
            rows += '\n';
        }
        return rows;
    }
    int width, height;
    std::vector<std::uint8_t> bytes;
};

constexpr Colour kWhite{255, 255, 255, 255};
constexpr Pixel kRed{255, 0, 0, 255};

TEST(Raster, APixelIsCoveredWhenItsCentreIsInside) {
    struct Case {
        const char* what;
        double x, y, w, h;
        const char* map;
    };
    const Case cases[] = {
        {"whole pixels", 1, 1, 2, 1, "....\n.##.\n....\n"},
        {"edges short of the centres", 0.6, 0.6, 0.8, 0.8, "....\n....\n....\n"},
        {"edges past the centres", 0.4, 0.4, 1.2, 0.2, "##..\n....\n....\n"},
        {"a centre on the top or left edge is in, on the bottom or right one out", 0.5, 0.5, 1, 1,
         "#...\n....\n....\n"},
        {"beyond the target", -10, -10, 100, 11.6, "####\n####\n....\n"},
        {"no width", 1, 1, 0, 2, "....\n....\n....\n"},
    };
    for (const Case& c : cases) {
        Picture out(4, 3);
        Target t = out.target();
        copy(t, nullptr, 0, 0, 0, 0, c.x, c.y, c.w, c.h, {255, 0, 0, 255}, Blend::Over);
        EXPECT_EQ(out.map(), c.map) << c.what;
    }
}

TEST(Raster, OnlyPixelsInTheClipChange) {
    Picture out(5, 4);
    Target t = out.target();
    t.clipTo(1, 1, 2, 10);  // reaches past the bottom: cut to the target
    copy(t, nullptr, 0, 0, 0, 0, 0, 0, 5, 4, {255, 0, 0, 255}, Blend::Over);
    EXPECT_EQ(out.map(), ".....\n.##..\n.##..\n.##..\n");
    t.unclip();
    copy(t, nullptr, 0, 0, 0, 0, 4, 0, 1, 1, {255, 0, 0, 255}, Blend::Over);
    EXPECT_EQ(out.at(4, 0), kRed);
}

// A 3 x 2 source of distinct colours, the last of them see-through.
Picture distinct() {
    Picture p(3, 2);
    p.set(0, 0, {10, 20, 30, 255});
    p.set(1, 0, {40, 50, 60, 255});
    p.set(2, 0, {70, 80, 90, 255});
    p.set(0, 1, {100, 110, 120, 255});
    p.set(1, 1, {130, 140, 150, 255});
    p.set(2, 1, {200, 100, 50, 0});
    return p;
}

TEST(Raster, OneToOneTakesTheSourcePixelsAsTheyAre) {
    const Picture from = distinct();
    const Source s = from.source();
    // On whole pixels and between them: each takes the source pixel its centre falls in.
    for (const double offset : {0.0, 0.3, -0.3}) {
        Picture out(5, 4);
        Target t = out.target();
        copy(t, &s, 0, 0, 3, 2, 1 + offset, 1 + offset, 3, 2, kWhite, Blend::Replace);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(out.at(1 + x, 1 + y), from.at(x, y)) << offset << " at " << x << "," << y;
        EXPECT_EQ(out.at(0, 0), (Pixel{0, 0, 0, 255})) << offset;
    }
}

TEST(Raster, ATurnedPictureShowsItsPixelsTurned) {
    const Picture from = distinct();
    const Source s = from.source();
    // A quarter turn clockwise: the source's top row runs down the right-hand column.
    for (const Sampling sampling : {Sampling::Nearest, Sampling::Filtered}) {
        Picture out(2, 3);
        Target t = out.target();
        draw(t, &s, {2, 0, 0, 0}, {2, 3, 3, 0}, {0, 0, 0, 2}, kWhite, Blend::Replace, sampling);
        EXPECT_EQ(out.at(1, 0), from.at(0, 0));
        EXPECT_EQ(out.at(1, 1), from.at(1, 0));
        EXPECT_EQ(out.at(1, 2), from.at(2, 0));
        EXPECT_EQ(out.at(0, 0), from.at(0, 1));
        EXPECT_EQ(out.at(0, 2), from.at(2, 1));
    }
}

TEST(Raster, TintAndOpacityBlendOverWhatIsThere) {
    struct Case {
        const char* what;
        Colour tint;
        Blend blend;
        Pixel below, expected;
    };
    const Case cases[] = {
        {"opaque and white: the source", kWhite, Blend::Over, {9, 9, 9, 255}, {200, 100, 50, 255}},
        {"tinted", {255, 128, 0, 255}, Blend::Over, {9, 9, 9, 255}, {200, 50, 0, 255}},
        // 200 * 0.4 + 0 * 0.6 = 80; 100 * 0.4 + 100 * 0.6 = 100; 50 * 0.4 + 200 * 0.6 = 140.
        {"at 40 %", {255, 255, 255, 102}, Blend::Over, {0, 100, 200, 255}, {80, 100, 140, 255}},
        {"see-through over see-through",
         {255, 255, 255, 102},
         Blend::Over,
         {0, 0, 0, 0},
         {80, 40, 20, 102}},
        {"replacing",
         {255, 255, 255, 102},
         Blend::Replace,
         {0, 100, 200, 255},
         {200, 100, 50, 102}},
        {"clear", {255, 255, 255, 0}, Blend::Over, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // A row long enough that pixels go four at a time as well as one by one.
        constexpr int kRow = 7;
        Picture row(kRow, 1, {200, 100, 50, 255});
        const Source source = row.source();
        Picture out(kRow, 1, c.below);
        Target t = out.target();
        copy(t, &source, 0, 0, kRow, 1, 0, 0, kRow, 1, c.tint, c.blend);
        for (int x = 0; x < kRow; ++x)
            EXPECT_EQ(out.at(x, 0), c.expected) << c.what << " at " << x;
    }
}

TEST(Raster, EveryPixelOfARowBlendsByItsOwnOpacity) {
    // Opaque, clear and part-clear pixels side by side, over a target of other colours: each
    // comes out as its own opacity says, wherever it falls among its neighbours.
    const std::array<std::uint8_t, 9> opacities{255, 0, 128, 255, 1, 0, 254, 77, 255};
    const int n = static_cast<int>(opacities.size());
    Picture from(n, 1), out(n, 1);
    for (int x = 0; x < n; ++x) {
        from.set(x, 0, {static_cast<std::uint8_t>(20 * x), 200, 7, opacities[x]});
        out.set(x, 0,
                {90, static_cast<std::uint8_t>(25 * x), 255, static_cast<std::uint8_t>(200 + x)});
    }
    const Picture before = out;
    const Source s = from.source();
    Target t = out.target();
    const Colour tint{255, 255, 255, 200};
    copy(t, &s, 0, 0, n, 1, 0, 0, n, 1, tint, Blend::Over);
    const auto div255 = [](int v) { return static_cast<int>(std::lround(v / 255.0)); };
    for (int x = 0; x < n; ++x) {
        const Pixel src = from.at(x, 0), below = before.at(x, 0);
        const int a = div255(src[3] * tint.a);
        Pixel expected = below;
        if (a > 0) {
            for (std::size_t c = 0; c < 3; ++c)
                expected[c] = static_cast<std::uint8_t>(div255(src[c] * a + below[c] * (255 - a)));
            expected[3] = static_cast<std::uint8_t>(a + div255(below[3] * (255 - a)));
        }
        EXPECT_EQ(out.at(x, 0), expected) << "pixel " << x << ", opacity " << int(opacities[x]);
    }
}

TEST(Raster, AStretchedPictureIsFilteredAndItsEdgesRepeat) {
    // Black to white across two pixels, drawn four wide: the edges keep the edge colours, the
    // middle rises evenly through grey.
    Picture from(2, 1, {0, 0, 0, 255});
    from.set(1, 0, {255, 255, 255, 255});
    const Source s = from.source();
    Picture copied(4, 1), drawn(4, 1);
    Target c = copied.target(), d = drawn.target();
    copy(c, &s, 0, 0, 2, 1, 0, 0, 4, 1, kWhite, Blend::Over);
    draw(d, &s, {0, 0, 0, 0}, {4, 0, 2, 0}, {0, 1, 0, 1}, kWhite, Blend::Over);
    const std::array<int, 4> expected{0, 64, 191, 255};
    for (int x = 0; x < 4; ++x) {
        EXPECT_NEAR(copied.at(x, 0)[0], expected[x], 1) << x;
        // The two ways to draw a stretch agree but for rounding.
        EXPECT_NEAR(drawn.at(x, 0)[0], copied.at(x, 0)[0], 1) << x;
    }
}

TEST(Raster, WildPlacementsDrawNothingOutsideOrNothingAtAll) {
    const Picture from = distinct();
    const Source s = from.source();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Corner o, p, q;
    };
    const Case cases[] = {
        {"not a number", {nan, 0, 0, 0}, {3, 0, 3, 0}, {0, 2, 0, 2}},
        {"endless", {0, 0, 0, 0}, {inf, 0, 3, 0}, {0, 2, 0, 2}},
        {"a line", {0, 0, 0, 0}, {3, 3, 3, 0}, {1, 1, 0, 2}},
        {"far away", {1e12, 1e12, 0, 0}, {1e12 + 3, 1e12, 3, 0}, {1e12, 1e12 + 2, 0, 2}},
        {"the source squeezed to nothing", {0, 0, 0, 0}, {6, 0, 1e15, 0}, {0, 4, 0, -1e15}},
        {"huge, turned", {-1e9, 0, 0, 0}, {0, -1e9, 3, 0}, {0, 1e9, 0, 2}},
    };
    for (const Case& c : cases) {
        // The target sits inside a larger picture whose border must stay as it was.
        Picture out(8, 6, {1, 2, 3, 4});
        Target t = Target::of(out.bytes.data() + (out.width + 1) * 4, out.width * 4, 6, 4);
        for (const Sampling sampling : {Sampling::Nearest, Sampling::Filtered})
            draw(t, &s, c.o, c.p, c.q, kWhite, Blend::Over, sampling);
        copy(t, &s, c.o.u, c.o.v, c.p.u - c.o.u, c.q.v - c.o.v, c.o.x, c.o.y, c.p.x - c.o.x,
             c.q.y - c.o.y, kWhite, Blend::Over);
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                const bool border = x == 0 || y == 0 || x == out.width - 1 || y == out.height - 1;
                if (!border) continue;
                ASSERT_EQ(out.at(x, y), (Pixel{1, 2, 3, 4})) << c.what << " " << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace tessary::platform::sdl::raster
