#pragma once

// Which output pixels a draw leaves fully opaque whatever was under them, and what is left of
// an output once such pixels are taken away: so that a picture under them need not be drawn.

#include <SDL.h>

#include <vector>

namespace tessary::platform::sdl {

// A rectangle of a 32-bit picture whose every pixel is fully opaque: the whole picture when all
// of it is, else one found about the centre (growing a row at a time up or down, whichever keeps
// it wider), which takes in the middle of a panel with rounded corners. Empty when the centre is
// not opaque; whole for a format without opacity.
SDL_Rect opaqueInside(SDL_Surface& surface);

// The output pixels that a copy of `from` (source pixels) onto `to` (output pixels) fills from
// within `inside` (source pixels, fully opaque) alone: each one's centre maps into the copy, and
// every source pixel that filtering between the four nearest may take lies in `inside`; one
// output pixel is spared on every side. Empty when there are none, or for a copy of no size.
SDL_Rect coveredByCopy(const SDL_Rect& inside, const SDL_Rect& from, const SDL_FRect& to);

// The pixels of a `width` x `height` output that none of `covered` takes in, as rectangles that
// do not overlap, from the top down; rectangles one above the other with the same sides are one.
std::vector<SDL_Rect> uncovered(int width, int height, const std::vector<SDL_Rect>& covered);

}  // namespace tessary::platform::sdl
