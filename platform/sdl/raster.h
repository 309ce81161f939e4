#pragma once

// Drawing straight into 32-bit pixels whose bytes are red, green, blue and opacity: how the
// headless canvas draws a frame's commands. A picture lands in a parallelogram, so that a plain
// copy, a stretched one and a turned one are the one operation; a pixel is drawn when its centre
// lies inside, and it shows the source at that point, filtered between the four nearest source
// pixels (the edges repeat outwards), tinted, and blended over what is there. That is how a GPU
// draws the same commands in the window, so the two pictures agree but for rounding. Where the
// source maps one to one onto whole pixels, its pixels are taken as they are; a turned picture
// may be sampled at its nearest pixel instead, for a third of the cost. Blending goes four pixels
// at a time where the processor has SSE2, to the same values.

#include <cstdint>
#include <vector>

namespace tessary::platform::sdl::raster {

struct Colour {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Pixels to draw on, and the rectangle of them that may change.
struct Target {
    std::uint8_t* pixels = nullptr;
    int pitch = 0;  // bytes from one row to the next
    int width = 0;
    int height = 0;
    // Only pixels in [x0, x1) x [y0, y1) change.
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;

    // The whole of `width` x `height` pixels may change.
    static Target of(std::uint8_t* pixels, int pitch, int width, int height);
    // Narrows the pixels that may change to the rectangle at (x, y) of w x h, within the target.
    void clipTo(int x, int y, int w, int h);
    // Lets every pixel change again.
    void unclip();
};

struct Source {
    const std::uint8_t* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
};

enum class Blend {
    Replace,  // the source's pixels, opacity and all, take the place of the target's
    Over,     // blended over the target by the source's opacity
};

enum class Sampling {
    Filtered,  // between the four nearest source pixels
    Nearest,   // the source pixel the point falls in: a third of the cost
};

// A corner of the parallelogram: where it lands on the target and the point of the source it
// shows, both in pixels (a pixel's centre is at half a pixel from its edges).
struct Corner {
    double x = 0, y = 0;
    double u = 0, v = 0;
};

// Draws `source` (with null, the tint alone) into the parallelogram whose corners are `origin`,
// `alongFirst` and `alongSecond` and the one opposite `origin`; each source pixel is multiplied by
// `tint`. A parallelogram with no area, or with a corner that is not a number, draws nothing.
void draw(Target& target, const Source* source, const Corner& origin, const Corner& alongFirst,
          const Corner& alongSecond, Colour tint, Blend blend,
          Sampling sampling = Sampling::Filtered);

// Draws `source`'s pixels at (u, v) of w x h into the target's rectangle at (x, y) of
// width x height, stretched to fit and filtered: the parallelogram of a rectangle, drawn the
// quicker way.
void copy(Target& target, const Source* source, double u, double v, double w, double h, double x,
          double y, double width, double height, Colour tint, Blend blend);

// A stretched copy's pixels, filtered and tinted, before they are blended: the rectangle at
// (x, y) of width x height of the target, row by row. Filtering costs most of a stretched copy;
// a picture that stays where it is can be put down again from these.
struct Stretched {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // each pixel's bytes in memory order
};
// The pixels `copy` would blend onto the target's clip, into `out` (empty when none of them
// shows); false, with `out` empty, when the copy is not a stretch, which `copy` draws directly.
bool stretch(const Target& target, const Source* source, double u, double v, double w, double h,
             double x, double y, double width, double height, Colour tint, Stretched& out);
// Blends `stretched` onto the target, within its clip.
void place(Target& target, const Stretched& stretched, Blend blend);

}  // namespace tessary::platform::sdl::raster
