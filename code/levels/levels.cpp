/*
 * Builds the scrolling screen of levels and themes from the current progress, and turns a touch on
 * a row into play, a reset offer or an unlock offer. Entering the scene builds it and leaving
 * tears it down; a reset or a purchase is shown by doing both again, not by editing rows. Touches,
 * keys and the wheel move the same list, whose pointer also tells whether the screen is built.
 * Answers to the alerts change the settings through the application and do not rely on the scene
 * that asked.
 */
#include "code/levels/levels.h"
#include "code/images.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "code/app.h"
#include "code/pressbutton.h"

namespace tessary {

using namespace platform;

namespace {

// The mask image and its open part: hidden above, a short fade, open below. The window starts
// where the fade does, so that the first row is not cut on tall screens where the mask stretches.
constexpr double kMaskWidth = 320;
constexpr double kMaskHeight = 480;
constexpr double kMaskAspect = kMaskHeight / kMaskWidth;
constexpr double kMaskWindowTop = 42;

constexpr double kFriction = 0.93;
constexpr double kBottomSpace = 20;
constexpr double kScrollMs = 500;

constexpr double kCornerX = 24;
constexpr double kTopRowY = 21;  // the back arrow ends at the top of the list
constexpr double kCoinRightInset = 20;
constexpr double kCoinTextGap = 20;
constexpr double kShortcutWidth = 173;
constexpr double kShortcutHeight = 30;
constexpr double kShortcutAboveBottom = 20;
constexpr double kShortcutClearance = 4;  // between the shortcut and the row above it

constexpr double kListPressedScale = 0.95;
constexpr double kCornerPressedScale = 0.9;
constexpr double kTextSpacing = 3;

}  // namespace

// Centres the mask and stretches it along one axis only. At 320 x 480 both scales are 1 and the
// window runs from 42 to 480. At 320 x 568 the aspect is 1.775, so yScale is about 1.183 and the
// window runs from about 49.7 to 568. On screens wider than 2:3 the width shrinks instead.
Bounds listWindow(double width, double height) {
    const double aspect = height / width;
    const double xScale = aspect > kMaskAspect ? 1 : aspect / kMaskAspect;
    const double yScale = aspect > kMaskAspect ? aspect / kMaskAspect : 1;
    const double left = width / 2 - kMaskWidth * xScale / 2;
    const double top = height / 2 - kMaskHeight * yScale / 2;
    return {left, top + kMaskWindowTop * yScale, left + kMaskWidth * xScale,
            top + kMaskHeight * yScale};
}

LevelsScene::LevelsScene(Tessary& app) : app_(app) {}

// Covers a scene destroyed while still built; after an exit there is no list left and the call
// returns at once.
LevelsScene::~LevelsScene() {
    tearDown();
}

void LevelsScene::entered() {
    build();
}

void LevelsScene::exited() {
    tearDown();
}

// The order matters: the list must exist before rows go in, and the rows and the shortcut must be
// in place before the first scroll is worked out, because it measures their bounds.
void LevelsScene::build() {
    Runtime& runtime = app_.runtime();
    Settings& settings = app_.settings();
    const TextStyles& styles = runtime.textStyles();
    const double w = runtime.content().width;
    const double h = runtime.content().height;

    addBackArrow(view(), runtime.input(), kCornerX, kTopRowY, [this](DisplayObject&) {
        app_.sound().playSound(app_.sounds().clack);
        app_.runtime().scenes().gotoScene("mainmenu");
    });

    auto coin = newImage(view(), images::kCoin);
    coin->x = w - kCoinRightInset;
    coin->y = kTopRowY;
    // The balance is written as the screen is built, so the rebuild after a purchase is what
    // brings it up to date.
    coinText_ = styles.create(view(), "CubanoGreyMedium", coin->x - kCoinTextGap, kTopRowY + 4,
                              std::to_string(settings.coins()), kTextSpacing,
                              {TextAlign::Right, TextAlign::Left, std::nullopt});

    ScrollListOptions options;
    options.width = w;
    options.height = h;
    options.window = listWindow(w, h);
    options.friction = kFriction;
    options.bottomSpace = kBottomSpace;
    list_ = std::make_unique<ScrollList>(view(), runtime.motion(), runtime.input(), options);

    // A snapshot that lives only for this build; the next build reads the settings afresh.
    const LevelRules rules(ListProgress::read(settings));
    const ListButtons builders(styles, settings);
    for (int k = 1; k <= settings.totalLevels; ++k) {
        auto button = rules.isLevelOpen(k)
                          ? builders.createLevelButton(k)
                          : builders.createLockButton(k, LevelRules::puzzlesNeeded(k));
        button->x = w / 2;
        button->y = LevelRules::levelRowY(k);
        attachListButton(button);
        list_->insert(button);
        // Moved last, as the lines above still use the pointer. Rows go in by number, so level k
        // sits at index k - 1, which the scroll below counts on.
        levelButtons_.push_back(std::move(button));
    }

    heading_ = styles.create(list_->content(), "CubanoGreyMedium", w / 2, rules.headingY(),
                             "THEMES", kTextSpacing);
    list_->insert(heading_);

    for (int j = 1; j <= settings.totalThemes; ++j) {
        auto button = rules.isThemeOpen(j) ? builders.createThemeLevelButton(j)
                                           : builders.createThemeLockButton(j);
        button->x = w / 2;
        button->y = rules.themeRowY(j);
        attachListButton(button);
        list_->insert(button);
        themeButtons_.push_back(std::move(button));
    }

    auto comingSoon = std::make_shared<Image>("images/level_comingsoon.png", ListButton::kWidth,
                                              ListButton::kHeight);
    comingSoon->x = w / 2;
    comingSoon->y = rules.comingSoonY();
    list_->insert(comingSoon);

    // Belongs to the scene's view and not to the list's content, so it stays put while the rows
    // scroll.
    auto shortcut = newImage(view(), "images/theme_goto.png", kShortcutWidth, kShortcutHeight);
    shortcut->x = w / 2;
    shortcut->y = h - kShortcutAboveBottom;

    double scroll = rules.initialScroll();
    // Picks the same row as initialScroll did: the highest open theme if there is one, else the
    // highest open level. A scroll of 0 leaves the list at its top and needs no correction.
    if (scroll > 0) {
        const int theme = rules.highestOpenTheme();
        const ListButton& row =
            theme > 0 ? *themeButtons_[static_cast<std::size_t>(theme - 1)]
                      : *levelButtons_[static_cast<std::size_t>(rules.highestOpenLevel() - 1)];
        scroll += clearance(row, scroll, shortcut->contentBounds());
    }
    list_->scrollTo(scroll, kScrollMs);
    // Kept in a member because the rules end with this method, while the shortcut's handler needs
    // the distance later.
    themesScroll_ = rules.themesScroll();

    shortcut->id = shortcut->name = "themes-shortcut";
    attachPressButton(runtime.input(), *shortcut,
                      {kCornerPressedScale,
                       {},
                       [this](DisplayObject&) {
                           app_.sound().playSound(app_.sounds().clack);
                           if (list_) list_->scrollTo(themesScroll_, kScrollMs);
                       },
                       {}});
}

// On short screens the themes shortcut would cover the lower part of the row the list comes to
// rest on (its meter): how much further the list must go for everything on the row's face that
// lies across the shortcut to end a little above it.
double LevelsScene::clearance(const ListButton& row, double scroll, const Bounds& shortcut) const {
    // Bounds are measured where the content is now, so this shift takes out its present offset and
    // puts in the one it will rest at. With the content at 0 and a scroll of 210, a part ending at
    // 670 will end at 460; if the shortcut starts at 445, the limit is 441 and the list goes 19
    // further.
    const double restingShift = -scroll - list_->content().y;
    // Starting from the limit itself keeps the result from going below 0: a row that is already
    // clear adds nothing.
    double lowest = shortcut.yMin - kShortcutClearance;
    const auto& parts = row.children();
    // The first part is the face itself, which may pass under the shortcut.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (!parts[i]->visible) continue;
        const Bounds part = parts[i]->contentBounds();
        // Parts wholly to the left or right of the shortcut cannot be covered by it, however low
        // they reach; touching edges count as beside.
        if (part.xMax <= shortcut.xMin || part.xMin >= shortcut.xMax) continue;
        lowest = std::max(lowest, part.yMax + restingShift);
    }
    return lowest - (shortcut.yMin - kShortcutClearance);
}

