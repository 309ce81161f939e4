// fontgen: renders the printable ASCII range of one typeface into a bitmap font for Tessary,
// an AngelCode BMFont text descriptor (.fnt) plus a single RGBA atlas page (.png).
//
// The atlas colour is fixed per font (every pixel carries the glyph colour; alpha is the
// anti-aliased coverage), so two fonts rendered from the same face with different colours
// share every number in their descriptors. Output depends only on the inputs: glyphs are
// placed by a fixed ordering and the PNG carries no timestamp.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

constexpr int kFirstCode = 32;
constexpr int kLastCode = 126;
// Gap between glyph boxes and between a box and the atlas edge, so that bilinear sampling
// of one glyph never picks up its neighbour.
constexpr int kSpacing = 2;

struct FtLibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FtFaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryPtr = std::unique_ptr<std::remove_pointer_t<FT_Library>, FtLibraryDeleter>;
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FtFaceDeleter>;

struct Options {
    std::string facePath;
    std::string faceName;
    std::string fntPath;
    std::string pngPath;
    std::uint8_t rgb[3] = {255, 255, 255};
    int pixelSize = 160;
    int atlasWidth = 2048;
    int atlasHeight = 1024;
    bool kerning = false;
    int embolden = 0;  // pixels added to every stroke's thickness
};

struct RenderedGlyph {
    int code = 0;
    int width = 0;
    int height = 0;
    int left = 0;  // FreeType bitmap_left: pen position to the box's left edge
    int top = 0;   // FreeType bitmap_top: baseline to the box's top edge, upwards
    int advance = 0;
    int x = 0;  // place in the atlas
    int y = 0;
    std::vector<std::uint8_t> coverage;  // width * height, row-major, top row first
};

struct Kerning {
    int first = 0;
    int second = 0;
    int amount = 0;
};

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

void check(FT_Error error, const std::string& what) {
    if (error != 0) {
        const char* text = FT_Error_String(error);
        fail(what + ": FreeType error " + std::to_string(error) +
             (text ? std::string(" (") + text + ")" : ""));
    }
}

// 26.6 fixed point to the nearest whole pixel, halves rounding up (as FT_PIX_ROUND does).
int roundPixels(FT_Pos value) {
    return static_cast<int>((value + 32) >> 6);
}

int parseInt(std::string_view flag, const std::string& text) {
    try {
        std::size_t used = 0;
        int value = std::stoi(text, &used);
        if (used == text.size() && value > 0) return value;
    } catch (const std::exception&) {
    }
    fail(std::string(flag) + " needs a positive whole number, got \"" + text + "\"");
}

void parseColour(const std::string& text, std::uint8_t rgb[3]) {
    std::string hex = text.starts_with('#') ? text.substr(1) : text;
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        fail("--colour needs six hex digits (RRGGBB), got \"" + text + "\"");
    }
    for (int i = 0; i < 3; ++i) {
        rgb[i] = static_cast<std::uint8_t>(
            std::stoi(hex.substr(static_cast<std::size_t>(i) * 2, 2), nullptr, 16));
    }
}

const char* kUsage =
    "usage: fontgen --face FILE.ttf --name FACE --colour RRGGBB --fnt OUT.fnt --png OUT.png\n"
    "               [--size PIXELS] [--atlas WIDTHxHEIGHT] [--kerning] [--embolden PIXELS]\n"
    "  --name     face name written into the descriptor's info line\n"
    "  --colour   glyph colour of the atlas (alpha is the coverage)\n"
    "  --size     pixel size to render at (default 160)\n"
    "  --atlas    atlas page size (default 2048x1024)\n"
    "  --kerning  write the face's kerning pairs (otherwise kernings count=0)\n"
    "  --embolden draw every stroke this many pixels thicker (the advance grows by half)\n";

