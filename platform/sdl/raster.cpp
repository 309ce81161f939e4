#include "platform/sdl/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

namespace tessary::platform::sdl::raster {

namespace {

// Positions in the source as fixed-point numbers with 16 bits of fraction.
constexpr int kShift = 16;
constexpr std::int64_t kOne = std::int64_t{1} << kShift;
constexpr std::int64_t kHalf = kOne / 2;

// Far beyond any picture, and far from overflowing as a row steps across the target.
std::int64_t fixed(double value) {
    constexpr double kLimit = double(std::int64_t{1} << 40);
    return std::llround(std::clamp(value * double(kOne), -kLimit, kLimit));
}

// A pixel is handled as one 32-bit word, its four channels two at a time: red and blue in the
// even bytes, green and opacity in the odd ones, each pair spread over two 16-bit lanes with
// room for a product of two channels.
constexpr std::uint32_t kLanes = 0x00FF00FF;

inline std::uint32_t load(const std::uint8_t* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, sizeof v);
}

// Which bits of a pixel's word hold its opacity: the fourth byte in memory.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr int kOpacityShift = 0;
#else
constexpr int kOpacityShift = 24;
#endif
constexpr std::uint32_t kOpacity = std::uint32_t{0xFF} << kOpacityShift;

inline unsigned opacity(std::uint32_t pixel) {
    return (pixel >> kOpacityShift) & 0xFF;
}

// x / 255 rounded to the nearest, in each 16-bit lane of `x` (each at most 255 * 255).
inline std::uint32_t div255Lanes(std::uint32_t x) {
    x += 0x00800080;
    return ((x + ((x >> 8) & kLanes)) >> 8) & kLanes;
}
inline unsigned div255(unsigned x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// `p` * (256 - f) + `q` * f, over 256, in each lane: the blend of two pixels by f / 256.
inline std::uint32_t mixLanes(std::uint32_t p, std::uint32_t q, std::uint32_t f) {
    return (((p * (256 - f) + q * f) + 0x00800080) >> 8) & kLanes;
}
inline std::uint32_t mix(std::uint32_t p, std::uint32_t q, std::uint32_t f) {
    return mixLanes(p & kLanes, q & kLanes, f) |
           (mixLanes((p >> 8) & kLanes, (q >> 8) & kLanes, f) << 8);
}

// A pixel multiplied by the tint, channel by channel. Most tints are white, or white at part
// opacity (a picture fading).
struct Tint {
    std::uint8_t r, g, b, a;
    bool white;       // all four 255
    bool colourless;  // red, green and blue 255
    std::uint32_t apply(std::uint32_t pixel) const {
        if (white) return pixel;
        if (colourless) {
            const unsigned faded = div255(opacity(pixel) * a);
            return (pixel & ~kOpacity) | (std::uint32_t{faded} << kOpacityShift);
        }
        std::uint8_t c[4];
        std::memcpy(c, &pixel, sizeof c);
        c[0] = static_cast<std::uint8_t>(div255(c[0] * r));
        c[1] = static_cast<std::uint8_t>(div255(c[1] * g));
        c[2] = static_cast<std::uint8_t>(div255(c[2] * b));
        c[3] = static_cast<std::uint8_t>(div255(c[3] * a));
        std::memcpy(&pixel, c, sizeof c);
        return pixel;
    }
};

// Puts one source pixel, already tinted, on `d`.
inline void put(std::uint8_t* d, std::uint32_t s, Blend blend) {
    const unsigned a = opacity(s);
    if (blend == Blend::Replace || a == 255) return store(d, s);
    if (a == 0) return;
    const std::uint32_t below = load(d);
    const unsigned keep = 255 - a;
    const std::uint32_t evens = div255Lanes((s & kLanes) * a + (below & kLanes) * keep);
    const std::uint32_t odds =
        div255Lanes(((s >> 8) & kLanes) * a + ((below >> 8) & kLanes) * keep);
    std::uint32_t out = evens | (odds << 8);
    // The opacity covers what was there by its own share: a + below * (1 - a).
    const unsigned cover = a + div255(opacity(below) * keep);
    out = (out & ~kOpacity) | (std::uint32_t{cover} << kOpacityShift);
    store(d, out);
}

// Tints `count` source pixels from `s` and puts them on `d`, the same as `put` one by one; on
// SSE2, four at a time.
void compose(std::uint8_t* d, const std::uint8_t* s, int count, const Tint& tint, Blend blend) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i tints =
        _mm_setr_epi16(tint.r, tint.g, tint.b, tint.a, tint.r, tint.g, tint.b, tint.a);
    const __m128i full = _mm_set1_epi16(255);
    const __m128i opacityLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i opacityBytes = _mm_set1_epi32(static_cast<int>(kOpacity));
    const auto div255 = [](__m128i x) {
        x = _mm_add_epi16(x, _mm_set1_epi16(128));
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    // Two pixels' channels in 16-bit lanes, blended over two of the target's.
    const auto over = [&](__m128i src, __m128i dst) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
        const __m128i keep = _mm_sub_epi16(full, a);
        const __m128i below = _mm_mullo_epi16(dst, keep);
        const __m128i colours = div255(_mm_add_epi16(_mm_mullo_epi16(src, a), below));
        const __m128i cover = _mm_add_epi16(a, div255(below));
        return _mm_or_si128(_mm_andnot_si128(opacityLanes, colours),
                            _mm_and_si128(opacityLanes, cover));
    };
    for (; i + 4 <= count; i += 4, s += 16, d += 16) {
        __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        if (!tint.white) {
            const __m128i low = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(src, zero), tints));
            const __m128i high = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(src, zero), tints));
            src = _mm_packus_epi16(low, high);
        }
        const __m128i opacity = _mm_and_si128(src, opacityBytes);
        if (blend == Blend::Replace ||
            _mm_movemask_epi8(_mm_cmpeq_epi32(opacity, opacityBytes)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), src);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(opacity, zero)) == 0xFFFF) continue;
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128i low = over(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
        const __m128i high = over(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i, s += 4, d += 4)
        put(d, tint.apply(load(s)), blend);
}