void LevelsScene::tearDown() {
    // Makes a repeated call harmless, such as the destructor's after an exit.
    if (!list_) return;
    if (coinText_) coinText_->removeSelf();
    if (heading_) heading_->removeSelf();
    coinText_.reset();
    heading_.reset();
    for (auto& button : levelButtons_)
        button->deleteTexts();
    for (auto& button : themeButtons_)
        button->deleteTexts();
    // Then every display object of the screen, always the first one left.
    while (!view().children().empty())
        view().children().front()->removeSelf();
    levelButtons_.clear();
    themeButtons_.clear();
    // From here on the screen counts as not built: keys, the wheel and reveal answer false until
    // the next build.
    list_.reset();
}

// Whether a row is a lock or an open button is decided only in build, so a change of progress
// needs new rows. The teardown must come first: build appends to the row vectors, and leftover
// rows would shift every index. The new list also scrolls to the highest open row again.
void LevelsScene::rebuild() {
    tearDown();
    build();
}

void LevelsScene::attachListButton(const std::shared_ptr<ListButton>& button) {
    button->setTouchHandler([this](const TouchEvent& event) { return onListButtonTouch(event); });
}

// The press-button behaviour, except that a touch that wanders off where it began is handed to
// the list as the start of a drag.
bool LevelsScene::onListButtonTouch(const TouchEvent& event) {
    // The cast holds because this handler is attached to ListButton objects only.
    auto& button = static_cast<ListButton&>(*event.target);
    TouchDispatcher& input = app_.runtime().input();
    // Taken before the scale changes below, so it tests the face at its present size: 0.95 while
    // pressed, full size once a move has left it.
    const bool inside = button.contentBounds().contains(event.point);
    const auto rest = [&] { button.xScale = button.yScale = 1; };
    switch (event.phase) {
        case TouchPhase::Began:
            button.xScale = button.yScale = kListPressedScale;
            // Each way a press can finish, by drag, cancel or lift, gives this focus back; a new
            // branch that ends the press must do so too.
            input.setFocus(button);
            break;
        case TouchPhase::Moved:
            // The distance is taken from where the touch began, on each axis separately, and
            // exactly kDragSlop is still a press. The button gives up the focus before the list
            // takes the touch, so a drag does not end as a press on the row.
            if (std::abs(event.point.x - event.start.x) > kDragSlop ||
                std::abs(event.point.y - event.start.y) > kDragSlop) {
                rest();
                input.releaseFocus();
                if (list_) list_->takeTouch(event);
            } else if (!inside) {
                // Off the face but within the slop, the button only looks released. It keeps the
                // focus, so coming back before the lift still counts as a press.
                rest();
            }
            break;
        case TouchPhase::Cancelled:
            rest();
            input.releaseFocus();
            break;
        case TouchPhase::Ended:
            rest();
            input.releaseFocus();
            // A lift outside the face drops the press without sound or action.
            if (inside) {
                app_.sound().playSound(app_.sounds().click);
                act(button);
            }
            break;
    }
    return true;
}