Options parseArgs(int argc, char** argv) {
    Options options;
    bool haveColour = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        if (flag == "--kerning") {
            options.kerning = true;
            continue;
        }
        if (flag == "--help" || flag == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        if (i + 1 >= argc) fail(std::string(flag) + " needs a value");
        std::string value = argv[++i];
        if (flag == "--face") {
            options.facePath = value;
        } else if (flag == "--name") {
            options.faceName = value;
        } else if (flag == "--fnt") {
            options.fntPath = value;
        } else if (flag == "--png") {
            options.pngPath = value;
        } else if (flag == "--colour") {
            parseColour(value, options.rgb);
            haveColour = true;
        } else if (flag == "--embolden") {
            options.embolden = parseInt(flag, value);
        } else if (flag == "--size") {
            options.pixelSize = parseInt(flag, value);
        } else if (flag == "--atlas") {
            auto cross = value.find('x');
            if (cross == std::string::npos)
                fail("--atlas needs WIDTHxHEIGHT, got \"" + value + "\"");
            options.atlasWidth = parseInt(flag, value.substr(0, cross));
            options.atlasHeight = parseInt(flag, value.substr(cross + 1));
        } else {
            fail("unknown option " + std::string(flag) + "\n" + kUsage);
        }
    }
    if (options.facePath.empty() || options.faceName.empty() || options.fntPath.empty() ||
        options.pngPath.empty() || !haveColour) {
        fail(std::string("missing a required option\n") + kUsage);
    }
    if (options.faceName.find('"') != std::string::npos) fail("--name must not contain '\"'");
    return options;
}

FT_UInt glyphIndex(FT_Face face, int code) {
    FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
    if (index == 0) fail("the face has no glyph for code " + std::to_string(code));
    return index;
}

// FreeType sizes a bitmap by the outline's control box, which for curves drawn with distant
// control points (common in CFF faces) leaves blank rows and columns around the ink. Cut them
// off, so that the box is the ink's and the offsets say where the ink really starts.
void trimToInk(RenderedGlyph& glyph) {
    int minRow = glyph.height, maxRow = -1, minColumn = glyph.width, maxColumn = -1;
    for (int row = 0; row < glyph.height; ++row) {
        for (int column = 0; column < glyph.width; ++column) {
            if (glyph.coverage[static_cast<std::size_t>(row * glyph.width + column)] == 0) continue;
            minRow = std::min(minRow, row);
            maxRow = std::max(maxRow, row);
            minColumn = std::min(minColumn, column);
            maxColumn = std::max(maxColumn, column);
        }
    }
    if (maxRow < 0) {  // no ink at all: a blank glyph with only an advance
        glyph.width = glyph.height = glyph.left = glyph.top = 0;
        glyph.coverage.clear();
        return;
    }
    const int width = maxColumn - minColumn + 1;
    const int height = maxRow - minRow + 1;
    std::vector<std::uint8_t> trimmed(static_cast<std::size_t>(width * height));
    for (int row = 0; row < height; ++row) {
        std::copy_n(glyph.coverage.begin() +
                        static_cast<std::ptrdiff_t>((minRow + row) * glyph.width + minColumn),
                    width, trimmed.begin() + static_cast<std::ptrdiff_t>(row * width));
    }
    glyph.coverage = std::move(trimmed);
    glyph.left += minColumn;
    glyph.top -= minRow;
    glyph.width = width;
    glyph.height = height;
}

