// The renderer's texture of still layers: while something moves over a still picture, the
// bottom layers are copied from a texture drawn once. Every frame must be the very picture that
// drawing all of it gives, on the software canvas (every channel, as the screenshots keep it) and
// on OpenGL: when anything under the moving part changes, the texture is drawn anew at once.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "code/levels/levels.h"
#include "fakes.h"
#include "files.h"
#include "game_driver.h"
#include "hidden_gl_window.h"
#include "platform/display.h"
#include "platform/scrolllist.h"
#include "platform/sdl/renderer.h"

namespace tessary {
namespace {

using platform::sdl::Renderer;
using platform::sdl::SdlPtr;

enum class Kind { Software, OpenGl };

std::string kindName(Kind kind) {
    return kind == Kind::Software ? "Software" : "OpenGl";
}

void writePng(const std::filesystem::path& file, int side, Uint8 red) {
    SdlPtr<SDL_Surface> surface(
        SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32));
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const auto opacity = static_cast<Uint8>((x * 37 + y * 11) % 256);
            const Uint32 value = SDL_MapRGBA(surface->format, red, static_cast<Uint8>(x * 9),
                                             static_cast<Uint8>(y * 7), opacity);
            std::memcpy(static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * 4, &value,
                        4);
        }
    ASSERT_EQ(IMG_SavePNG(surface.get(), file.c_str()), 0) << IMG_GetError();
}

// Draws one runtime twice a frame: once keeping still layers, once drawing everything, and
// gives both pictures.
class TwoRenderers {
  public:
    TwoRenderers(Kind kind, platform::Runtime& runtime) : kind_(kind), runtime_(runtime) {
        if (kind == Kind::Software) {
            kept_ = std::make_unique<platform::sdl::SoftwareCanvas>(runtime);
            whole_ = std::make_unique<platform::sdl::SoftwareCanvas>(
                runtime, Renderer::StillLayers::Redrawn);
            return;
        }
        // A window and a context for each: they share no texture or state.
        const platform::DeviceInfo& device = runtime.device();
        for (Output& out : outputs_)
            if (out.gl.emplace(device.pixelWidth, device.pixelHeight).target() == nullptr) return;
        outputs_[0].renderer = std::make_unique<Renderer>(outputs_[0].gl->target(), runtime);
        outputs_[1].renderer = std::make_unique<Renderer>(outputs_[1].gl->target(), runtime,
                                                          nullptr, Renderer::StillLayers::Redrawn);
    }
    TwoRenderers(const TwoRenderers&) = delete;
    TwoRenderers& operator=(const TwoRenderers&) = delete;

    bool ready() const { return kept_ || outputs_[1].renderer; }

    std::vector<Uint8> kept() { return picture(true); }
    std::vector<Uint8> whole() { return picture(false); }
    // How many commands the last kept frame took from the texture of still layers.
    std::size_t fromStill() const { return keeping().commandsFromStillLayers(); }
    bool holdsStill() const { return keeping().holdsStillLayers(); }
    std::size_t stillPixels() const { return keeping().pixelsFromStillLayers(); }
    // A new output size; the runtime lays its content out for it.
    void resize(int width, int height) {
        for (Output& out : outputs_)
            if (out.gl && out.gl->window() != nullptr)
                SDL_SetWindowSize(out.gl->window(), width, height);
        runtime_.setScreenSize(width, height);
    }

  private:
    const Renderer& keeping() const { return kept_ ? *kept_->renderer() : *outputs_[0].renderer; }
    std::vector<Uint8> picture(bool keep) {
        if (kind_ == Kind::Software) {
            SDL_Surface* surface = (keep ? kept_ : whole_)->render();
            if (surface == nullptr) return {};
            std::vector<Uint8> rgba;
            for (int y = 0; y < surface->h; ++y) {
                const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
                rgba.insert(rgba.end(), row, row + surface->w * 4);
            }
            return rgba;
        }
        Output& out = outputs_[keep ? 0 : 1];
        out.renderer->draw();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(out.gl->target(), &w, &h);
        std::vector<Uint8> rgba(static_cast<std::size_t>(w) * h * 4);
        if (SDL_RenderReadPixels(out.gl->target(), nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(),
                                 w * 4) != 0)
            return {};
        // OpenGL's framebuffer need not keep an opacity: the colours are the picture.
        std::vector<Uint8> rgb;
        for (std::size_t i = 0; i < rgba.size(); ++i)
            if (i % 4 != 3) rgb.push_back(rgba[i]);
        SDL_RenderPresent(out.gl->target());
        return rgb;
    }

