#pragma once

#include <string>

#include "platform/sdl/renderer.h"

namespace tessary::platform::sdl {

// Reads only the top `rows` rows of a PNG file (all of a shorter one) as an RGBA32 picture, without
// decoding the rest: a font atlas whose glyphs fill its top part never takes the memory of the
// whole picture, even for a moment. Only files whose pixels SDL_image reads as 8-bit RGBA are
// read so (8-bit RGBA, and palettes with partly see-through entries; not interlaced), with the
// same pixels; for any other file, and one it cannot read, null: the
// caller then decodes the whole picture, which reports what is wrong with it. What lies below
// those rows is not read, so damage there goes unseen.
SdlPtr<SDL_Surface> readPngTopRows(const std::string& path, int rows);

}  // namespace tessary::platform::sdl
