/*
 * Works out which output pixels a picture hides completely, and which are left to draw around it.
 * opaqueInside looks for a solid rectangle in the picture's own pixels, coveredByCopy carries such
 * a rectangle through a scaled copy into output pixels, and uncovered subtracts a list of output
 * rectangles from the whole output. The first two prefer an answer that is too small, or empty,
 * because a pixel wrongly claimed would hide something that ought to show through. No state is
 * kept between calls.
 */
#include "platform/sdl/cover.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tessary::platform::sdl {

SDL_Rect opaqueInside(SDL_Surface& surface) {
    const SDL_PixelFormat& format = *surface.format;
    const int w = surface.w, h = surface.h;
    if (w <= 0 || h <= 0 || format.BytesPerPixel != 4) return {};
    if (format.Amask == 0) return {0, 0, w, h};
    // A surface that cannot be locked counts as having no opaque part. From here on every path
    // must reach the unlock at the end.
    if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) return {};
    const auto* pixels = static_cast<const Uint8*>(surface.pixels);
    const auto opaqueAt = [&](int x, int y) {
        Uint32 pixel = 0;
        std::memcpy(&pixel, pixels + static_cast<std::ptrdiff_t>(y) * surface.pitch + x * 4,
                    sizeof pixel);
        return (pixel & format.Amask) == format.Amask;
    };
    const int cx = w / 2, cy = h / 2;
    // The opaque pixels of row `y` on either side of the centre column: [first, second).
    using Run = std::pair<int, int>;
    const Run none{cx, cx};
    // A row outside the picture, or not opaque at the centre, gives an empty run, so the growth
    // below can ask for row -1 or row h and simply find nothing to take.
    const auto run = [&](int y) -> Run {
        if (y < 0 || y >= h || !opaqueAt(cx, y)) return none;
        int left = cx, right = cx + 1;
        while (left > 0 && opaqueAt(left - 1, y))
            --left;
        while (right < w && opaqueAt(right, y))
            ++right;
        return {left, right};
    };
    SDL_Rect best{};
    const Run centre = run(cy);
    int left = centre.first, right = centre.second;
    if (right > left) {
        int top = cy, bottom = cy + 1;
        best = {left, top, right - left, 1};
        Run above = run(top - 1), below = run(bottom);
        while (true) {
            // Every run holds the centre column, so the rows taken in always share it.
            const Run up{std::max(left, above.first), std::min(right, above.second)};
            const Run down{std::max(left, below.first), std::min(right, below.second)};
            const int upWidth = up.second - up.first, downWidth = down.second - down.first;
            if (upWidth <= 0 && downWidth <= 0) break;
            if (upWidth >= downWidth) {
                left = up.first;
                right = up.second;
                // `top` is the first row taken and `bottom` the one after the last, so each step
                // takes the row already measured and then measures the next one out.
                above = run(--top - 1);
            } else {
                left = down.first;
                right = down.second;
                below = run(++bottom);
            }
            // The sides only ever narrow, so the largest rectangle need not be the last. A centre
            // row 10 wide has area 10; a second row that cuts it to 4 gives 8 and is passed over;
            // a third of 4 gives 12 and is kept.
            const long area = static_cast<long>(right - left) * (bottom - top);
            if (area > static_cast<long>(best.w) * best.h)
                best = {left, top, right - left, bottom - top};
        }
    }
    if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
    return best;
}

