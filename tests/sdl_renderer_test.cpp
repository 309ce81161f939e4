// The renderer's shared atlases: on OpenGL an image whose every pixel has one colour (a font
// atlas in grey) is drawn from the white image of the same opacities, tinted, once that one is
// loaded too, and the pixels drawn are the very same; images that differ in one pixel's opacity,
// or whose colour is not flat, keep textures of their own, and so does every image on the
// software canvas, whose tinted and untinted copies round apart.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fakes.h"
#include "files.h"
#include "platform/display.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/renderer.h"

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

void writePng(const std::filesystem::path& file, const std::function<Rgba(int, int)>& pixel) {
    platform::sdl::SdlPtr<SDL_Surface> surface(
        SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGBA32));
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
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
        if (!offscreenVideo()) return;
        leaks_.emplace();
        window_.reset(SDL_CreateWindow("test", 0, 0, 40, 40, SDL_WINDOW_HIDDEN));
        if (window_) target_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED));
        SDL_RendererInfo info{};
        if (target_ && SDL_GetRendererInfo(target_.get(), &info) == 0 &&
            std::string(info.name).rfind("opengl", 0) == 0)
            renderer_ = std::make_unique<platform::sdl::Renderer>(target_.get(), rt.runtime);
    }
    ~Screen() {
        renderer_.reset();
        target_.reset();
        window_.reset();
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
            if (SDL_RenderReadPixels(target_.get(), nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(),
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

    testing::TestRuntime rt;

  private:
    // SDL's offscreen video, started on first use and kept to the end of the process: stopping
    // it unloads the OpenGL driver, whose last allocations would then look leaked.
    static bool offscreenVideo() {
        static const bool started = SDL_VideoInit("offscreen") == 0;
        return started;
    }

    // Mesa's llvmpipe keeps allocations of its compiled shaders that LeakSanitizer cannot trace:
    // what this thread allocates while OpenGL draws is not counted.
    struct DriverAllocations {
#if defined(__SANITIZE_ADDRESS__)
        DriverAllocations() {
            __lsan_disable();
        }
        ~DriverAllocations() {
            __lsan_enable();
        }
#endif
    };
    // Declared before the window and renderer, so that it ends after they are gone.
    std::optional<DriverAllocations> leaks_;
    std::unique_ptr<platform::sdl::SoftwareCanvas> canvas_;
    platform::sdl::SdlPtr<SDL_Window> window_;
    platform::sdl::SdlPtr<SDL_Renderer> target_;
    std::unique_ptr<platform::sdl::Renderer> renderer_;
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

TEST(ImageDecoder, ImagesDecodedAheadDrawAsThoseDecodedAtTheirFirstFrame) {
    // The first screen's images, decoded on the decoder's threads while the window's renderer
    // is made: the same picture, and the same reports of what cannot be drawn, as when each is
    // decoded at its first frame.
    testing::TempDir dir("tessary-decoder-");
    writePng(dir / "pic.png", [](int x, int y) {
        return Rgba{static_cast<Uint8>(x * 10), static_cast<Uint8>(y * 10), 77, opacity(x, y)};
    });
    std::ofstream(dir / "junk.png") << "not a picture";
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
        return std::make_pair(std::vector<Uint8>(bytes, bytes + 40 * surface->pitch),
                              rt.runtime.trace().recent());
    };
    const auto [aheadPixels, aheadTrace] = draw(true);
    const auto [laterPixels, laterTrace] = draw(false);
    EXPECT_EQ(aheadPixels, laterPixels);
    EXPECT_EQ(aheadTrace, laterTrace);
    for (const std::string message :
         {"junk.png: cannot be loaded", "junk.png: image missing", "nowhere.png: image missing"}) {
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