constexpr Tint kUntinted{255, 255, 255, 255, true, true};

// Pixels gathered from the source a stretch at a time, then composed together.
constexpr int kGathered = 64;

// Where a point falls between two source pixels along one axis: the two, and the share of the
// second in 256ths; those beyond an edge are the edge's own. `from` is the point's distance
// from the first pixel's centre, in fixed point.
struct Tap {
    int first, second;
    std::uint32_t share;
};

inline Tap tap(std::int64_t from, int size) {
    const auto clampTo = [size](std::int64_t i) {
        return static_cast<int>(std::clamp<std::int64_t>(i, 0, size - 1));
    };
    return {clampTo(from >> kShift), clampTo((from >> kShift) + 1),
            static_cast<std::uint32_t>((static_cast<std::uint64_t>(from) >> 8) & 0xFF)};
}

// The source filtered between its four pixels nearest the point (u, v), in fixed point.
inline std::uint32_t sample(const Source& s, std::int64_t u, std::int64_t v) {
    const Tap x = tap(u - kHalf, s.width), y = tap(v - kHalf, s.height);
    const std::uint8_t* top = s.pixels + static_cast<std::ptrdiff_t>(y.first) * s.pitch;
    const std::uint8_t* bottom = s.pixels + static_cast<std::ptrdiff_t>(y.second) * s.pitch;
    const int x0 = x.first * 4, x1 = x.second * 4;
    return mix(mix(load(top + x0), load(top + x1), x.share),
               mix(load(bottom + x0), load(bottom + x1), x.share), y.share);
}

Tint tintOf(Colour c) {
    const bool colourless = c.r == 255 && c.g == 255 && c.b == 255;
    return {c.r, c.g, c.b, c.a, colourless && c.a == 255, colourless};
}

// One row of the parallelogram: `count` pixels from `d`, showing the source from (u, v) on in
// steps of (du, dv) a pixel.
void span(std::uint8_t* d, int count, const Source* source, std::int64_t u, std::int64_t v,
          std::int64_t du, std::int64_t dv, Colour colour, Blend blend, Sampling sampling) {
    const Tint tint = tintOf(colour);
    if (source == nullptr) {
        std::uint8_t bytes[4] = {colour.r, colour.g, colour.b, colour.a};
        const std::uint32_t solid = load(bytes);
        for (int i = 0; i < count; ++i, d += 4)
            put(d, solid, blend);
        return;
    }
    // One source pixel to each pixel, all inside the source: each pixel takes the source pixel
    // its centre falls in, which is the filtered one where the two lie centre on centre. A picture
    // placed between pixels stays as sharp as it is.
    if (du == kOne && dv == 0) {
        const std::int64_t x = u >> kShift, y = v >> kShift;
        if (x >= 0 && y >= 0 && y < source->height && x + count <= source->width) {
            const std::uint8_t* s = source->pixels + static_cast<std::ptrdiff_t>(y) * source->pitch;
            return compose(d, s + static_cast<std::ptrdiff_t>(x) * 4, count, tint, blend);
        }
    }
    const std::int64_t right = source->width - 1, bottom = source->height - 1;
    const auto inside = [&](std::int64_t uu, std::int64_t vv) {
        return uu >= 0 && vv >= 0 && (uu >> kShift) <= right && (vv >> kShift) <= bottom;
    };
    // A row is straight: its ends inside, all of it is.
    const bool within = inside(u, v) && inside(u + du * (count - 1), v + dv * (count - 1));
    std::uint32_t gathered[kGathered];
    while (count > 0) {
        const int n = std::min(count, kGathered);
        if (sampling == Sampling::Filtered) {
            for (int i = 0; i < n; ++i, u += du, v += dv)
                gathered[i] = sample(*source, u, v);
        } else if (within) {
            for (int i = 0; i < n; ++i, u += du, v += dv)
                gathered[i] =
                    load(source->pixels + (v >> kShift) * source->pitch + (u >> kShift) * 4);
        } else {
            for (int i = 0; i < n; ++i, u += du, v += dv) {
                const std::int64_t x = std::clamp<std::int64_t>(u >> kShift, 0, right);
                const std::int64_t y = std::clamp<std::int64_t>(v >> kShift, 0, bottom);
                gathered[i] = load(source->pixels + y * source->pitch + x * 4);
            }
        }
        compose(d, reinterpret_cast<const std::uint8_t*>(gathered), n, tint, blend);
        d += static_cast<std::ptrdiff_t>(n) * 4;
        count -= n;
    }
}

