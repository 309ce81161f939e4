/*
 * Lays out two fixed pages of sample artwork and text when the scene is created, the page number
 * given at construction choosing the builder. Both builders add straight to the scene's view,
 * placing things across from the content width and down by fixed numbers. Pieces that cover others
 * are added after them. Only the arrows made by addLink react to a press; the other buttons are
 * plain pictures.
 */
#include "code/showcase.h"

#include <array>
#include <string>

#include "code/pressbutton.h"

namespace tessary {

using namespace platform;

namespace {

// An image file with the width and height handed to newImage for it.
struct Piece {
    const char* file;
    double width;
    double height;
};

// Drawn left to right in this order. The loop follows the array's size, but its centring offset of
// 1.5 fits four entries, so a change of count needs a new offset.
constexpr std::array<Piece, 4> kHintButtons{{{"images/game_remove.png", 56, 59},
                                             {"images/game_reveal.png", 56, 59},
                                             {"images/game_solve.png", 56, 59},
                                             {"images/game_reorder.png", 56, 59}}};

// Also drawn left to right; the offset of 2 in menuPieces is the middle index of five entries.
constexpr std::array<Piece, 5> kRoundButtons{{{"images/main_soundon.png", 62, 62},
                                              {"images/main_soundoff.png", 62, 62},
                                              {"images/main_help.png", 62, 62},
                                              {"images/main_options.png", 62, 62},
                                              {"images/main_gamecenter.png", 62, 62}}};

// A text style's name and the words shown in it.
struct StyleLine {
    const char* style;
    const char* sample;
};

// The grey styles sit on the light background, the white ones on the dark board.
constexpr std::array<StyleLine, 3> kGreyStyles{{{"CubanoGreyMedium", "LEVEL 12"},
                                                {"CubanoGreyMid", "40 PUZZLES"},
                                                {"CubanoGreySmall", "TAP A TILE TO PLACE IT"}}};
// Drawn down the board 33 apart from y 85, so the fifth line is at 217; the board, 203 high around
// y 150, ends at 251.5, which leaves room for one more line at most.
constexpr std::array<StyleLine, 5> kWhiteStyles{{{"CubanoWhiteMedium", "SPICY"},
                                                 {"CubanoWhite22", "WELL DONE!"},
                                                 {"CubanoWhiteLevel", "LEVEL 7"},
                                                 {"CubanoWhiteMid", "COLD  DOG  FIRE"},
                                                 {"CubanoWhiteSmall", "250 COINS TO UNLOCK"}}};

}  // namespace

// Returns the image so that the caller can still change it, as the next arrow does to turn itself
// round.
std::shared_ptr<Image> ShowcaseScene::addLink(const char* file, double width, double height,
                                              double x, double y, const char* id,
                                              const char* scene) {
    auto image = newImage(view(), file, width, height);
    image->x = x;
    image->y = y;
    image->id = id;
    image->name = id;
    // The handler runs after this call has returned, so it captures its own copy of the scene
    // name. It also reaches runtime_ through this, so it must not run once the scene is gone.
    std::string target = scene;
    attachPressButton(
        runtime_.input(), *image,
        {0.9, {}, [this, target](DisplayObject&) { runtime_.scenes().gotoScene(target); }, {}});
    return image;
}

void ShowcaseScene::created() {
    // Any number other than 1 shows the menu page.
    if (page_ == 1)
        puzzlePieces();
    else
        menuPieces();
}

void ShowcaseScene::puzzlePieces() {
    const double w = runtime_.content().width;
    const TextStyles& text = runtime_.textStyles();

    addLink("images/backarrow.png", 42, 42, 26, 24, "back", "mainmenu");
    addLink("images/backarrow.png", 42, 42, w - 26, 24, "next", "showcase2")->rotation = 180;

    // The board with a clue in each white style, the answer row, the letter pool, the hints.
    auto board = newImage(view(), "images/game_hintbg.png", 282, 203);
    board->x = w / 2;
    board->y = 150;
    for (std::size_t i = 0; i < kWhiteStyles.size(); ++i)
        text.create(view(), kWhiteStyles[i].style, w / 2, 85 + 33 * static_cast<double>(i),
                    kWhiteStyles[i].sample, 1);

    const std::string answer = "HOT";
    for (std::size_t i = 0; i < answer.size(); ++i) {
        // The cast comes before the subtraction because i - 1 would wrap round at i = 0 in
        // unsigned arithmetic. The three slots fall at w / 2 - 41, w / 2 and w / 2 + 41; the 1 is
        // the middle index of a three-letter word.
        const double x = w / 2 + (static_cast<double>(i) - 1) * 41;
        auto slot = newImage(view(), "images/game_answertilebg.png", 38, 38);
        slot->x = x;
        slot->y = 280;
        // The last slot gets no tile, so its bare background can be seen.
        if (i < 2) {
            auto tile = newImage(view(), "images/game_lettertile.png", 46, 46);
            tile->x = x;
            tile->y = 280;
            // Shrinks the 46-unit tile to the 38 units of the slot under it.
            tile->xScale = tile->yScale = 38.0 / 46.0;
            text.create(view(), "FontWhite", x, 280, std::string(1, answer[i]), 0);
        }
    }
    const std::string pool = "SHOTAPRDOLEM";
    for (std::size_t i = 0; i < pool.size(); ++i) {
        // Six tiles to a row, 48 apart, with columns from -2.5 to 2.5 around the middle. Letter 7
        // is column 1 of row 1, at x = w / 2 - 72 and y = 378; i / 6 must stay an integer division
        // to give whole rows.
        const double x = w / 2 + (static_cast<double>(i % 6) - 2.5) * 48;
        const double y = 330 + static_cast<double>(i / 6) * 48;
        auto tile = newImage(view(), "images/game_lettertile.png", 46, 46);
        tile->x = x;
        tile->y = y;
        text.create(view(), "FontWhite", x, y, std::string(1, pool[i]), 0);
    }
    for (std::size_t i = 0; i < kHintButtons.size(); ++i) {
        auto hint =
            newImage(view(), kHintButtons[i].file, kHintButtons[i].width, kHintButtons[i].height);
        // Four buttons give offsets of -96, -32, 32 and 96.
        hint->x = w / 2 + (static_cast<double>(i) - 1.5) * 64;
        hint->y = 438;
    }
}

void ShowcaseScene::menuPieces() {
    const double w = runtime_.content().width;
    const TextStyles& text = runtime_.textStyles();

    addLink("images/backarrow.png", 42, 42, 26, 24, "back", "showcase");
    auto coin = newImage(view(), "images/coin.png", 32, 32);
    coin->x = w - 24;
    coin->y = 24;
    // The coin spans w - 40 to w - 8, so the amount's x of w - 44 lies 4 units to the left of it.
    text.create(view(), "CubanoGreyMedium", w - 44, 25, "250", 2,
                {TextAlign::Right, TextAlign::Left, std::nullopt});

    // The level list: an open level with its meter, a locked one.
    auto open = newImage(view(), "images/level_openbutton.png", 279, 106);
    open->x = w / 2;
    open->y = 105;
    text.create(view(), "CubanoWhiteLevel", w / 2, 88, "LEVEL 3", 1);
    auto meter = newImage(view(), "images/level_meterbg.png", 108, 14);
    meter->x = w / 2;
    meter->y = 122;
    // Three fifths solved: the fill is the 1-pixel bar stretched.
    auto fill = newImage(view(), "images/level_metergreen.png", 1, 9);
    // Set before x, which is worked out from it. Scaling widens the bar about its centre, so the
    // centre moves right by half the width: 62 wide from w / 2 - 52 puts it at w / 2 - 21. The
    // start is 2 units inside the 108-wide meter, leaving 104 to fill, and three fifths of that is
    // about 62.
    fill->xScale = 62;
    fill->x = w / 2 - 52 + fill->xScale / 2;
    fill->y = 122;
    auto outline = newImage(view(), "images/level_meteroutline.png", 108, 14);
    outline->x = w / 2;
    outline->y = 122;
    auto lock = newImage(view(), "images/level_lockbutton.png", 279, 106);
    lock->x = w / 2;
    lock->y = 205;
    // At full size this button would begin at y 152, over the open one that ends at 158; at 0.8 it
    // begins at 162.6.
    lock->xScale = lock->yScale = 0.8;

    for (std::size_t i = 0; i < kGreyStyles.size(); ++i)
        text.create(view(), kGreyStyles[i].style, w / 2, 266 + 22 * static_cast<double>(i),
                    kGreyStyles[i].sample, 1);
    // The options screen's white sans on its button face.
    auto option = newImage(view(), "images/options_buttonbg.png", 190, 56);
    option->x = w / 2;
    option->y = 338;
    // Scaled to 42 high, the face spans y 317 to 359 and clears both the last grey line at 310 and
    // the play button, which begins at 364.5.
    option->xScale = option->yScale = 0.75;
    text.create(view(), "FontWhite", w / 2, 338, "Sound: on", 0);

    auto play = newImage(view(), "images/main_play.png", 135, 55);
    play->x = w / 2 - 72;
    play->y = 392;
    auto more = newImage(view(), "images/main_moregames.png", 135, 55);
    more->x = w / 2 + 72;
    more->y = 392;
    for (std::size_t i = 0; i < kRoundButtons.size(); ++i) {
        auto round = newImage(view(), kRoundButtons[i].file, kRoundButtons[i].width,
                              kRoundButtons[i].height);
        // The centres are 62 apart, the full width of a button, so the 0.85 scale is what leaves a
        // gap of about 9 between neighbours.
        round->x = w / 2 + (static_cast<double>(i) - 2) * 62;
        round->y = 445;
        round->xScale = round->yScale = 0.85;
    }
}

}  // namespace tessary
