/*
 * Builds the main menu whenever the scene is created and carries out what its buttons ask for.
 * While the settings' firstLoad flag is set, the title tiles start invisible and timers reveal
 * them one after another; otherwise the title is complete at once. The shared flag ready_ gates
 * the buttons: it is true from the start on a plain build, but after an opening only once the
 * glint has faded. Presses arrive in onPress, which tells the buttons apart by id. Work on the
 * application's motion can outlive the screen, so it captures the application and weak pointers,
 * not the scene.
 */
#include "code/mainmenu/mainmenu.h"

#include <string>

#include "code/pressbutton.h"
#include "code/services.h"
#include "code/targets.h"

namespace tessary {

using namespace platform;

namespace {

struct TileArt {
    const char* file;
    double width;
    double height;
};

// By TitleTile, in creation order.
constexpr std::array<TileArt, kTitleTileCount> kTileArt{{
    {"images/main_icon_reveal.png", 138, 137},
    {"images/main_icon_remove.png", 138, 137},
    {"images/main_icon_solve.png", 138, 137},
    {"images/main_title.png", 138, 137},
    {"images/main_titleletter3.png", 65, 67},
    {"images/main_titleletter5.png", 65, 67},
    {"images/main_titleletter2.png", 65, 67},
    {"images/main_titleletter4.png", 65, 67},
    {"images/main_titleletter1.png", 65, 67},
}};

// The cluster: four large tiles overlapping two by two around a point a quarter of the way down,
// the five letter tiles in a row across its middle.
constexpr double kClusterHeightShare = 0.25;
// Centres are 104 apart across and 100 down, so tiles of 138 x 137 overlap by 34 and 37.
constexpr double kLargeTileDx = 52;
constexpr double kLargeTileDy = 50;
// Less than a letter tile's width of 65, so neighbours overlap by 8 and the five span 4 * 57 + 65
// = 293.
constexpr double kLetterPitch = 57;
constexpr double kGlintLeftOfLetter1 = 36;
constexpr double kGlintAboveRow = 18;
constexpr double kGlintSize = 65;
constexpr double kGlintRotation = 140;
constexpr double kGlintEndScale = 0.5;

constexpr double kPlayHeightShare = 0.6;
constexpr double kMoreGamesHeightShare = 0.73;
constexpr double kWideButtonWidth = 135;
constexpr double kWideButtonHeight = 55;
constexpr double kSmallRowHeightShare = 0.92;
constexpr double kSmallButtonSize = 62;
// Leaves a gap of 2 between buttons of 62.
constexpr double kSmallButtonPitch = 64;

constexpr double kFreeCoinsSize = 125;
constexpr double kFreeCoinsRightInset = 30;
// The centre's height before the slide. With half the size being 62.5, only the lowest 2.5 reach
// below the content's top edge; at rest the upper 36.5 stay above it.
constexpr double kFreeCoinsStartY = -60;
constexpr double kFreeCoinsRestY = 26;
constexpr double kFreeCoinsSlideMs = 250;
constexpr double kFreeCoinsOpeningDelayMs = 2000;

constexpr double kPressedScale = 0.95;

double tileX(TitleTile tile, double cx) {
    switch (tile) {
        case TitleTile::Title:
        case TitleTile::RemoveIcon:
            return cx - kLargeTileDx;
        case TitleTile::RevealIcon:
        case TitleTile::SolveIcon:
            return cx + kLargeTileDx;
        case TitleTile::Letter1:
            return cx - 2 * kLetterPitch;
        case TitleTile::Letter2:
            return cx - kLetterPitch;
        case TitleTile::Letter3:
            return cx;
        case TitleTile::Letter4:
            return cx + kLetterPitch;
        case TitleTile::Letter5:
            return cx + 2 * kLetterPitch;
    }
    // The listed tiles have all returned by now; this gives a value to anything else.
    return cx;
}

// Title and reveal icon form the upper pair, remove and solve the lower one. The letters take the
// default, the row through the cluster's centre.
double tileY(TitleTile tile, double cy) {
    switch (tile) {
        case TitleTile::Title:
        case TitleTile::RevealIcon:
            return cy - kLargeTileDy;
        case TitleTile::RemoveIcon:
        case TitleTile::SolveIcon:
            return cy + kLargeTileDy;
        default:
            return cy;
    }
}

}  // namespace

// Offsets from the middle of the screen, left to right: -96, -32, 32, 96 with a leaderboard and
// -64, 0, 64 without. created() indexes them by slot and may use slot 3 only under the same
// leaderboard condition.
std::vector<double> smallButtonOffsets(Target target) {
    // The leaderboard's button makes a fourth.
    if (targetProfile(target).leaderboard)
        return {-1.5 * kSmallButtonPitch, -0.5 * kSmallButtonPitch, 0.5 * kSmallButtonPitch,
                1.5 * kSmallButtonPitch};
    return {-kSmallButtonPitch, 0, kSmallButtonPitch};
}

// A player without a win is not offered the video, even when one is ready.
bool offersFreeCoins(Target target, bool canShowVungle, bool videoReady, int numWins) {
    return targetProfile(target).videoLibrary && canShowVungle && videoReady && numWins > 0;
}

// The flag lives on the heap so that buttons and timers can hold it weakly and notice when the
// menu is gone.
MainMenuScene::MainMenuScene(Services& app) : app_(app), ready_(std::make_shared<bool>(false)) {}

void MainMenuScene::created() {
    Runtime& runtime = app_.runtime();
    Settings& settings = app_.settings();
    const Target target = runtime.target();
    const TargetProfile profile = targetProfile(target);
    const double w = runtime.content().width;
    const double h = runtime.content().height;

    *ready_ = false;
    // Kept in a local because the flag is cleared just below, while the free coins button still
    // needs to know about the opening further down.
    const bool opening = settings.firstLoad;
    if (opening) {
        settings.firstLoad = false;
        // Has to come before scheduleOpening, which takes its weak pointers from the tiles and the
        // glint made here.
        buildTitle(true);
        scheduleOpening();
        scheduleWelcomeCheck();
    } else {
        *ready_ = true;
        buildTitle(false);
    }

    const auto wide = [&](const char* file, const char* id, double y) {
        auto button = newImage(view(), file, kWideButtonWidth, kWideButtonHeight);
        button->x = w / 2;
        button->y = y;
        // onPress chooses the action by this id, so the two must agree.
        button->id = button->name = id;
        addButton(button);
    };
    wide("images/main_play.png", "play", kPlayHeightShare * h);
    if (profile.moreGames != MoreGames::Absent)
        wide("images/main_moregames.png", "moregames", kMoreGamesHeightShare * h);

    const std::vector<double> offsets = smallButtonOffsets(target);
    const auto small = [&](const char* file, const char* id, std::size_t slot) {
        auto button = newImage(view(), file, kSmallButtonSize, kSmallButtonSize);
        button->x = w / 2 + offsets[slot];
        button->y = kSmallRowHeightShare * h;
        button->id = button->name = id;
        addButton(button);
        return button;
    };
    small("images/main_help.png", "help", 0);
    small("images/main_options.png", "options", 1);
    // Both sound images lie in the same slot under the same id, so a press on either reaches
    // toggleSound; alpha alone decides which one is seen.
    soundOn_ = small("images/main_soundon.png", "sound", 2);
    soundOff_ = small("images/main_soundoff.png", "sound", 2);
    const bool soundIsOn = settings.getSound();
    soundOn_->alpha = soundIsOn ? 1 : 0;
    soundOff_->alpha = soundIsOn ? 0 : 1;
    // Slot 3 exists only when the target has a leaderboard.
    if (profile.leaderboard) small("images/main_gamecenter.png", "gamecenter", 3);

    KvAds& ads = app_.ads();
    // Asked in this order: a target without rewarded videos is never asked whether one is ready.
    const bool canShowVungle = profile.videoLibrary && ads.canShowVungle();
    const bool videoReady = canShowVungle && ads.isVungleAdAvailable();
    if (offersFreeCoins(target, canShowVungle, videoReady, settings.getNumWins())) {
        auto coins = newImage(view(), "images/main_freecoins.png", kFreeCoinsSize, kFreeCoinsSize);
        coins->x = w - kFreeCoinsRightInset;
        coins->y = kFreeCoinsStartY;
        coins->id = coins->name = "freecoins";
        addButton(coins);
        TweenSpec slide;
        slide.y = kFreeCoinsRestY;
        slide.time = kFreeCoinsSlideMs;
        // During an opening the button stays at its start for two seconds before sliding in. It
        // obeys the ready flag like the others, so its arrival does not make it answer sooner.
        slide.delay = opening ? kFreeCoinsOpeningDelayMs : 0;
        // Runs on the screen's own motion, unlike the opening and the timer below.
        motion().tween(coins, slide);
    }

    // The bulletin is asked for after every build, even when the player has left the menu by
    // then: the timer runs on the application's motion, not the screen's, and holds only the
    // application.
    runtime.motion().after(kBulletinMs, [&app = app_] { app.news().run(); });
}

// Tiles are made in the order of kTileArt, the large ones before the letters that lie across them.
// The glint comes last and exists only for an opening.
void MainMenuScene::buildTitle(bool opening) {
    const double cx = app_.runtime().content().width / 2;
    const double cy = app_.runtime().content().height * kClusterHeightShare;
    for (std::size_t i = 0; i < kTitleTileCount; ++i) {
        // The index doubles as the enumerator, so kTileArt must follow the order of TitleTile, or
        // a tile would get another's picture and place.
        const auto tile = static_cast<TitleTile>(i);
        auto image = newImage(view(), kTileArt[i].file, kTileArt[i].width, kTileArt[i].height);
        image->x = tileX(tile, cx);
        image->y = tileY(tile, cy);
        image->alpha = opening ? 0 : 1;
        tiles_[i] = std::move(image);
    }
    if (!opening) return;
    glint_ = newImage(view(), "images/main_glint.png", kGlintSize, kGlintSize);
    // Letter tiles reach 32.5 to either side of their centre, so 36 puts the glint's centre just
    // outside the first letter's left edge.
    glint_->x = tileX(TitleTile::Letter1, cx) - kGlintLeftOfLetter1;
    glint_->y = cy - kGlintAboveRow;
    glint_->alpha = 0;
}

void MainMenuScene::scheduleOpening() {
    // The opening runs to its end on the application's motion even if the menu is left in the
    // middle (the back key can leave it): each step holds its tile weakly and does nothing once
    // the tile is gone, and the end holds the menu's ready flag weakly.
    Motion& motion = app_.runtime().motion();
    for (const OpeningStep& step : kOpeningSteps) {
        std::weak_ptr<Image> tile = tiles_[static_cast<std::size_t>(step.tile)];
        // The step of Letter1 also carries the finish: the extra sound, the glint and the release
        // of the buttons. It needs to be the latest step, and without it the menu would stay
        // unresponsive. A tile with no step at all would stay invisible.
        const bool last = step.tile == TitleTile::Letter1;
        std::weak_ptr<Image> glint = last ? glint_ : nullptr;
        std::weak_ptr<bool> ready = ready_;
        motion.after(step.atMs, [&app = app_, tile, glint, ready, sound = step.sound, last] {
            auto shown = tile.lock();
            if (!shown) return;
            shown->alpha = 1;
            app.sound().playSound(sound == OpeningSound::Click ? app.sounds().click
                                                               : app.sounds().clack);
            app.animate().jiggle(shown);
            if (!last) return;
            app.sound().playSound(app.sounds().right);
            auto sweep = glint.lock();
            if (!sweep) return;
            sweep->alpha = 1;
            // Turning, shrinking to half and fading out run together over the same time.
            TweenSpec fade;
            fade.rotation = kGlintRotation;
            fade.alpha = 0;
            fade.xScale = fade.yScale = kGlintEndScale;
            fade.time = kGlintMs;
            // The buttons begin to answer here, when the glint has gone, not when the last tile
            // appears.
            fade.onComplete = [ready] {
                if (auto flag = ready.lock()) *flag = true;
            };
            app.runtime().motion().tween(sweep, fade);
        });
    }
}

void MainMenuScene::scheduleWelcomeCheck() {
    // Outlives the screen like the opening; it needs nothing of the menu.
    app_.runtime().motion().after(kWelcomeCheckMs, [&app = app_] {
        Settings& settings = app.settings();
        // Tested when the timer fires, not when it is set, so a tutorial shown in the meantime
        // suppresses the message.
        if (settings.getNumOpens() > 1 || settings.didShowTutorial()) return;
        app.dialogs().show("Welcome!",
                           "Please check out the instructions before you start playing.",
                           {"Continue"}, [&app](int button) {
                               // Buttons count from 1. A result other than Continue leaves the
                               // tutorial unmarked.
                               if (button != 1) return;
                               app.sound().playSound(app.sounds().click);
                               // Marked before the scene changes, so that the welcome is not
                               // offered again.
                               app.settings().showedTutorial();
                               app.scenes().gotoScene("help");
                           });
    });
}

// The press handler captures the scene itself, so a button must not outlive it. The ready test
// holds only the flag and reads it afresh on every call: buttons attached during the opening come
// alive without being attached again.
void MainMenuScene::addButton(const std::shared_ptr<DisplayObject>& button) {
    std::weak_ptr<bool> ready = ready_;
    attachPressButton(app_.runtime().input(), *button,
                      {kPressedScale,
                       {},
                       [this](DisplayObject& pressed) { onPress(pressed); },
                       [ready] {
                           // A flag that no longer exists counts as not ready.
                           auto flag = ready.lock();
                           return flag && *flag;
                       }});
}

void MainMenuScene::onPress(DisplayObject& button) {
    Runtime& runtime = app_.runtime();
    // Sounds for every press that gets here, even one whose id matches no branch.
    app_.sound().playSound(app_.sounds().click);
    // A reference into the button, which a scene change may remove; each branch therefore acts
    // last and id is not read after it.
    const std::string& id = button.id;
    if (id == "play") {
        runtime.scenes().gotoScene("levels");
    } else if (id == "moregames") {
        if (targetProfile(runtime.target()).moreGames == MoreGames::StandIn)
            runtime.alerts().show("More Games", "On the device More Games would pop up here.",
                                  {"Ok"}, [](int) {});
        else
            app_.enterprise().chartboostMoreGames();
    } else if (id == "help") {
        runtime.scenes().gotoScene("help");
    } else if (id == "options") {
        runtime.scenes().gotoScene("options");
    } else if (id == "sound") {
        toggleSound();
    } else if (id == "gamecenter") {
        runtime.leaderboard().showLeaderboards();
    } else if (id == "freecoins") {
        offerFreeCoins();
    }
}

// The click has already been requested by onPress under the old setting. The new one is stored
// first, then the two images swap alpha so that exactly one is visible.
void MainMenuScene::toggleSound() {
    Settings& settings = app_.settings();
    const bool on = !settings.getSound();
    settings.setSound(on);
    soundOn_->alpha = on ? 1 : 0;
    soundOff_->alpha = on ? 0 : 1;
}

void MainMenuScene::offerFreeCoins() {
    Alerts& alerts = app_.dialogs();
    // The daily limit is checked on the press and not when the menu is built, so the button can be
    // on show although today's videos are used up.
    if (!app_.ads().canPlayVungleToday()) {
        alerts.show("Sorry!",
                    "You have exceeded the maximum videos you can watch in a day. Please try "
                    "again tomorrow!",
                    {"Ok"}, [](int) {});
        return;
    }
    // Results follow the order of the labels: 1 declines with a clack, 2 starts the video, and
    // other values do nothing. The 50 is only wording here; this handler adds no coins itself.
    alerts.show("Free Coins!", "Do you want watch a short video and get 50 free coins?",
                {"No Thanks", "Watch Video"}, [&app = app_](int button) {
                    if (button == 1) {
                        app.sound().playSound(app.sounds().clack);
                    } else if (button == 2) {
                        app.sound().playSound(app.sounds().click);
                        app.ads().playVungle();
                    }
                });
}

}  // namespace tessary