// Narrows [lo, hi) to the x where 0 <= a + b * x < 1.
void within(double a, double b, double& lo, double& hi) {
    if (b == 0) {
        if (!(a >= 0 && a < 1)) hi = lo;
        return;
    }
    const double atZero = -a / b, atOne = (1 - a) / b;
    lo = std::max(lo, std::min(atZero, atOne));
    hi = std::min(hi, std::max(atZero, atOne));
}

}  // namespace

Target Target::of(std::uint8_t* pixels, int pitch, int width, int height) {
    Target t;
    t.pixels = pixels;
    t.pitch = pitch;
    t.width = width;
    t.height = height;
    t.unclip();
    return t;
}

void Target::clipTo(int x, int y, int w, int h) {
    clipX0 = std::clamp(x, 0, width);
    clipY0 = std::clamp(y, 0, height);
    clipX1 = std::clamp(x + std::max(w, 0), clipX0, width);
    clipY1 = std::clamp(y + std::max(h, 0), clipY0, height);
}

void Target::unclip() {
    clipX0 = clipY0 = 0;
    clipX1 = width;
    clipY1 = height;
}

void draw(Target& target, const Source* source, const Corner& o, const Corner& p, const Corner& q,
          Colour tint, Blend blend, Sampling sampling) {
    if (source != nullptr &&
        (source->pixels == nullptr || source->width <= 0 || source->height <= 0))
        return;
    // A point's place along the two edges, (s, t) in [0, 1) x [0, 1) inside, is a linear
    // function of its position: the inverse of the edges' matrix.
    const double ex = p.x - o.x, ey = p.y - o.y, fx = q.x - o.x, fy = q.y - o.y;
    const double det = ex * fy - ey * fx;
    if (!std::isfinite(det) || std::abs(det) < 1e-9) return;
    const double sx = fy / det, sy = -fx / det, tx = -ey / det, ty = ex / det;
    const double top = std::min({o.y, p.y, q.y, p.y + q.y - o.y});
    const double bottom = std::max({o.y, p.y, q.y, p.y + q.y - o.y});
    if (!std::isfinite(top) || !std::isfinite(bottom) || !std::isfinite(o.x)) return;
    // The rows whose centres lie between the top and the bottom corner, within the clip.
    const auto row = [&target](double at) {
        return static_cast<int>(
            std::ceil(std::clamp(at - 0.5, double(target.clipY0), double(target.clipY1))));
    };
    const int firstRow = row(top), endRow = row(bottom);
    // The source moves this much for a step of one along each edge.
    const double us = p.u - o.u, ut = q.u - o.u, vs = p.v - o.v, vt = q.v - o.v;
    const std::int64_t du = fixed(sx * us + tx * ut), dv = fixed(sx * vs + tx * vt);
    for (int y = firstRow; y < endRow; ++y) {
        // (s, t) at the centre of the row's pixel 0, then its steps along the row.
        const double s0 = sx * (0.5 - o.x) + sy * (y + 0.5 - o.y);
        const double t0 = tx * (0.5 - o.x) + ty * (y + 0.5 - o.y);
        double lo = target.clipX0, hi = target.clipX1;
        within(s0, sx, lo, hi);
        within(t0, tx, lo, hi);
        if (!(lo < hi)) continue;
        const int first = std::max(target.clipX0, static_cast<int>(std::ceil(lo)));
        const int end = std::min(target.clipX1, static_cast<int>(std::ceil(hi)));
        if (first >= end) continue;
        const double s = s0 + sx * first, t = t0 + tx * first;
        std::uint8_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
        span(row + static_cast<std::ptrdiff_t>(first) * 4, end - first, source,
             fixed(o.u + s * us + t * ut), fixed(o.v + s * vs + t * vt), du, dv, tint, blend,
             sampling);
    }
}

