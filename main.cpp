// The entry point: builds the platform, runs the start-up sequence and hands over to the loop.

#include <array>
#include <memory>

#include "code/animate.h"
#include "code/demo.h"
#include "config.h"
#include "platform/launcher.h"

namespace {

using namespace tessary;
using namespace tessary::platform;

struct StyleRow {
    const char* name;
    const char* descriptor;
    double scale;
};

// The nine text styles, registered in this order.
constexpr std::array<StyleRow, 9> kTextStyles{{
    {"FontWhite", "FontWhite.fnt", 0.17},
    {"CubanoGreyMedium", "CubanoGrey.fnt", 0.2},
    {"CubanoGreyMid", "CubanoGrey.fnt", 0.15},
    {"CubanoGreySmall", "CubanoGrey.fnt", 0.1},
    {"CubanoWhite22", "CubanoWhite.fnt", 0.22},
    {"CubanoWhiteMedium", "CubanoWhite.fnt", 0.25},
    {"CubanoWhiteLevel", "CubanoWhite.fnt", 0.17},
    {"CubanoWhiteMid", "CubanoWhite.fnt", 0.14},
    {"CubanoWhiteSmall", "CubanoWhite.fnt", 0.09},
}};

// Everything the game instantiates once, alive from start-up to exit.
struct Tessary {
    explicit Tessary(Runtime& runtime) : animate(runtime.motion()) {}
    Animate animate;
};

Status start(Runtime& runtime, std::unique_ptr<Tessary>& game) {
    const ContentSize size = chooseContentArea(runtime.device().model, runtime.device().pixelWidth,
                                               runtime.device().pixelHeight);
    runtime.configureContent(size.width, size.height);
    game = std::make_unique<Tessary>(runtime);

    for (const StyleRow& row : kTextStyles)
        if (Status s = runtime.textStyles().registerStyle(
                row.name, runtime.assetPath(row.descriptor), row.scale);
            !s)
            runtime.trace().log(s.message());
    if (Status s = runtime.textStyles().registerStyle(Alerts::kStyle,
                                                      runtime.assetPath("FontWhite.fnt"), 0.1);
        !s)
        runtime.trace().log(s.message());

    auto background = newImage(runtime.backgroundLayer(), "images/background.png", 438, 584);
    background->x = size.width / 2;
    background->y = size.height / 2;

    Tessary& g = *game;
    runtime.scenes().add(
        "demo", [&runtime, &g] { return std::make_unique<DemoScene>(runtime, g.animate); });
    runtime.scenes().gotoScene("demo");
    return Status::ok();
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<Tessary> game;
    Game hooks;
    hooks.start = [&game](Runtime& runtime, const Options&) { return start(runtime, game); };
    hooks.stop = [&game] { game.reset(); };
    return launch(argc, argv, hooks);
}
