#include "platform/sdl/png_rows.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

namespace tessary::platform::sdl {

namespace {

// libpng reports an error by jumping back to the setjmp below; nothing is printed.
[[noreturn]] void pngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// Whether SDL_image reads this PNG's pixels as 8-bit RGBA, as this reader does.
bool readAsRgba(png_structp png, png_infop info, int depth, int colour) {
    if (colour == PNG_COLOR_TYPE_RGB_ALPHA) return depth == 8;
    if (colour != PNG_COLOR_TYPE_PALETTE || !png_get_valid(png, info, PNG_INFO_tRNS)) return false;
    // A palette with one fully clear entry becomes a colour key there; one with an entry partly
    // see-through is expanded to RGBA.
    png_bytep alpha = nullptr;
    int count = 0;
    png_get_tRNS(png, info, &alpha, &count, nullptr);
    for (int i = 0; i < count; ++i)
        if (alpha[i] != 0 && alpha[i] != 255) return true;
    return false;
}

// The reading itself. libpng leaves by longjmp on an error, past any destructor: nothing in
// here has one, and what it holds is let go in the jump's branch.
SDL_Surface* readOpened(std::FILE* file, int rows) {
    png_byte signature[8];
    if (std::fread(signature, 1, sizeof signature, file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0)
        return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (png == nullptr) return nullptr;
    png_infop info = png_create_info_struct(png);
    SDL_Surface* volatile surface = nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        SDL_FreeSurface(surface);
        return nullptr;
    }
    png_init_io(png, file);
    png_set_sig_bytes(png, sizeof signature);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    const bool readable = readAsRgba(png, info, depth, colour) && interlace == PNG_INTERLACE_NONE &&
                          width > 0 && width <= INT_MAX / 4 && height > 0;
    const int count =
        static_cast<int>(std::min<png_uint_32>(height, static_cast<png_uint_32>(rows)));
    if (readable) {
        png_set_packing(png);
        if (colour == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
        png_read_update_info(png, info);
    }
    if (readable && png_get_channels(png, info) == 4 && png_get_bit_depth(png, info) == 8)
        surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(width), count, 32,
                                                 SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr)
        for (int y = 0; y < count; ++y)
            png_read_row(png, static_cast<png_bytep>(surface->pixels) + y * surface->pitch,
                         nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return surface;
}

}  // namespace

SdlPtr<SDL_Surface> readPngTopRows(const std::string& path, int rows) {
    if (rows <= 0) return nullptr;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) return nullptr;
    return SdlPtr<SDL_Surface>(readOpened(file.get(), rows));
}

}  // namespace tessary::platform::sdl