    Kind kind_;
    platform::Runtime& runtime_;
    std::unique_ptr<platform::sdl::SoftwareCanvas> kept_, whole_;
    struct Output {
        std::optional<testing::HiddenGlWindow> gl;
        std::unique_ptr<Renderer> renderer;  // ends before its window
    };
    Output outputs_[2];  // keeping still layers, and drawing everything
};

// A backdrop, a still layer of an image, a dimming and a text, and a star that moves and turns
// over them every frame, on a 60 x 90 pixel screen of 30 x 45 units.
struct OverlayScene {
    explicit OverlayScene(const testing::TempDir& dir)
        : rt(platform::DeviceInfo{platform::Target::None, "Desktop", 60, 90}) {
        rt.runtime.configureContent(30, 45);
        auto backdrop =
            platform::newImage(rt.runtime.backgroundLayer(), "images/background.png", 30, 45);
        backdrop->x = 15;
        backdrop->y = 22.5;
        platform::Group& layer = rt.runtime.sceneLayer();
        still = platform::newImage(layer, (dir / "a.png").string(), 16, 16);
        still->x = 10;
        still->y = 12;
        auto dimming = platform::newRect(layer, 15, 22.5, 30, 45);
        dimming->tint = {0, 0, 0, 100};
        auto& styles = rt.runtime.textStyles();
        EXPECT_TRUE(
            styles.registerStyle("white", rt.runtime.assetPath("CubanoWhite.fnt"), 0.08).isOk());
        coins = styles.create(layer, "white", 15, 30, "250", 0);
        under = platform::newGroup(layer);
        stars = platform::newGroup(layer);
        star = platform::newImage(*stars, "images/game_star.png", 10, 10);
    }
    // Moves and turns the star to its place in frame `i`.
    void fly(int i) {
        star->x = 5 + 2.5 * i;
        star->y = 40 - 3 * i;
        star->rotation = 17.0 * i;
        rt.wait(1000.0 / 60.0);
    }

    testing::TestRuntime rt;
    std::shared_ptr<platform::Image> still;
    std::shared_ptr<platform::Text> coins;
    std::shared_ptr<platform::Group> under;  // empty until something comes in
    std::shared_ptr<platform::Group> stars;
    std::shared_ptr<platform::Image> star;
};

struct ChangeCase {
    const char* name;
    std::function<void(OverlayScene&, TwoRenderers&, const testing::TempDir&)> change;
};

class StillLayers : public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override {
        writePng(dir_ / "a.png", 24, 200);
        writePng(dir_ / "b.png", 24, 30);
    }
    testing::TempDir dir_{"tessary-still-"};
};