namespace {

// Output pixels [first, second) along one axis whose samples take only source pixels in
// [a, b): see coveredByCopy.
std::pair<int, int> coveredSpan(int a, int b, int fromStart, int fromLength, float toStart,
                                float toLength) {
    // The negated comparison refuses a NaN length as well as zero and negative ones.
    if (fromLength <= 0 || !(toLength > 0) || !std::isfinite(toStart) || !std::isfinite(toLength))
        return {0, 0};
    a = std::max(a, fromStart);
    b = std::min(b, fromStart + fromLength);
    const double scale = static_cast<double>(toLength) / fromLength;
    // An output pixel p samples the source at u = fromStart + (p + 0.5 - toStart) / scale,
    // from the source pixels floor(u - 0.5) and the one after: both lie in [a, b) when
    // a + 0.5 <= u <= b - 1.5. One output pixel more is spared on either side, for the rounding
    // of a GPU's interpolation.
    constexpr double kFar = 1e9;
    // With source pixels [0, 10) all opaque and drawn 20 wide from 0, the scale is 2, low is 0.5
    // and high is 16.5, so the result is [2, 16). The clamp keeps the conversions to int in range.
    const double low = std::clamp(toStart + (a + 0.5 - fromStart) * scale - 0.5, -kFar, kFar);
    const double high = std::clamp(toStart + (b - 1.5 - fromStart) * scale - 0.5, -kFar, kFar);
    const int first = static_cast<int>(std::ceil(low)) + 1;
    const int last = static_cast<int>(std::floor(high)) - 1;
    return last >= first ? std::pair{first, last + 1} : std::pair{0, 0};
}

}  // namespace

SDL_Rect coveredByCopy(const SDL_Rect& inside, const SDL_Rect& from, const SDL_FRect& to) {
    const auto [x0, x1] = coveredSpan(inside.x, inside.x + inside.w, from.x, from.w, to.x, to.w);
    const auto [y0, y1] = coveredSpan(inside.y, inside.y + inside.h, from.y, from.h, to.y, to.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Cuts the output into bands at the top and bottom of each covered rectangle and collects the gaps
// in each band. With {20, 10, 30, 20} covered in a 100 x 50 output, the bands start at 0, 10 and
// 30 and leave {0, 0, 100, 10}, {0, 10, 20, 20}, {50, 10, 50, 20} and {0, 30, 100, 20}.
std::vector<SDL_Rect> uncovered(int width, int height, const std::vector<SDL_Rect>& covered) {
    if (width <= 0 || height <= 0) return {};
    std::vector<SDL_Rect> rects;
    std::vector<int> edges{0, height};
    for (const SDL_Rect& r : covered) {
        const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        const int x1 = std::min(r.x + r.w, width), y1 = std::min(r.y + r.h, height);
        if (x1 <= x0 || y1 <= y0) continue;
        rects.push_back({x0, y0, x1 - x0, y1 - y0});
        edges.push_back(y0);
        edges.push_back(y1);
    }
    std::sort(edges.begin(), edges.end());
    // Without duplicates each band has some height, and since both edges of each kept rectangle
    // are in the list, a rectangle either spans a band whole or misses it.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<SDL_Rect> out;
    std::vector<std::size_t> open;  // those of `out` that reach the band before's bottom
    std::vector<std::pair<int, int>> spans;
    for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
        const int top = edges[e], bottom = edges[e + 1];
        spans.clear();
        for (const SDL_Rect& r : rects)
            if (r.y <= top && r.y + r.h >= bottom) spans.emplace_back(r.x, r.x + r.w);
        std::sort(spans.begin(), spans.end());
        std::vector<std::size_t> stillOpen;
        const auto gap = [&](int x0, int x1) {
            if (x1 <= x0) return;
            const auto same = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
                return out[i].x == x0 && out[i].w == x1 - x0;
            });
            // Only rectangles that end at this band's top are candidates, so adding the band's
            // height to one leaves no break in it.
            if (same != open.end()) {
                out[*same].h += bottom - top;
                stillOpen.push_back(*same);
            } else {
                out.push_back({x0, top, x1 - x0, bottom - top});
                stillOpen.push_back(out.size() - 1);
            }
        };
        int x = 0;
        for (const auto& [x0, x1] : spans) {
            gap(x, x0);
            // A span inside an earlier one must not move x back: after [0, 50), the span [10, 20)
            // leaves it at 50.
            x = std::max(x, x1);
        }
        gap(x, width);
        open = std::move(stillOpen);
    }
    return out;
}

}  // namespace tessary::platform::sdl
