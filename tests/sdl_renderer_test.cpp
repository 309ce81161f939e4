// The renderer's shared atlases: on OpenGL an image whose every pixel has one colour (a font
// atlas in grey) is drawn from the white image of the same opacities, tinted, once that one is
// loaded too, and the pixels drawn are the very same; images that differ in one pixel's opacity,
// or whose colour is not flat, keep textures of their own, and so does every image on the
// software canvas, whose tinted and untinted copies round apart. A font's atlas becomes a texture
// of only the rows its glyphs use, which draws the same text as the whole picture; an atlas that
// is broken or shorter than its glyphs is reported and draws nothing.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fakes.h"
#include "files.h"
#include "hidden_gl_window.h"
#include "platform/display.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/png_rows.h"
#include "platform/sdl/renderer.h"
#include "platform/text.h"

namespace tessary {
namespace {

constexpr int kSide = 24;  // the images' pixels; drawn at 16 x 16 content units, 2 pixels each

struct Rgba {
    Uint8 r, g, b, a;
};

// Opacities that vary over the whole image, so that scaling and blending both show.
Uint8 opacity(int x, int y) {
    return static_cast<Uint8>((x * 37 + y * 11) % 256);
}

void writePng(const std::filesystem::path& file, const std::function<Rgba(int, int)>& pixel,
              int width = kSide, int height = kSide) {
    platform::sdl::SdlPtr<SDL_Surface> surface(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba p = pixel(x, y);
            const Uint32 value = SDL_MapRGBA(surface->format, p.r, p.g, p.b, p.a);
            std::memcpy(static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * 4, &value,
                        4);
        }
    ASSERT_EQ(IMG_SavePNG(surface.get(), file.c_str()), 0) << IMG_GetError();
}

enum class Kind { Software, OpenGl };

// A 40 x 40 pixel screen of 20 x 20 content units, drawn by the software canvas or by OpenGL in
// a hidden window of SDL's offscreen driver (Mesa's llvmpipe where no GPU is).
class Screen {
  public:
    explicit Screen(Kind kind)
        : rt(platform::DeviceInfo{platform::Target::None, "Desktop", 40, 40}) {
        rt.runtime.configureContent(20, 20);
        if (kind == Kind::Software) {
            canvas_ = std::make_unique<platform::sdl::SoftwareCanvas>(rt.runtime);
            return;
        }
        if (SDL_Renderer* target = gl_.emplace(40, 40).target())
            renderer_ = std::make_unique<platform::sdl::Renderer>(target, rt.runtime);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool ready() const { return canvas_ || renderer_; }

    std::shared_ptr<platform::Image> show(const std::string& file, double rotation,
                                          platform::Color tint, double alpha) {
        auto image = platform::newImage(rt.runtime.sceneLayer(), file, 16, 16);
        image->x = image->y = 10;
        image->rotation = rotation;
        image->tint = tint;
        image->alpha = alpha;
        return image;
    }
    // The colours of the picture, row by row. The opacity channel is left out: it is no part of
    // the picture (the screen is opaque), and OpenGL's framebuffer need not keep one.
    std::vector<Uint8> colours() {
        std::vector<Uint8> rgba(40 * 40 * 4);
        if (canvas_) {
            SDL_Surface* surface = canvas_->render();
            if (surface == nullptr) return {};
            for (int y = 0; y < 40; ++y)
                std::memcpy(&rgba[y * 160],
                            static_cast<Uint8*>(surface->pixels) + y * surface->pitch, 160);
        } else {
            renderer_->draw();
            if (SDL_RenderReadPixels(gl_->target(), nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(),
                                     160) != 0)
                return {};
        }
        std::vector<Uint8> rgb;
        for (std::size_t i = 0; i < rgba.size(); ++i)
            if (i % 4 != 3) rgb.push_back(rgba[i]);
        return rgb;
    }
    std::size_t texturesHeld() const {
        return canvas_ ? canvas_->renderer()->texturesHeld() : renderer_->texturesHeld();
    }
    std::size_t textureBytes() const {
        return canvas_ ? canvas_->renderer()->textureBytes() : renderer_->textureBytes();
    }
    // A text in the font of descriptor text `font` whose atlas is `atlas`, at the screen's
    // centre.
    std::shared_ptr<platform::Text> write(const std::string& font, const std::string& atlas,
                                          const std::string& text, double scale) {
        auto parsed = platform::parseFontDescriptor(font, "test.fnt");
        EXPECT_TRUE(parsed) << parsed.error().message();
        if (!parsed) return nullptr;
        auto& styles = rt.runtime.textStyles();
        const std::string style = "style" + std::to_string(styles.names().size());
        EXPECT_TRUE(styles
                        .registerStyle(style,
                                       std::make_shared<const platform::FontDescriptor>(
                                           std::move(parsed).value()),
                                       atlas, scale)
                        .isOk());
        return styles.create(rt.runtime.sceneLayer(), style, 10, 10, text, 0);
    }

    testing::TestRuntime rt;

  private:
    std::unique_ptr<platform::sdl::SoftwareCanvas> canvas_;
    std::optional<testing::HiddenGlWindow> gl_;
    std::unique_ptr<platform::sdl::Renderer> renderer_;  // ends before the window it draws in
};

struct ShareCase {
    const char* name;
    Kind kind;
    const char* coloured;  // the grey image drawn
    bool shared;
};

std::ostream& operator<<(std::ostream& out, const ShareCase& c) {
    return out << c.name;
}

class SharedAtlas : public ::testing::TestWithParam<ShareCase> {
  protected:
    void SetUp() override {
        writePng(dir_ / "white.png", [](int x, int y) {
            return Rgba{255, 255, 255, opacity(x, y)};
        });
        writePng(dir_ / "grey.png", [](int x, int y) { return Rgba{91, 91, 91, opacity(x, y)}; });
        writePng(dir_ / "grey-one-opacity-off.png", [](int x, int y) {
            return Rgba{91, 91, 91, static_cast<Uint8>(opacity(x, y) ^ (x == 5 && y == 7))};
        });
        writePng(dir_ / "grey-one-colour-off.png", [](int x, int y) {
            return Rgba{91, static_cast<Uint8>(x == 5 && y == 7 ? 92 : 91), 91, opacity(x, y)};
        });
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    testing::TempDir dir_{"tessary-shared-"};
};

TEST_P(SharedAtlas, DrawsTheSamePixelsAsItsOwnTexture) {
    const ShareCase& c = GetParam();
    struct Look {
        const char* name;
        double rotation;
        platform::Color tint;
        double alpha;
    };
    const Look looks[] = {
        {"plain", 0, {255, 255, 255, 255}, 1},
        {"tinted and faded", 0, {200, 150, 100, 255}, 0.5},
        {"turned, tinted", 30, {10, 255, 128, 200}, 1},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        std::vector<Uint8> expected;
        {
            Screen alone(c.kind);
            if (!alone.ready()) GTEST_SKIP() << "no OpenGL renderer here";
            alone.show(path(c.coloured), look.rotation, look.tint, look.alpha);
            expected = alone.colours();
            ASSERT_FALSE(expected.empty());
            ASSERT_EQ(alone.texturesHeld(), 1u);
        }
        for (bool whiteFirst : {true, false}) {
            SCOPED_TRACE(whiteFirst ? "the white image loaded first" : "the grey one first");
            Screen both(c.kind);
            auto first =
                both.show(path(whiteFirst ? "white.png" : c.coloured), 0, {255, 255, 255, 255}, 1);
            both.colours();
            first->removeSelf();
            auto second =
                both.show(path(whiteFirst ? c.coloured : "white.png"), 0, {255, 255, 255, 255}, 1);
            both.colours();
            second->removeSelf();
            both.show(path(c.coloured), look.rotation, look.tint, look.alpha);
            EXPECT_EQ(both.colours(), expected) << "the pixels differ";
            EXPECT_EQ(both.texturesHeld(), c.shared ? 1u : 2u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Atlases, SharedAtlas,
    ::testing::Values(
        ShareCase{"SameOpacitiesShareOnOpenGl", Kind::OpenGl, "grey.png", true},
        ShareCase{"OneOpacityOffKeepsItsOwn", Kind::OpenGl, "grey-one-opacity-off.png", false},
        ShareCase{"OneColourOffKeepsItsOwn", Kind::OpenGl, "grey-one-colour-off.png", false},
        ShareCase{"TheSoftwareCanvasKeepsEveryTextureItsOwn", Kind::Software, "grey.png", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SharedAtlas, TheShippedGreyFontDrawsFromTheWhiteOneAsItself) {
    // The two Cubano atlases are the same glyphs in grey and in white; the text runs off both
    // edges of the screen, where glyphs are cut.
    const auto draw = [](bool withWhite, platform::Color tint) {
        Screen screen(Kind::OpenGl);
        if (!screen.ready()) return std::vector<Uint8>{};
        auto& styles = screen.rt.runtime.textStyles();
        EXPECT_TRUE(styles.registerStyle("grey", screen.rt.runtime.assetPath("CubanoGrey.fnt"), 0.1)
                        .isOk());
        EXPECT_TRUE(
            styles.registerStyle("white", screen.rt.runtime.assetPath("CubanoWhite.fnt"), 0.1)
                .isOk());
        if (withWhite) {
            auto white = styles.create(screen.rt.runtime.sceneLayer(), "white", 10, 5, "AB", 0);
            screen.colours();
            white->removeSelf();
        }
        auto grey = styles.create(screen.rt.runtime.sceneLayer(), "grey", 10, 10, "TESSARY", 0);
        grey->tint = tint;
        std::vector<Uint8> colours = screen.colours();
        EXPECT_EQ(screen.texturesHeld(), 1u);
        return colours;
    };
    for (const platform::Color tint :
         {platform::Color{255, 255, 255, 255}, platform::Color{250, 40, 128, 255}}) {
        const std::vector<Uint8> own = draw(false, tint);
        if (own.empty()) GTEST_SKIP() << "no OpenGL renderer here";
        EXPECT_EQ(draw(true, tint), own);
    }
}

// A font of two glyphs in the top ten rows of a 24 x 24 atlas; `more` adds glyphs.
std::string fixtureFont(const std::string& more = "") {
    return "info size=10\ncommon lineHeight=12 base=9 scaleW=24 scaleH=24 pages=1\n"
           "page id=0 file=\"atlas.png\"\n"
           "char id=65 x=0 y=0 width=10 height=9 xoffset=0 yoffset=0 xadvance=11\n"
           "char id=66 x=12 y=1 width=10 height=9 xoffset=0 yoffset=1 xadvance=11\n" +
           more;
}
// A glyph no text here draws, in the atlas's bottom rows: its font's texture is the whole picture.
const char* const kBottomGlyph =
    "char id=126 x=20 y=20 width=4 height=4 xoffset=0 yoffset=0 xadvance=5\n";

// An atlas whose every pixel has its own opacity, so that any row drawn from the wrong place,
// or a wrong neighbour blended into a glyph's edge, shows.
void writeAtlas(const std::filesystem::path& file, int height = kSide) {
    writePng(
        file,
        [](int x, int y) {
            return Rgba{255, 255, 255, opacity(x, y)};
        },
        kSide, height);
}

constexpr Kind kKinds[] = {Kind::Software, Kind::OpenGl};

const char* kindName(Kind kind) {
    return kind == Kind::Software ? "software canvas" : "OpenGL";
}

struct HeightCase {
    const char* name;
    std::string more;  // glyphs beyond the fixture's
    int rows;          // of the texture
};

TEST(AtlasRows, AFontsTextureHoldsTheRowsItsGlyphsUseAndTheOneUnder) {
    testing::TempDir dir("tessary-rows-");
    writeAtlas(dir / "atlas.png");
    const HeightCase cases[] = {
        {"the glyphs in the top ten rows", "", 11},
        {"a glyph down to the row above the last",
         "char id=67 x=0 y=12 width=4 height=11 "
         "xoffset=0 yoffset=0 xadvance=5\n",
         24},
        {"a glyph down to the last row", kBottomGlyph, 24},
    };
    for (const Kind kind : kKinds)
        for (const HeightCase& c : cases) {
            SCOPED_TRACE(std::string(kindName(kind)) + ", " + c.name);
            Screen screen(kind);
            if (!screen.ready()) continue;  // no OpenGL renderer here
            screen.write(fixtureFont(c.more), (dir / "atlas.png").string(), "AB", 0.5);
            ASSERT_FALSE(screen.colours().empty());
            EXPECT_EQ(screen.textureBytes(), std::size_t{kSide} * c.rows * 4);
            // The same picture drawn as an image is drawn whole, from a texture of its own.
            screen.show((dir / "atlas.png").string(), 0, {255, 255, 255, 255}, 1);
            screen.colours();
            EXPECT_EQ(screen.textureBytes(), std::size_t{kSide} * (c.rows + kSide) * 4);
        }
}

struct Look {
    const char* name;
    double rotation;
    double scale;  // of the text, on the style's
    platform::Color tint;
    double alpha;
};

const Look kLooks[] = {
    {"plain", 0, 1, {255, 255, 255, 255}, 1},
    {"enlarged, tinted and faded", 0, 2.3, {200, 150, 100, 255}, 0.5},
    {"shrunk", 0, 0.35, {255, 255, 255, 255}, 1},
    {"turned and enlarged", 30, 1.7, {10, 255, 128, 200}, 1},
    {"turned and shrunk", -75, 0.45, {255, 255, 255, 255}, 1},
};

// The colours of `text` drawn in the font `font` over its atlas `atlas`, in each look.
std::vector<std::vector<Uint8>> drawnLooks(Kind kind, const std::string& font,
                                           const std::string& atlas, const std::string& text,
                                           double scale) {
    std::vector<std::vector<Uint8>> pictures;
    for (const Look& look : kLooks) {
        Screen screen(kind);
        if (!screen.ready()) return {};
        auto node = screen.write(font, atlas, text, scale);
        if (!node) return {};
        node->rotation = look.rotation;
        node->xScale = node->yScale = look.scale;
        node->tint = look.tint;
        node->alpha = look.alpha;
        pictures.push_back(screen.colours());
    }
    return pictures;
}

TEST(AtlasRows, TextFromTheCutTextureDrawsAsFromTheWholePicture) {
    testing::TempDir dir("tessary-rows-");
    writeAtlas(dir / "atlas.png");
    const std::string atlas = (dir / "atlas.png").string();
    for (const Kind kind : kKinds) {
        SCOPED_TRACE(kindName(kind));
        const auto cut = drawnLooks(kind, fixtureFont(), atlas, "ABBA", 0.5);
        if (cut.empty()) continue;  // no OpenGL renderer here
        const auto whole = drawnLooks(kind, fixtureFont(kBottomGlyph), atlas, "ABBA", 0.5);
        ASSERT_EQ(cut.size(), whole.size());
        for (std::size_t i = 0; i < cut.size(); ++i)
            EXPECT_EQ(cut[i], whole[i]) << kLooks[i].name << ": the pixels differ";
    }
}

TEST(AtlasRows, TheShippedFontsDrawFromTheirCutTexturesAsFromTheWholePictures) {
    // The fonts the game draws, each with the glyphs of its alphabet spread over its atlas's top.
    for (const char* name : {"FontWhite", "CubanoGrey"}) {
        const std::string base = std::string(TESSARY_SOURCE_DIR) + "/" + name;
        std::ifstream in(base + ".fnt", std::ios::binary);
        std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(font.empty()) << name;
        const auto parsed = platform::parseFontDescriptor(font, name);
        ASSERT_TRUE(parsed) << parsed.error().message();
        ASSERT_LT(parsed.value().rowsUsed(), parsed.value().scaleH) << name << " uses every row";
        // The same font with a glyph on the atlas's last row, which no text here draws; the
        // count line goes, which would no longer match.
        std::string wholeFont = std::regex_replace(font, std::regex("chars count=[0-9]+"), "");
        wholeFont += "char id=1 x=0 y=" + std::to_string(parsed.value().scaleH - 1) +
                     " width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n";
        for (const Kind kind : kKinds) {
            SCOPED_TRACE(std::string(name) + ", " + kindName(kind));
            const auto cut = drawnLooks(kind, font, base + ".png", "TESSARY 09", 0.04);
            if (cut.empty()) continue;  // no OpenGL renderer here
            const auto whole = drawnLooks(kind, wholeFont, base + ".png", "TESSARY 09", 0.04);
            ASSERT_EQ(cut.size(), whole.size());
            for (std::size_t i = 0; i < cut.size(); ++i)
                EXPECT_EQ(cut[i], whole[i]) << kLooks[i].name << ": the pixels differ";
        }
    }
}

struct BadAtlasCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* problem;  // reported once, if any
    bool drawn;
};

TEST(AtlasRows, ABrokenOrShortAtlasIsReportedOnceAndDrawsNothing) {
    testing::TempDir dir("tessary-rows-");
    writeAtlas(dir / "whole.png");
    std::ifstream in(dir / "whole.png", std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const BadAtlasCase cases[] = {
        {"a picture shorter than the glyphs", [](const auto& file) { writeAtlas(file, 6); },
         "atlas.png: cannot be a font atlas: the picture is 24x6 but the font's glyphs reach row "
         "10",
         false},
        {"a picture with just the glyphs' rows", [](const auto& file) { writeAtlas(file, 10); },
         nullptr, true},
        {"a file cut short",
         [&](const auto& file) {
             std::ofstream(file, std::ios::binary) << png.substr(0, png.size() / 2);
         },
         "atlas.png: cannot be loaded", false},
        {"no picture at all", [](const auto& file) { std::ofstream(file) << "not a picture"; },
         "atlas.png: cannot be loaded", false},
        {"no file", [](const auto&) {}, nullptr, false},
    };
    for (const Kind kind : kKinds)
        for (const BadAtlasCase& c : cases) {
            SCOPED_TRACE(std::string(kindName(kind)) + ", " + c.name);
            testing::TempDir here("tessary-rows-");
            c.make(here / "atlas.png");
            Screen screen(kind);
            if (!screen.ready()) continue;  // no OpenGL renderer here
            screen.write(fixtureFont(), (here / "atlas.png").string(), "AB", 0.5);
            ASSERT_FALSE(screen.colours().empty());
            ASSERT_FALSE(screen.colours().empty());
            const std::string trace = screen.rt.runtime.trace().recent();
            EXPECT_EQ(screen.textureBytes(), c.drawn ? std::size_t{kSide} * 10 * 4 : 0u);
            for (const char* message : {c.problem, c.drawn ? nullptr : "image missing"}) {
                if (message == nullptr) continue;
                const auto first = trace.find(message);
                EXPECT_NE(first, std::string::npos) << message << " in\n" << trace;
                EXPECT_EQ(trace.find(message, first + 1), std::string::npos) << "twice";
            }
        }
}

// The picture as SDL_image reads it, in the textures' format: what an atlas read row by row must
// match.
platform::sdl::SdlPtr<SDL_Surface> readWhole(const std::string& file) {
    platform::sdl::SdlPtr<SDL_Surface> loaded(IMG_Load(file.c_str()));
    if (!loaded) return nullptr;
    return platform::sdl::SdlPtr<SDL_Surface>(
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

TEST(PngRows, TheTopRowsAreThePixelsSdlImageReads) {
    testing::TempDir dir("tessary-png-rows-");
    writeAtlas(dir / "atlas.png");
    // The shipped atlases are stored with a palette whose entries are partly see-through.
    const std::string root = TESSARY_SOURCE_DIR;
    for (const std::string& file : {(dir / "atlas.png").string(), root + "/FontWhite.png",
                                    root + "/CubanoGrey.png", root + "/CubanoWhite.png"}) {
        const auto whole = readWhole(file);
        ASSERT_NE(whole, nullptr) << file;
        for (const int rows : {1, 11, whole->h, whole->h + 5}) {
            SCOPED_TRACE(file + ", " + std::to_string(rows) + " rows");
            const auto top = platform::sdl::readPngTopRows(file, rows);
            ASSERT_NE(top, nullptr);
            ASSERT_EQ(top->format->format, Uint32{SDL_PIXELFORMAT_RGBA32});
            ASSERT_EQ(top->w, whole->w);
            ASSERT_EQ(top->h, std::min(rows, whole->h));
            for (int y = 0; y < top->h; ++y)
                ASSERT_EQ(std::memcmp(static_cast<const Uint8*>(top->pixels) + y * top->pitch,
                                      static_cast<const Uint8*>(whole->pixels) + y * whole->pitch,
                                      static_cast<std::size_t>(top->w) * 4),
                          0)
                    << "row " << y << " differs";
        }
    }
}

TEST(PngRows, OtherFilesAreLeftToBeReadWhole) {
    testing::TempDir dir("tessary-png-rows-");
    writeAtlas(dir / "atlas.png");
    std::ifstream in(dir / "atlas.png", std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::sdl::SdlPtr<SDL_Surface> rgb(
        SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 24, SDL_PIXELFORMAT_RGB24));
    ASSERT_NE(rgb, nullptr);
    ASSERT_EQ(IMG_SavePNG(rgb.get(), (dir / "rgb.png").c_str()), 0) << IMG_GetError();
    std::ofstream(dir / "header-only.png", std::ios::binary) << png.substr(0, 40);
    std::ofstream(dir / "junk.png") << "not a picture";
    for (const char* name : {"rgb.png", "header-only.png", "junk.png", "nowhere.png"})
        EXPECT_EQ(platform::sdl::readPngTopRows((dir / name).string(), 11), nullptr) << name;
}

TEST(ImageDecoder, ImagesDecodedAheadDrawAsThoseDecodedAtTheirFirstFrame) {
    // The first screen's images, decoded on the decoder's threads while the window's renderer
    // is made: the same picture, and the same reports of what cannot be drawn, as when each is
    // decoded at its first frame.
    testing::TempDir dir("tessary-decoder-");
    writePng(dir / "pic.png", [](int x, int y) {
        return Rgba{static_cast<Uint8>(x * 10), static_cast<Uint8>(y * 10), 77, opacity(x, y)};
    });
    std::ofstream(dir / "junk.png") << "not a picture";
    writeAtlas(dir / "atlas.png");
    writeAtlas(dir / "short.png", 6);
    const auto draw = [&](bool ahead) {
        testing::TestRuntime rt(platform::DeviceInfo{platform::Target::None, "Desktop", 40, 40});
        rt.runtime.configureContent(20, 20);
        auto backdrop =
            platform::newImage(rt.runtime.backgroundLayer(), "images/background.png", 20, 20);
        backdrop->x = backdrop->y = 10;
        for (const char* name : {"pic.png", "junk.png", "nowhere.png"}) {
            auto image = platform::newImage(rt.runtime.sceneLayer(), (dir / name).string(), 12, 12);
            image->x = image->y = 10;
            image->rotation = 20;
        }
        // Two fonts' texts: one whose atlas is cut to its glyphs' rows, one whose atlas is
        // shorter than its glyphs.
        auto& styles = rt.runtime.textStyles();
        for (const char* atlas : {"atlas.png", "short.png"}) {
            auto font = platform::parseFontDescriptor(fixtureFont(), "test.fnt");
            EXPECT_TRUE(font && styles
                                    .registerStyle(atlas,
                                                   std::make_shared<const platform::FontDescriptor>(
                                                       std::move(font).value()),
                                                   (dir / atlas).string(), 0.5)
                                    .isOk());
            styles.create(rt.runtime.sceneLayer(), atlas, 10, 10, "BA", 0);
        }
        platform::sdl::ImageDecoder decoder;
        if (ahead)
            for (const auto& use : platform::sdl::texturesIn(rt.runtime.stage()))
                decoder.request(rt.runtime, use);
        platform::sdl::SdlPtr<SDL_Surface> surface(
            SDL_CreateRGBSurfaceWithFormat(0, 40, 40, 32, SDL_PIXELFORMAT_RGBA32));
        platform::sdl::SdlPtr<SDL_Renderer> target(SDL_CreateSoftwareRenderer(surface.get()));
        platform::sdl::Renderer renderer(target.get(), rt.runtime, &decoder);
        renderer.draw();
        renderer.draw();  // the second frame from the kept textures
        SDL_RenderPresent(target.get());
        const auto* bytes = static_cast<const Uint8*>(surface->pixels);
        return std::make_tuple(std::vector<Uint8>(bytes, bytes + 40 * surface->pitch),
                               rt.runtime.trace().recent(), renderer.textureBytes());
    };
    const auto [aheadPixels, aheadTrace, aheadBytes] = draw(true);
    const auto [laterPixels, laterTrace, laterBytes] = draw(false);
    EXPECT_EQ(aheadPixels, laterPixels);
    EXPECT_EQ(aheadTrace, laterTrace);
    EXPECT_EQ(aheadBytes, laterBytes);
    for (const std::string message :
         {"junk.png: cannot be loaded", "junk.png: image missing", "nowhere.png: image missing",
          "short.png: cannot be a font atlas", "short.png: image missing"}) {
        const auto first = aheadTrace.find(message);
        EXPECT_NE(first, std::string::npos) << message << " in\n" << aheadTrace;
        EXPECT_EQ(aheadTrace.find(message, first + 1), std::string::npos) << message << " twice";
    }
}

// Runs `load` in a child process that the alarm ends after 10 s; true when it returned nothing
// (0) in time. A loader that blocks on what it opens is told from one that refuses it.
bool refusedInTime(const std::function<bool()>& load) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(10);
        _exit(load() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A pipe (or a device) under an asset's name is no picture and no sound: the loaders pass it by
// instead of waiting on it for ever.
TEST(AssetLoaders, PassAPipeByWithoutWaitingOnIt) {
    const testing::TempDir dir{"tessary-pipes-"};
    for (const char* name : {"picture.png", "sound.wav"})
        ASSERT_EQ(mkfifo((dir / name).c_str(), 0600), 0) << name;
    EXPECT_TRUE(refusedInTime([&] {
        return !platform::sdl::decodeImage({(dir / "picture.png").string()}).surface;
    })) << "the picture";
    EXPECT_TRUE(refusedInTime([&] {
        platform::VirtualClock clock(0);
        platform::Trace trace(clock);
        trace.setConsole(false);
        platform::sdl::AudioDevice device(trace, false);
        return platform::sdl::makeMixer(device, trace)->loadSound((dir / "sound.wav").string()) ==
               0;
    })) << "the sound";
}

}  // namespace
}  // namespace tessary