TEST_P(StillLayers, AChangeUnderARunningOverlayIsDrawnAtOnce) {
    const ChangeCase cases[] = {
        {"an image moves", [](OverlayScene& s, TwoRenderers&, auto&) { s.still->x += 3; }},
        {"an image is tinted",
         [](OverlayScene& s, TwoRenderers&, auto&) {
             s.still->tint = {255, 90, 40, 255};
         }},
        {"an image fades", [](OverlayScene& s, TwoRenderers&, auto&) { s.still->alpha = 0.4; }},
        {"an image is hidden",
         [](OverlayScene& s, TwoRenderers&, auto&) { s.still->visible = false; }},
        {"an image shows another file",
         [](OverlayScene& s, TwoRenderers&, const testing::TempDir& dir) {
             s.still->file = (dir / "b.png").string();
         }},
        {"a coin count changes",
         [](OverlayScene& s, TwoRenderers&, auto&) { s.coins->setText(7); }},
        {"an object comes in under the overlay",
         [](OverlayScene& s, TwoRenderers&, const testing::TempDir& dir) {
             auto added = platform::newImage(*s.under, (dir / "b.png").string(), 8, 8);
             added->x = added->y = 20;
         }},
        {"the screen is resized", [](OverlayScene&, TwoRenderers& r, auto&) { r.resize(60, 80); }},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayScene scene(dir_);
        TwoRenderers renderers(GetParam(), scene.rt.runtime);
        if (!renderers.ready()) GTEST_SKIP() << "no OpenGL renderer here";
        constexpr int kChangeFrame = 4, kFrames = 8;
        for (int i = 0; i < kFrames; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            scene.fly(i);
            if (i == kChangeFrame) {
                ASSERT_GT(renderers.fromStill(), 0u) << "the still layers were never kept";
                const std::vector<Uint8> before = renderers.whole();
                c.change(scene, renderers, dir_);
                scene.rt.wait(1000.0 / 60.0);
                EXPECT_NE(renderers.whole(), before) << "the change shows nothing";
            }
            const std::vector<Uint8> kept = renderers.kept();
            ASSERT_FALSE(kept.empty());
            EXPECT_EQ(kept, renderers.whole()) << "the pictures differ";
        }
        // Kept again once the new picture is at rest.
        EXPECT_GT(renderers.fromStill(), 0u);
    }
}

TEST_P(StillLayers, OnlyMotionOverLayersAtRestIsKept) {
    // At rest, and for a single change between frames at rest, every frame is drawn whole and
    // no texture is taken: it would cost a copy and a screen's worth of memory, and never be
    // drawn from. A star moving frame after frame is drawn over the kept layers; with the
    // backdrop itself moving, nothing is kept.
    OverlayScene scene(dir_);
    TwoRenderers renderers(GetParam(), scene.rt.runtime);
    if (!renderers.ready()) GTEST_SKIP() << "no OpenGL renderer here";
    const auto expectWhole = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::vector<Uint8> kept = renderers.kept();
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept, renderers.whole());
        EXPECT_EQ(renderers.fromStill(), 0u);
        EXPECT_FALSE(renderers.holdsStill());
    };
    for (int i = 0; i < 4; ++i)
        expectWhole("at rest");
    scene.coins->setText(7);
    expectWhole("one change");
    for (int i = 0; i < 3; ++i)
        expectWhole("at rest again");

    for (int i = 0; i < 4; ++i) {
        scene.fly(i);
        EXPECT_EQ(renderers.kept(), renderers.whole());
    }
    EXPECT_GT(renderers.fromStill(), 0u);
    platform::Group& background = scene.rt.runtime.backgroundLayer();
    for (int i = 0; i < 4; ++i) {
        background.x = i + 1;
        scene.fly(i);
        EXPECT_EQ(renderers.kept(), renderers.whole());
        EXPECT_EQ(renderers.fromStill(), 0u);
    }
}

TEST(StillLayersOnOpenGl, AnAtlasSharedWhileTheFrameIsListedDrawsFromTheSharedTexture) {
    // The grey atlas loads first and has a texture of its own; the white one, loaded later in
    // the same frame, takes it over. The grey text listed before must not draw from the texture
    // that went: the first frame is the picture of the second, when both were loaded already.
    testing::TestRuntime rt(platform::DeviceInfo{platform::Target::None, "Desktop", 60, 90});
    rt.runtime.configureContent(30, 45);
    auto& styles = rt.runtime.textStyles();
    ASSERT_TRUE(styles.registerStyle("grey", rt.runtime.assetPath("CubanoGrey.fnt"), 0.08).isOk());
    ASSERT_TRUE(
        styles.registerStyle("white", rt.runtime.assetPath("CubanoWhite.fnt"), 0.08).isOk());
    styles.create(rt.runtime.sceneLayer(), "grey", 15, 10, "250", 0);
    styles.create(rt.runtime.sceneLayer(), "white", 15, 30, "TESSARY", 0);
    TwoRenderers renderers(Kind::OpenGl, rt.runtime);
    if (!renderers.ready()) GTEST_SKIP() << "no OpenGL renderer here";
    const std::vector<Uint8> first = renderers.whole();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, renderers.whole());
}