RenderedGlyph renderGlyph(FT_Face face, int code, int embolden) {
    check(FT_Load_Glyph(face, glyphIndex(face, code), FT_LOAD_DEFAULT),
          "loading glyph " + std::to_string(code));
    FT_GlyphSlot slot = face->glyph;
    if (embolden > 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Strokes grow by `embolden` across and by half of it along (so that capitals barely
        // grow taller); the advance takes half of the extra width and the ink moves right by
        // a quarter, so letters keep their place in the middle of their advance.
        const FT_Pos across = static_cast<FT_Pos>(embolden) * 64;
        check(FT_Outline_EmboldenXY(&slot->outline, across, across / 2), "emboldening");
        FT_Outline_Translate(&slot->outline, -across / 4, across / 4);
        slot->advance.x += across / 2;
    }
    check(FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL), "rendering glyph " + std::to_string(code));

    const FT_Bitmap& bitmap = slot->bitmap;
    RenderedGlyph glyph;
    glyph.code = code;
    glyph.advance = roundPixels(slot->advance.x);
    if (bitmap.width == 0 || bitmap.rows == 0) return glyph;  // blank, e.g. the space
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256) {
        fail("glyph " + std::to_string(code) + " did not render to 8-bit coverage");
    }
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) *
                          static_cast<std::size_t>(glyph.height));
    // A negative pitch means the rows are stored bottom-up; walk them top row first either way.
    for (int row = 0; row < glyph.height; ++row) {
        const unsigned char* source =
            bitmap.pitch >= 0
                ? bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch
                : bitmap.buffer +
                      static_cast<std::ptrdiff_t>(glyph.height - 1 - row) * -bitmap.pitch;
        std::copy_n(source, glyph.width,
                    glyph.coverage.begin() + static_cast<std::ptrdiff_t>(row) * glyph.width);
    }
    trimToInk(glyph);
    return glyph;
}

// Shelf packing: tallest glyphs first so each row's height is set by its first glyph and
// little space is lost above the shorter ones. Ties keep code order, so placement is fixed.
void pack(std::vector<RenderedGlyph>& glyphs, int atlasWidth, int atlasHeight) {
    std::vector<RenderedGlyph*> order;
    for (auto& glyph : glyphs) {
        if (glyph.width > 0) order.push_back(&glyph);
    }
    std::stable_sort(
        order.begin(), order.end(),
        [](const RenderedGlyph* a, const RenderedGlyph* b) { return a->height > b->height; });
    int x = kSpacing;
    int y = kSpacing;
    int rowHeight = 0;
    for (RenderedGlyph* glyph : order) {
        if (x + glyph->width + kSpacing > atlasWidth) {
            x = kSpacing;
            y += rowHeight + kSpacing;
            rowHeight = 0;
        }
        if (x + glyph->width + kSpacing > atlasWidth ||
            y + glyph->height + kSpacing > atlasHeight) {
            fail("the glyphs do not fit a " + std::to_string(atlasWidth) + "x" +
                 std::to_string(atlasHeight) + " atlas (glyph " + std::to_string(glyph->code) +
                 ")");
        }
        glyph->x = x;
        glyph->y = y;
        x += glyph->width + kSpacing;
        rowHeight = std::max(rowHeight, glyph->height);
    }
}

std::vector<Kerning> readKernings(FT_Face face) {
    std::vector<Kerning> kernings;
    if (!FT_HAS_KERNING(face)) return kernings;
    for (int first = kFirstCode; first <= kLastCode; ++first) {
        for (int second = kFirstCode; second <= kLastCode; ++second) {
            FT_Vector delta{};
            check(FT_Get_Kerning(face, glyphIndex(face, first), glyphIndex(face, second),
                                 FT_KERNING_DEFAULT, &delta),
                  "reading kerning");
            int amount = roundPixels(delta.x);
            if (amount != 0) kernings.push_back({first, second, amount});
        }
    }
    return kernings;
}

std::string letterField(int code) {
    if (code == ' ') return "space";
    return std::string(1, static_cast<char>(code));
}