void LevelsScene::act(ListButton& button) {
    Settings& settings = app_.settings();
    if (button.buttonType == "openlevel") {
        const int n = button.levelNumber;
        // Both conditions must hold for the offer: a level marked completed but with fewer than
        // kPuzzlesPerLevel solved is loaded and played on.
        if (chooseOpen(settings.getIsCompleted(n), settings.getLevelInfo(n).first,
                       kPuzzlesPerLevel) == OpenChoice::OfferReset) {
            // Set as soon as the offer is made, whatever the answer; the alert carries its own
            // copy of the number.
            settings.levelNumber = n;
            offerLevelReset(n);
        } else {
            settings.loadLevel(n);
            app_.runtime().scenes().gotoScene("gameplay");
        }
    } else if (button.buttonType == "opentheme") {
        const int n = button.themeNumber;
        if (chooseOpen(settings.getIsThemeCompleted(n), settings.getThemeInfo(n).first,
                       kPuzzlesPerTheme) == OpenChoice::OfferReset) {
            settings.themeNumber = n;
            offerThemeReset(n);
        } else {
            settings.loadTheme(n);
            app_.runtime().scenes().gotoScene("gameplay");
        }
    } else if (button.buttonType == "locklevel") {
        pendingLevel_ = button.levelNumber;
        offerLevelUnlock(button);
    } else if (button.buttonType == "locktheme") {
        themeToUnlock_ = button.themeNumber;
        offerThemeUnlock(button.themeNumber);
    }
}

// Each answer acts on the progress model by the number it was asked about, then rebuilds the
// level list on show, if one is: the screen that asked may be gone by the time of the answer, or
// replaced by a new one, which must show the change too.
void LevelsScene::rebuildShown(Tessary& app) {
    // The cast gives null when there is no current scene or it is of another kind, and then
    // nothing is rebuilt; the next build reads the changed settings anyway.
    if (auto* shown = dynamic_cast<LevelsScene*>(app.runtime().scenes().current()))
        shown->rebuild();
}

