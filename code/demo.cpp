#include "code/demo.h"

#include <array>
#include <string>

#include "code/pressbutton.h"

namespace tessary {

using namespace platform;

namespace {

// The white styles read on the dark board; the grey ones sit on the light background below.
constexpr std::array<const char*, 6> kWhiteStyles{"FontWhite",         "CubanoWhite22",
                                                  "CubanoWhiteMedium", "CubanoWhiteLevel",
                                                  "CubanoWhiteMid",    "CubanoWhiteSmall"};

}  // namespace

void DemoScene::created() {
    const double w = runtime_.content().width;
    const double h = runtime_.content().height;
    TextStyles& text = runtime_.textStyles();

    auto panel = newImage(view(), "images/game_hintbg.png", 282, 203);
    panel->x = w / 2;
    panel->y = 0.3 * h;

    double y = 0.3 * h - 72;
    for (const char* style : kWhiteStyles) {
        auto line = text.create(view(), style, w / 2, y, style, 0);
        // The widest style names would overflow the board: shrink those to fit.
        constexpr double kRoom = 262;
        if (line->width() > kRoom) line->xScale = line->yScale = kRoom / line->width();
        y += 29;
    }

    // Six tiles that pop in one after another on timers.
    for (int i = 0; i < 6; ++i) {
        auto tile = newImage(view(), "images/game_lettertile.png", 46, 46);
        tile->x = w / 2 - 112.5 + 45 * i;
        tile->y = 0.62 * h;
        tile->name = "tile:" + std::to_string(i + 1);
        tile->alpha = 0;
        text.create(view(), "FontWhite", tile->x, tile->y, std::string(1, "TESSAR"[i]), 0);
        std::weak_ptr<Image> weak = tile;
        runtime_.motion().after(200.0 * (i + 1), [&animate = animate_, weak] {
            if (auto t = weak.lock()) {
                t->alpha = 1;
                animate.jiggle(t);
            }
        });
        attachPressButton(
            runtime_.input(), *tile,
            {0.9, {}, [this, weak](DisplayObject&) { animate_.jiggle(weak.lock()); }, {}});
    }

    // The coin turns once when touched.
    auto coin = newImage(view(), "images/coin.png", 32, 32);
    coin->x = w - 40;
    coin->y = 21;
    coin->name = "coin";
    std::weak_ptr<Image> weakCoin = coin;
    attachPressButton(runtime_.input(), *coin,
                      {0.9,
                       {},
                       [this, weakCoin](DisplayObject&) {
                           auto c = weakCoin.lock();
                           if (!c) return;
                           c->rotation = 0;
                           TweenSpec turn;
                           turn.rotation = 360;
                           turn.time = 800;
                           turn.easing = Easing::OutQuad;
                           runtime_.motion().tween(c, turn);
                       },
                       {}});

    counter_ = text.create(view(), "CubanoGreyMedium", w - 60, 22, "0", 3,
                           {TextAlign::Right, TextAlign::Left, std::nullopt});
    text.create(view(), "CubanoGreyMid", w / 2, 0.71 * h, "CubanoGreyMid", 1);
    status_ = text.create(view(), "CubanoGreySmall", w / 2, 0.78 * h, "TAP PLAY", 3);

    auto play = newImage(view(), "images/main_play.png", 135, 55);
    play->x = w / 2;
    play->y = 0.88 * h;
    play->name = "play";
    play->id = "play";
    attachPressButton(
        runtime_.input(), *play,
        {0.95,
         {},
         [this](DisplayObject&) {
             runtime_.alerts().show(
                 "Tessary", "The platform works. Keep going?", {"No", "Yes"}, [this](int button) {
                     if (status_)
                         status_->setText(button == 0 ? "CLOSED"
                                                      : "BUTTON " + std::to_string(button));
                 });
         },
         {}});

    // The artwork in place, on two pages of its own.
    auto pieces = newImage(view(), "images/main_help.png", 62, 62);
    pieces->x = w / 2 + 115;
    pieces->y = 0.88 * h;
    pieces->id = "pieces";
    pieces->name = "pieces";
    attachPressButton(
        runtime_.input(), *pieces,
        {0.9, {}, [this](DisplayObject&) { runtime_.scenes().gotoScene("showcase"); }, {}});

    timer_ = runtime_.motion().after(1000, [this] { tick(); });
}

void DemoScene::tick() {
    ++seconds_;
    counter_->setText(static_cast<std::int64_t>(seconds_));
    // The count stops after a while so that the screen comes to rest and the loop can sleep.
    constexpr int kCountTo = 5;
    if (seconds_ < kCountTo) timer_ = runtime_.motion().after(1000, [this] { tick(); });
}

void DemoScene::destroyed() {
    // The timer captures this scene; it must not outlive it.
    runtime_.motion().cancel(timer_);
}

}  // namespace tessary