std::string describe(const Options& options, int lineHeight, int base,
                     const std::vector<RenderedGlyph>& glyphs,
                     const std::vector<Kerning>& kernings) {
    std::ostringstream out;
    std::string page = std::filesystem::path(options.pngPath).filename().string();
    out << "info face=\"" << options.faceName << "\" size=" << options.pixelSize
        << " bold=0 italic=0 charset=\"\" unicode=0 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 "
           "spacing="
        << kSpacing << ',' << kSpacing << '\n';
    out << "common lineHeight=" << lineHeight << " base=" << base
        << " scaleW=" << options.atlasWidth << " scaleH=" << options.atlasHeight
        << " pages=1 packed=0\n";
    out << "page id=0 file=\"" << page << "\"\n";
    out << "chars count=" << glyphs.size() << '\n';
    for (const auto& glyph : glyphs) {
        bool blank = glyph.width == 0;
        out << "char id=" << glyph.code << " x=" << glyph.x << " y=" << glyph.y
            << " width=" << glyph.width << " height=" << glyph.height
            << " xoffset=" << (blank ? 0 : glyph.left)
            << " yoffset=" << (blank ? 0 : base - glyph.top) << " xadvance=" << glyph.advance
            << " page=0 chnl=0 letter=\"" << letterField(glyph.code) << "\"\n";
    }
    out << "kernings count=" << kernings.size() << '\n';
    for (const auto& kerning : kernings) {
        out << "kerning first=" << kerning.first << " second=" << kerning.second
            << " amount=" << kerning.amount << '\n';
    }
    return out.str();
}

std::vector<std::uint8_t> paintAtlas(const Options& options,
                                     const std::vector<RenderedGlyph>& glyphs) {
    // Transparent pixels carry the glyph colour too, so filtering at glyph edges never blends
    // towards black.
    const auto width = static_cast<std::size_t>(options.atlasWidth);
    std::vector<std::uint8_t> rgba(width * static_cast<std::size_t>(options.atlasHeight) * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        std::copy_n(options.rgb, 3, rgba.begin() + static_cast<std::ptrdiff_t>(i));
        rgba[i + 3] = 0;
    }
    for (const auto& glyph : glyphs) {
        for (int row = 0; row < glyph.height; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                std::size_t pixel = (static_cast<std::size_t>(glyph.y + row) * width +
                                     static_cast<std::size_t>(glyph.x + column)) *
                                    4;
                rgba[pixel + 3] = glyph.coverage[static_cast<std::size_t>(row) *
                                                     static_cast<std::size_t>(glyph.width) +
                                                 static_cast<std::size_t>(column)];
            }
        }
    }
    return rgba;
}

void writePng(const std::string& path, int width, int height,
              const std::vector<std::uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
        std::string message = image.message;
        png_image_free(&image);
        fail("writing " + path + ": " + message);
    }
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) fail("writing " + path + " failed");
}

void run(const Options& options) {
    FT_Library rawLibrary = nullptr;
    check(FT_Init_FreeType(&rawLibrary), "starting FreeType");
    LibraryPtr library(rawLibrary);

    FT_Face rawFace = nullptr;
    check(FT_New_Face(library.get(), options.facePath.c_str(), 0, &rawFace),
          "opening " + options.facePath);
    FacePtr face(rawFace);
    if (!FT_IS_SCALABLE(face.get())) fail(options.facePath + " is not a scalable face");
    check(FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(options.pixelSize)),
          "setting the pixel size");

    // Line metrics from the face's own ascender and line height at this size: base is the
    // distance from the top of a line to its baseline.
    const FT_Fixed yScale = face->size->metrics.y_scale;
    const int base = roundPixels(FT_MulFix(face->ascender, yScale));
    const int lineHeight = roundPixels(FT_MulFix(face->height, yScale));

    std::vector<RenderedGlyph> glyphs;
    for (int code = kFirstCode; code <= kLastCode; ++code)
        glyphs.push_back(renderGlyph(face.get(), code, options.embolden));
    pack(glyphs, options.atlasWidth, options.atlasHeight);
    std::vector<Kerning> kernings;
    if (options.kerning) kernings = readKernings(face.get());

    writeText(options.fntPath, describe(options, lineHeight, base, glyphs, kernings));
    writePng(options.pngPath, options.atlasWidth, options.atlasHeight, paintAtlas(options, glyphs));
    std::cout << options.fntPath << ": lineHeight " << lineHeight << ", base " << base << ", "
              << glyphs.size() << " glyphs, " << kernings.size() << " kerning pairs\n";
}

}  // namespace

int main(int argc, char** argv) {
    try {
        run(parseArgs(argc, argv));
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "fontgen: " << error.what() << '\n';
        return 1;
    }
}