void LevelsScene::offerLevelReset(int level) {
    app_.runtime().alerts().show(
        "Level Already Completed",
        "Do you want to reset and restart this level? You can increase your score, but no coins "
        "will be awarded.",
        {"Reset Level", "Cancel"}, [&app = app_, level](int button) {
            // Buttons are numbered from 1 in the order of their labels, so everything but "Reset
            // Level" leaves the progress as it is.
            if (button != 1) return;
            app.settings().resetLevel(level);
            rebuildShown(app);
        });
}

void LevelsScene::offerThemeReset(int theme) {
    app_.runtime().alerts().show(
        "Theme Already Completed",
        "Do you want to reset and restart this theme? You can increase your score, but no coins "
        "will be awarded.",
        {"Reset Theme", "Cancel"}, [&app = app_, theme](int button) {
            if (button != 1) return;
            app.settings().resetTheme(theme);
            rebuildShown(app);
        });
}

void LevelsScene::offerLevelUnlock(const ListButton& button) {
    Settings& settings = app_.settings();
    // Copied out of the button, which a teardown may have dropped by the time the answer comes.
    const int level = button.levelNumber;
    // Level 4 opens at 90 solved puzzles, so with 75 solved the question asks for 15 more.
    const int count = button.puzzlesNeeded - settings.puzzlesCompleted;
    app_.runtime().alerts().show("Level Locked",
                                 "Solve " + std::to_string(count) + " more new puzzles or use " +
                                     std::to_string(settings.packPrice) +
                                     " coins to unlock this level?",
                                 {"Use Coins", "Keep Playing"}, [&app = app_, level](int button) {
                                     // Only an explicit refusal makes this sound; an alert closed
                                     // without a button ends silently on the next line.
                                     if (button == 2) app.sound().playSound(app.sounds().clack);
                                     if (button != 1) return;
                                     app.sound().playSound(app.sounds().click);
                                     Settings& s = app.settings();
                                     // The price and the unlock in one save.
                                     if (!s.buyLevel(level)) return;
                                     // Reached only when buyLevel answers true; otherwise the lock
                                     // stays on show and the list does not move.
                                     rebuildShown(app);
                                 });
}

void LevelsScene::offerThemeUnlock(int theme) {
    Settings& settings = app_.settings();
    // Theme 1 is at index 0, and at() throws for a number outside the list. A theme without a name
    // leaves its place in the question empty.
    const std::string name =
        settings.themes.at(static_cast<std::size_t>(theme - 1)).name.value_or("");
    app_.runtime().alerts().show(
        "Theme Locked",
        "Use " + std::to_string(settings.themePrice) + " coins to unlock " + name + "?",
        {"Use Coins", "No Thanks"}, [&app = app_, theme](int button) {
            if (button == 2) app.sound().playSound(app.sounds().clack);
            if (button != 1) return;
            app.sound().playSound(app.sounds().click);
            Settings& s = app.settings();
            // The price and the unlock in one save.
            if (!s.buyTheme(theme)) return;
            rebuildShown(app);
        });
}

bool LevelsScene::key(const KeyEvent& event) {
    if (!list_) return false;
    // At 320 x 480 the window is 438 high, so a page moves 333. In a window lower than two rows a
    // page still moves one whole row.
    const Bounds window =
        listWindow(app_.runtime().content().width, app_.runtime().content().height);
    // A page keeps one row of the last page in view.
    const double page = std::max(LevelRules::kRowHeight, window.height() - LevelRules::kRowHeight);
    double by = 0;
    if (event.name == "Up")
        by = -LevelRules::kRowHeight;
    else if (event.name == "Down")
        by = LevelRules::kRowHeight;
    else if (event.name == "PageUp")
        by = -page;
    else if (event.name == "PageDown")
        by = page;
    else
        return false;
    // Only the press scrolls, but the release is answered with true as well, so both halves of a
    // keystroke are claimed here.
    if (event.down) list_->scrollBy(by, kKeyMs);
    return true;
}

bool LevelsScene::wheel(double notches) {
    // An infinite or NaN count is refused before it can enter the scroll arithmetic.
    if (!list_ || !std::isfinite(notches)) return false;
    // The wheel turned away from the player goes back up the list, as in any document.
    list_->scrollBy(-notches * kWheelStep, kWheelMs);
    return true;
}

// Answers false without a list, so it may be called before a build or after a teardown.
bool LevelsScene::reveal(const DisplayObject& node) {
    return list_ && list_->reveal(node);
}

}  // namespace tessary