namespace {

bool stretchable(const Source* source, double u, double v, double w, double h, double x, double y,
                 double width, double height) {
    return source != nullptr && (w != width || h != height) && w > 0 && h > 0 && width > 0 &&
           height > 0 && std::isfinite(u + v + w + h + x + y + width + height) &&
           source->pixels != nullptr && source->width > 0 && source->height > 0;
}

}  // namespace

bool stretch(const Target& target, const Source* source, double u, double v, double w, double h,
             double x, double y, double width, double height, Colour tint, Stretched& out) {
    out.pixels.clear();
    out.x = out.y = out.width = out.height = 0;
    if (!stretchable(source, u, v, w, h, x, y, width, height)) return false;
    // Stretched without turning: every row meets the same columns of the source, and every
    // pixel of a row the same two rows of it. The columns are found once, and each row of the
    // target blends its two source rows once, over the columns it meets.
    const auto cover = [](double from, double to, int lo, int hi, int& first, int& end) {
        first = std::max(lo, static_cast<int>(std::ceil(std::clamp(from - 0.5, -1.0, hi + 1.0))));
        end = std::min(hi, static_cast<int>(std::ceil(std::clamp(to - 0.5, -1.0, hi + 1.0))));
    };
    int first = 0, end = 0, firstRow = 0, endRow = 0;
    cover(x, x + width, target.clipX0, target.clipX1, first, end);
    cover(y, y + height, target.clipY0, target.clipY1, firstRow, endRow);
    if (first >= end || firstRow >= endRow) return true;
    const double stepX = w / width, stepY = h / height;
    std::vector<Tap> columns;
    columns.reserve(static_cast<std::size_t>(end - first));
    int left = source->width, right = 0;
    for (int px = first; px < end; ++px) {
        const Tap c = tap(fixed(u + (px + 0.5 - x) * stepX - 0.5), source->width);
        left = std::min(left, c.first);
        right = std::max(right, c.second);
        columns.push_back(c);
    }
    out.x = first;
    out.y = firstRow;
    out.width = end - first;
    out.height = endRow - firstRow;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    std::vector<std::uint32_t> blended(static_cast<std::size_t>(right - left + 1));
    const Tint tinted = tintOf(tint);
    std::uint32_t* d = out.pixels.data();
    for (int py = firstRow; py < endRow; ++py) {
        const Tap r = tap(fixed(v + (py + 0.5 - y) * stepY - 0.5), source->height);
        const std::uint8_t* top =
            source->pixels + static_cast<std::ptrdiff_t>(r.first) * source->pitch;
        const std::uint8_t* under =
            source->pixels + static_cast<std::ptrdiff_t>(r.second) * source->pitch;
        for (int sx = left; sx <= right; ++sx)
            blended[static_cast<std::size_t>(sx - left)] =
                r.share == 0 ? load(top + sx * 4)
                             : mix(load(top + sx * 4), load(under + sx * 4), r.share);
        for (const Tap& c : columns) {
            const std::uint32_t a = blended[static_cast<std::size_t>(c.first - left)];
            *d++ = tinted.apply(
                c.share == 0 ? a
                             : mix(a, blended[static_cast<std::size_t>(c.second - left)], c.share));
        }
    }
    return true;
}

void place(Target& target, const Stretched& stretched, Blend blend) {
    const int x0 = std::max(stretched.x, target.clipX0);
    const int x1 = std::min(stretched.x + stretched.width, target.clipX1);
    const int y0 = std::max(stretched.y, target.clipY0);
    const int y1 = std::min(stretched.y + stretched.height, target.clipY1);
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* s = stretched.pixels.data() +
                                 static_cast<std::ptrdiff_t>(y - stretched.y) * stretched.width +
                                 (x0 - stretched.x);
        std::uint8_t* d = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch +
                          static_cast<std::ptrdiff_t>(x0) * 4;
        if (x1 > x0)
            compose(d, reinterpret_cast<const std::uint8_t*>(s), x1 - x0, kUntinted, blend);
    }
}

void copy(Target& target, const Source* source, double u, double v, double w, double h, double x,
          double y, double width, double height, Colour tint, Blend blend) {
    Stretched stretched;
    if (stretch(target, source, u, v, w, h, x, y, width, height, tint, stretched))
        return place(target, stretched, blend);
    draw(target, source, {x, y, u, v}, {x + width, y, u + w, v}, {x, y + height, u, v + h}, tint,
         blend, Sampling::Filtered);
}

}  // namespace tessary::platform::sdl::raster