INSTANTIATE_TEST_SUITE_P(Renderers, StillLayers, ::testing::Values(Kind::Software, Kind::OpenGl),
                         [](const auto& info) { return kindName(info.param); });

// How these tests start the game: on a 320 x 480 phone, in a folder of its own.
testing::GameStart phone(std::optional<platform::OpenPuzzle> open) {
    testing::GameStart start;
    start.device.model = "Phone";
    start.device.pixelWidth = 320;
    start.device.pixelHeight = 480;
    start.open = std::move(open);
    start.folderPrefix = "tessary-still-game-";
    return start;
}

// Frame after frame of the game, drawn both ways: the same pictures; while something moves,
// most of them from the still layers.
void expectSameFrames(TwoRenderers& renderers, testing::GameDriver& game, int frames,
                      const std::function<void(int)>& step, bool moving = true) {
    int kept = 0;
    for (int i = 0; i < frames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        step(i);
        game.wait(1000.0 / 60.0);
        const std::vector<Uint8> picture = renderers.kept();
        ASSERT_FALSE(picture.empty());
        ASSERT_EQ(picture, renderers.whole()) << "the pictures differ";
        if (renderers.fromStill() > 0) ++kept;
    }
    if (moving)
        EXPECT_GT(kept, frames / 2);
    else
        EXPECT_EQ(kept, 0);
}

class GameAnimations : public ::testing::TestWithParam<Kind> {};

TEST_P(GameAnimations, TheStarBurstWithItsCoinAwardIsDrawnAsWhole) {
    testing::GameDriver game(phone(platform::OpenPuzzle{"level", 1, 1}));
    ASSERT_EQ(game.problem(), "");
    TwoRenderers renderers(GetParam(), game.runtime());
    if (!renderers.ready()) GTEST_SKIP() << "no OpenGL renderer here";
    renderers.kept();
    ASSERT_TRUE(game.solveByTouch());
    // The fade, the stars, and the award's coin and amount showing at 0.75 s.
    expectSameFrames(renderers, game, 70, [](int) {});
}

TEST_P(GameAnimations, TheLevelListRunningOnIsDrawnAsWhole) {
    testing::GameDriver game(phone(std::nullopt));
    ASSERT_EQ(game.problem(), "");
    TwoRenderers renderers(GetParam(), game.runtime());
    if (!renderers.ready()) GTEST_SKIP() << "no OpenGL renderer here";
    // The title first, at rest in this runtime's first frames, then the list.
    expectSameFrames(
        renderers, game, 30, [](int) {}, false);
    game.wait(2000);
    game.closeDialogs();
    auto* levels = game.show<LevelsScene>("levels");
    ASSERT_NE(levels, nullptr);
    platform::Runtime& runtime = game.runtime();
    std::size_t leastFromStill = 320 * 480;
    expectSameFrames(renderers, game, 40, [&](int i) {
        // A swipe up over three frames, let go while moving.
        if (i < 3)
            runtime.touch(i == 0 ? platform::TouchPhase::Began : platform::TouchPhase::Moved,
                          {20, 400.0 - 40 * i});
        if (i == 3) runtime.touch(platform::TouchPhase::Ended, {20, 280});
        if (renderers.fromStill() > 0)
            leastFromStill = std::min(leastFromStill, renderers.stillPixels());
    });
    EXPECT_GT(levels->list()->scrollY(), 100);
    // The opaque middles of the rows were not copied from the still layers, only drawn over.
    EXPECT_LT(leastFromStill, 320u * 480 / 2);
}

INSTANTIATE_TEST_SUITE_P(Renderers, GameAnimations, ::testing::Values(Kind::Software, Kind::OpenGl),
                         [](const auto& info) { return kindName(info.param); });

}  // namespace
}  // namespace tessary
