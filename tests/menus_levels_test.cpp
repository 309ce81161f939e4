// The level selection: the open and locked rules, the list's layout and initial scroll, the
// button faces, the four dialogs and the rebuild they lead to, the touch that turns into a drag,
// the wheel and the keys, and the tear-down.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "code/levels/levelrules.h"
#include "code/levels/levels.h"
#include "code/listbuttons.h"
#include "tests/menus_fixture.h"

namespace tessary {
namespace {

using platform::TouchPhase;
using testing::MenuGame;

// Level and theme numbers count from 1 as in the game and are moved to index 0 here; they must lie
// in 1 to 40 and 1 to 6, since nothing checks them. `solved` is the total over the levels, not the
// count of one level.
ListProgress progress(int solved, const std::vector<int>& levelsUnlocked = {},
                      const std::vector<int>& themesUnlocked = {}) {
    ListProgress p;
    p.totalLevels = 40;
    p.totalThemes = 6;
    p.puzzlesCompleted = solved;
    p.levelUnlocked.assign(40, false);
    p.themeUnlocked.assign(6, false);
    for (int k : levelsUnlocked)
        p.levelUnlocked[static_cast<std::size_t>(k - 1)] = true;
    for (int j : themesUnlocked)
        p.themeUnlocked[static_cast<std::size_t>(j - 1)] = true;
    return p;
}

// Returns numbers rather than flags, so a failed comparison prints which levels were open.
std::vector<int> openLevels(const LevelRules& rules) {
    std::vector<int> open;
    for (int k = 1; k <= 40; ++k)
        if (rules.isLevelOpen(k)) open.push_back(k);
    return open;
}

std::vector<int> upTo(int n) {
    std::vector<int> all;
    for (int k = 1; k <= n; ++k)
        all.push_back(k);
    return all;
}

// Level k needs (k - 1) * 30 solved puzzles, so level 40 needs 39 * 30 = 1170. The cases stand on
// both sides of a step: 29 and 30, 1169 and 1170.
TEST(LevelRules, LevelsOpenEveryThirtySolvedOrByUnlocking) {
    struct Case {
        const char* name;
        ListProgress progress;
        std::vector<int> open;
        int highest;
    };
    // With 95 solved, three full thirties open levels 1 to 4, so unlocking level 2 adds nothing.
    // Unlocking level 7 with none solved leaves 2 to 6 locked, and the highest open level is 7 in
    // spite of the gap.
    const std::vector<Case> cases{
        {"fresh", progress(0), {1}, 1},
        {"29 solved", progress(29), {1}, 1},
        {"30 solved", progress(30), {1, 2}, 2},
        {"1169 solved", progress(1169), upTo(39), 39},
        {"1170 solved", progress(1170), upTo(40), 40},
        {"unlocked with coins past locked ones", progress(0, {7}), {1, 7}, 7},
        {"unlocked below the count", progress(95, {2}), {1, 2, 3, 4}, 4},
    };
    for (const Case& c : cases) {
        const LevelRules rules(c.progress);
        EXPECT_EQ(openLevels(rules), c.open) << c.name;
        EXPECT_EQ(rules.highestOpenLevel(), c.highest) << c.name;
    }
    // The remainder is the need less the total solved: level 2 at 29 lacks 30 - 29 = 1, level 3 at
    // 30 lacks 60 - 30 = 30.
    EXPECT_EQ(LevelRules(progress(29)).puzzlesStillNeeded(2), 1);
    EXPECT_EQ(LevelRules(progress(30)).puzzlesStillNeeded(3), 30);
    EXPECT_EQ(LevelRules(progress(0)).puzzlesStillNeeded(40), 1170);
    EXPECT_EQ(LevelRules::puzzlesNeeded(40), 1170);
}

// 1200 solved is past the 1170 that opens level 40, yet no theme opens. A highest theme of 0 means
// none, and the scroll test below relies on that to choose between a theme row and a level row.
TEST(LevelRules, ThemesOpenOnlyByUnlocking) {
    const LevelRules none(progress(1200));
    for (int j = 1; j <= 6; ++j)
        EXPECT_FALSE(none.isThemeOpen(j)) << j;
    EXPECT_EQ(none.highestOpenTheme(), 0);
    const LevelRules some(progress(0, {}, {2, 5}));
    EXPECT_TRUE(some.isThemeOpen(2));
    EXPECT_FALSE(some.isThemeOpen(3));
    EXPECT_EQ(some.highestOpenTheme(), 5);
}

// The fourth row rests at 100 + 3 * 105 = 415. Level 5 stands at 520, so the list moves by 105 to
// bring it there. An open theme outweighs the levels: theme 1 at 4360 gives 4360 - 415 = 3945,
// which is 105 * 37 + 60, however many levels are open.
TEST(LevelRules, TheInitialScrollBringsTheHighestOpenRowToTheFourthPlace) {
    struct Case {
        const char* name;
        ListProgress progress;
        double scroll;
    };
    const std::vector<Case> cases{
        {"level 1", progress(0), 0},
        {"level 4", progress(90), 0},
        {"level 5", progress(120), 105},
        {"level 40", progress(1170), 105 * 36},
        {"theme 1, levels low", progress(0, {}, {1}), 105 * 37 + 60},
        {"theme 1, levels high", progress(1170, {}, {1}), 105 * 37 + 60},
        {"theme 6 and theme 2", progress(120, {}, {2, 6}), 105 * 42 + 60},
    };
    for (const Case& c : cases) {
        const LevelRules rules(c.progress);
        EXPECT_DOUBLE_EQ(rules.initialScroll(), c.scroll) << c.name;
        // The list does not scroll above its top, so levels 1 to 3 stay higher than 415 and the
        // sum below would not hold for them.
        if (c.scroll == 0) continue;
        const double row = rules.highestOpenTheme() > 0
                               ? rules.themeRowY(rules.highestOpenTheme())
                               : LevelRules::levelRowY(rules.highestOpenLevel());
        EXPECT_DOUBLE_EQ(row - c.scroll, 415) << c.name;
    }
}

// Rows are 105 apart and levels start at 100, so level 40 is at 100 + 39 * 105 = 4195. Themes keep
// the same spacing from 160, as if they were rows 41 to 46, which leaves room for the heading. The
// shortcut scrolls to 4290 - 330 = 3960, 15 further than the initial scroll for theme 1.
TEST(LevelRules, TheRowsAndTheThemesShortcut) {
    const LevelRules rules(progress(0));
    EXPECT_DOUBLE_EQ(LevelRules::levelRowY(1), 100);
    EXPECT_DOUBLE_EQ(LevelRules::levelRowY(40), 4195);
    EXPECT_DOUBLE_EQ(rules.headingY(), 4290);
    EXPECT_DOUBLE_EQ(rules.themeRowY(1), 4360);
    EXPECT_DOUBLE_EQ(rules.themeRowY(6), 4885);
    EXPECT_DOUBLE_EQ(rules.comingSoonY(), 4990);
    EXPECT_DOUBLE_EQ(rules.headingY() - rules.themesScroll(), 330);
    EXPECT_DOUBLE_EQ(rules.themeRowY(1) - rules.themesScroll(), 400);
}

// The arguments are the completed flag, the puzzles solved and the total. A reset clears the count
// but not the flag, so both have to be looked at: completed with 0 of 40 is a replay under way,
// and asking again would stop the player from ever starting it.
TEST(LevelRules, OnlyAFullyPlayedCompletedLevelAsksToBeReset) {
    EXPECT_EQ(chooseOpen(true, 40, 40), OpenChoice::OfferReset);
    EXPECT_EQ(chooseOpen(true, 0, 40), OpenChoice::Play) << "replayed after a reset";
    EXPECT_EQ(chooseOpen(false, 39, 40), OpenChoice::Play);
    EXPECT_EQ(chooseOpen(true, 50, 50), OpenChoice::OfferReset);
    EXPECT_EQ(chooseOpen(true, 49, 50), OpenChoice::Play);
    EXPECT_TRUE(canAfford(500, 500));
    EXPECT_FALSE(canAfford(499, 500));
}

// The full bar is 103 wide and grows in proportion: 20 of 40 gives 51.5 and 1 of 50 gives 2.06.
// Nothing solved gives 0.5 instead of a width of zero. Ten letters still get the medium title
// style, eleven the smaller one.
TEST(ListButtonFace, TheMeterBarAndTheThemeTitleStyle) {
    EXPECT_DOUBLE_EQ(meterBarWidth(0, 40), 0.5);
    EXPECT_DOUBLE_EQ(meterBarWidth(20, 40), 51.5);
    EXPECT_DOUBLE_EQ(meterBarWidth(1, 50), 2.06);
    EXPECT_DOUBLE_EQ(meterBarWidth(40, 40), 103);
    EXPECT_DOUBLE_EQ(meterBarWidth(50, 50), 103);
    EXPECT_STREQ(themeTitleStyle("Abcdefghij"), "CubanoWhiteMedium");
    EXPECT_STREQ(themeTitleStyle("Abcdefghijk"), "CubanoWhite22");
}

TEST(ListWindow, TheMaskKeepsTheTopBandClearAndStretchesWithTheScreen) {
    struct Case {
        double w, h;
        platform::Bounds window;
    };
    const Case cases[] = {
        {320, 480, {0, 42, 320, 480}},
        {320, 570, {0, 42 * 570.0 / 480, 320, 570}},
        {360, 480, {180 - 160 * (480.0 / 360 / 1.5), 42, 180 + 160 * (480.0 / 360 / 1.5), 480}},
    };
    for (const Case& c : cases) {
        const platform::Bounds b = listWindow(c.w, c.h);
        EXPECT_DOUBLE_EQ(b.xMin, c.window.xMin) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(b.yMin, c.window.yMin) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(b.xMax, c.window.xMax) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(b.yMax, c.window.yMax) << c.w << "x" << c.h;
        // The back arrow and the coin counter stand above it.
        EXPECT_GE(b.yMin, 42);
    }
}

// ---------------------------------------------------------------------------------------------
// The screen in the game.

class Levels : public MenuGame {
  protected:
    // Past the first build's opening and welcome, on the level list after its initial scroll.
    void open() {
        // toReadyMenu waits 2100 and then 100 ms, so a game whose clock has reached 2200 has been
        // through it, and a second open() in the same test does not repeat it.
        if (test_->now < 2200) toReadyMenu();
        go("levels");
        // The scroll on entry is animated; this is long enough for it to come to rest, so that
        // positions can be compared exactly.
        wait(600);
    }
    LevelsScene& screen() {
        auto* levels = dynamic_cast<LevelsScene*>(runtime().scenes().current());
        EXPECT_NE(levels, nullptr);
        return *levels;
    }
    // Looked up anew on each call, because a reset or an unlock builds the list again with new
    // buttons. Do not keep the reference across answer().
    ListButton& level(int k) {
        return *screen().levelButtons().at(static_cast<std::size_t>(k - 1));
    }
    ListButton& theme(int j) {
        return *screen().themeButtons().at(static_cast<std::size_t>(j - 1));
    }
    // Saves straight to the settings, with 90 points a puzzle, so 40 of them give a score of 3600.
    // No coins come with it, which the tests that count coins afterwards depend on.
    void solveLevel(int k, int upTo) {
        for (int p = 1; p <= upTo; ++p)
            settings().savePuzzle(k, p, 90);
    }
    // The stretched meter bar of a button: its width and picture.
    const platform::Image* bar(const ListButton& button) {
        // Looks at direct children only and wants both the file name and the height of 9. Part of
        // the name is enough, since the picture is the red or the green one depending on progress.
        // Null when none matches.
        for (const auto& child : button.children())
            if (child->kind() == platform::NodeKind::Image) {
                const auto& image = static_cast<const platform::Image&>(*child);
                if (image.file.find("level_meter") != std::string::npos && image.height == 9)
                    return &image;
            }
        return nullptr;
    }
    // A tap where the button is on screen, or a failure when it is not in view.
    void tapButton(const ListButton& button) {
        // A failed ASSERT leaves only this helper, not the test that called it, so callers still
        // check what the tap should have led to.
        ASSERT_TRUE(button.visible) << button.name << " is out of view";
        const platform::Bounds b = button.contentBounds();
        tap(platform::Point{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2});
    }
    double scrollY() { return screen().list()->scrollY(); }
    // The coin counter: the one text that stands on the screen itself, outside the list.
    std::string coinCounter() {
        // Takes the first text directly under the view, without going into groups. The "?" for a
        // missing counter fails a comparison with a readable message.
        for (const auto& child : screen().view().children())
            if (child->kind() == platform::NodeKind::Text)
                return static_cast<const platform::Text&>(*child).text();
        return "?";
    }
};

TEST_F(Levels, AFreshGameHasLevelOneOpenAndEverythingElseLocked) {
    start();
    open();
    EXPECT_DOUBLE_EQ(scrollY(), 0);
    const double w = runtime().content().width;

    ListButton& first = level(1);
    EXPECT_EQ(first.buttonType, "openlevel");
    EXPECT_EQ(first.levelNumberLabel->text(), "LEVEL 1");
    EXPECT_EQ(first.scoreLabel->text(), "SCORE");
    EXPECT_EQ(first.scoreNumber->text(), "0");
    EXPECT_EQ(first.statusLabel->text(), "0/40");
    EXPECT_EQ(first.levelNumberLabel->styleName(), "CubanoWhiteMedium");
    EXPECT_EQ(first.scoreLabel->styleName(), "CubanoWhiteSmall");
    EXPECT_EQ(first.scoreNumber->styleName(), "CubanoWhiteMid");
    EXPECT_EQ(first.statusLabel->styleName(), "CubanoWhiteMid");
    ASSERT_NE(bar(first), nullptr);
    EXPECT_EQ(bar(first)->file, "images/level_meterred.png");
    EXPECT_DOUBLE_EQ(bar(first)->width, 0.5);
    EXPECT_DOUBLE_EQ(first.x, w / 2);
    EXPECT_DOUBLE_EQ(first.y, 100);

    // Level 2 waits for 30 puzzles and stands at 205, level 40 for 1170 at 4195. A locked button
    // has the price line in place of the level label, so levelNumberLabel must be null here.
    for (int k = 2; k <= 40; ++k) {
        ListButton& locked = level(k);
        EXPECT_EQ(locked.buttonType, "locklevel") << k;
        EXPECT_EQ(locked.puzzlesNeeded, (k - 1) * 30) << k;
        ASSERT_NE(locked.lockText, nullptr) << k;
        EXPECT_EQ(locked.lockText->text(),
                  "GET " + std::to_string((k - 1) * 30) + " CORRECT  OR  500  ")
            << k;
        EXPECT_EQ(locked.levelNumberLabel, nullptr) << k;
        EXPECT_DOUBLE_EQ(locked.y, 100 + (k - 1) * 105) << k;
        // The line fits the face, its coin after the price.
        EXPECT_LE(locked.lockText->contentBounds().width(), 260) << k;
    }
    // Theme rows carry on the spacing of the levels: theme 1 is at 160 + 40 * 105 = 4360. A
    // theme's line names just the price, because no number of solved puzzles opens it.
    for (int j = 1; j <= 6; ++j) {
        ListButton& locked = theme(j);
        EXPECT_EQ(locked.buttonType, "locktheme") << j;
        EXPECT_EQ(locked.themeNumberLabel->text(), "Theme " + std::to_string(j));
        EXPECT_EQ(locked.lockText->text(), "500  ");
        EXPECT_DOUBLE_EQ(locked.y, 160 + (40 + j - 1) * 105) << j;
    }
    ASSERT_NE(find("back"), nullptr);
    ASSERT_NE(find("themes-shortcut"), nullptr);
    EXPECT_DOUBLE_EQ(find("themes-shortcut")->y, runtime().content().height - 20);
    EXPECT_NE(image("images/level_comingsoon.png"), nullptr);
    EXPECT_DOUBLE_EQ(image("images/level_comingsoon.png")->y, 160 + 46 * 105);
}

// The settings are filled before open(), so the list is built from them. The 50 theme puzzles do
// not count towards levels: 40 + 12 = 52 leaves level 3 locked, while counting the theme's would
// give 102 and open it.
TEST_F(Levels, OpenButtonsShowTheirProgressAndThePriceWhatOpensThem) {
    start();
    solveLevel(1, 40);
    solveLevel(2, 12);
    settings().unlockTheme(3);
    for (int p = 1; p <= 50; ++p)
        settings().saveTheme(3, p, 70);
    settings().addCoins(730);
    open();
    EXPECT_EQ(level(1).statusLabel->text(), "40/40");
    EXPECT_EQ(level(1).scoreNumber->text(), "3600");
    EXPECT_EQ(bar(level(1))->file, "images/level_metergreen.png");
    EXPECT_DOUBLE_EQ(bar(level(1))->width, 103);
    EXPECT_EQ(level(2).statusLabel->text(), "12/40");
    // 12 of 40 fills 12 / 40 * 103 = 30.9.
    EXPECT_DOUBLE_EQ(bar(level(2))->width, 12.0 / 40 * 103);
    EXPECT_EQ(level(3).buttonType, "locklevel") << "52 solved: level 3 needs 60";
    EXPECT_EQ(theme(3).buttonType, "opentheme");
    EXPECT_EQ(theme(3).statusLabel->text(), "50/50");
    EXPECT_EQ(theme(3).scoreNumber->text(), "3500");
    EXPECT_DOUBLE_EQ(bar(theme(3))->width, 103);
    EXPECT_EQ(theme(2).buttonType, "locktheme");
    EXPECT_EQ(platform::findByName(runtime(), "theme:3"), &theme(3));
}

// Without the price line's font (it could not be loaded) the line is empty, of width 0: the
// locked buttons are still made, at their own size.
TEST_F(Levels, LockedButtonsAreMadeWhenTheirFontIsMissing) {
    // The buttons are made directly, with a style table that has nothing in it, instead of through
    // the screen. A scale of 1 shows that the empty line's width of 0 did not go into fitting it
    // to the face.
    start();
    const platform::TextStyles none;
    const ListButtons buttons(none, settings());
    for (const auto& button : {buttons.createLockButton(2, 30), buttons.createThemeLockButton(1)}) {
        ASSERT_TRUE(button && button->lockText);
        EXPECT_EQ(button->lockText->width(), 0);
        EXPECT_EQ(button->lockText->xScale, 1);
    }
}

// The names are changed before the list is built. Theme 1 stays locked and theme 2 is opened, so
// the style is seen on both kinds of button.
TEST_F(Levels, ThemeNamesOfTenLettersAreLargeAndOfElevenSmaller) {
    start();
    settings().themes[0].name = "Abcdefghij";
    settings().themes[1].name = "Abcdefghijk";
    settings().unlockTheme(2);
    open();
    EXPECT_EQ(theme(1).themeNumberLabel->styleName(), "CubanoWhiteMedium") << "locked, 10";
    EXPECT_EQ(theme(2).themeNumberLabel->styleName(), "CubanoWhite22") << "open, 11";
    EXPECT_EQ(theme(2).themeNumberLabel->text(), "Abcdefghijk");
}

// Solving level 1 opens level 2 only, so the highest row comes from the unlocks. Level 4 already
// rests in fourth place and needs no scroll, level 5 needs one row. Theme 2 is at 160 + 41 * 105 =
// 4465, and 4465 - 415 = 4050, with or without level 9 open.
TEST_F(Levels, TheListScrollsOnEntryToTheHighestOpenRow) {
    struct Case {
        const char* name;
        int solvedInLevelOne;  // up to 40
        int alsoUnlockLevel;   // 0: none
        int unlockTheme;       // 0: none
        double scroll;
    };
    const Case cases[] = {
        {"level 4 open", 40, 4, 0, 0},
        {"level 5 open", 40, 5, 0, 105},
        {"a theme open", 0, 0, 2, 105 * 38 + 60},
        {"a theme open whatever the levels", 40, 9, 2, 105 * 38 + 60},
    };
    for (const Case& c : cases) {
        // Without an empty data folder, the levels and themes unlocked by one case would still be
        // open in the next.
        newData();
        start();
        solveLevel(1, c.solvedInLevelOne);
        if (c.alsoUnlockLevel > 0) settings().unlockLevel(c.alsoUnlockLevel);
        if (c.unlockTheme > 0) settings().unlockTheme(c.unlockTheme);
        // Goes there without open(), whose wait would let the animation finish unseen: 250 ms is
        // still on the way, 550 ms is at rest.
        go("levels");
        wait(250);
        if (c.scroll > 0) {
            EXPECT_GT(scrollY(), 0) << c.name << ": animated, not a jump";
            EXPECT_LT(scrollY(), c.scroll) << c.name;
        }
        wait(300);
        EXPECT_DOUBLE_EQ(scrollY(), c.scroll) << c.name;
        // Ends this case's game before the next start. The framework calls it once more after the
        // test, and resetting empty pointers does nothing.
        TearDown();
    }
}

// Play goes on at the first unsolved puzzle: 12 solved leads to puzzle 13, an untouched theme to
// puzzle 1. Opening a level clears the theme number and the other way round, so exactly one of
// them is set in play.
TEST_F(Levels, AnOpenLevelOrThemeLoadsAndGoesToThePuzzle) {
    start();
    solveLevel(1, 12);
    settings().unlockTheme(1);
    open();
    // The open theme made the list scroll down to it on entry, so level 1 has to be brought back
    // into view before it can be tapped.
    screen().list()->scrollTo(0, 0);
    clearTrace();
    tapButton(level(1));
    EXPECT_EQ(sounds(), std::vector<std::string>{"click"});
    EXPECT_EQ(settings().levelNumber, 1);
    EXPECT_EQ(settings().themeNumber, std::nullopt);
    EXPECT_EQ(settings().puzzleNumber, 13);
    EXPECT_EQ(scene(), "gameplay");

    go("levels");
    wait(600);
    tapButton(theme(1));
    EXPECT_EQ(settings().levelNumber, std::nullopt);
    EXPECT_EQ(settings().themeNumber, 1);
    EXPECT_EQ(settings().puzzleNumber, 1);
    EXPECT_EQ(scene(), "gameplay");
}

TEST_F(Levels, ACompletedLevelOffersAResetThatKeepsItOpen) {
    start();
    solveLevel(1, 40);
    open();
    tapButton(level(1));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(scene(), "levels");
    EXPECT_EQ(alert()->title, "Level Already Completed");
    EXPECT_EQ(alert()->message,
              "Do you want to reset and restart this level? You can increase your score, but no "
              "coins will be awarded.");
    EXPECT_EQ(alert()->buttons, (std::vector<std::string>{"Reset Level", "Cancel"}));
    // The tap has already chosen the level, before the dialog is answered.
    EXPECT_EQ(settings().levelNumber, 1);

    clearTrace();
    // Buttons are numbered from 1 in the order of the dialog's list, so 2 is Cancel and the 40
    // solved puzzles stay.
    answer(2);
    EXPECT_TRUE(sounds().empty()) << "the reset dialogs make no sound";
    EXPECT_EQ(settings().getLevelInfo(1).first, 40);

    clearTrace();
    tapButton(level(1));
    answer(1);
    EXPECT_EQ(sounds(), std::vector<std::string>{"click"}) << "the tap's click only";
    EXPECT_EQ(settings().getLevelInfo(1), (std::pair<int, int>{0, 0}));
    // Rebuilt in place: the same screen, a new button that shows the reset.
    EXPECT_EQ(scene(), "levels");
    EXPECT_EQ(level(1).buttonType, "openlevel");
    EXPECT_EQ(level(1).statusLabel->text(), "0/40");
    EXPECT_EQ(level(1).scoreNumber->text(), "0");
    EXPECT_DOUBLE_EQ(bar(level(1))->width, 0.5);
    // The total that opens levels is not lowered by the reset; otherwise level 2, which needs 30,
    // would lock again.
    EXPECT_EQ(level(2).buttonType, "openlevel") << "the count still holds level 1's 40";

    // The level is still marked completed but has 0 solved, so this tap starts it at puzzle 1
    // without asking a second time.
    tapButton(level(1));
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(scene(), "gameplay");
    EXPECT_EQ(settings().puzzleNumber, 1);
}

TEST_F(Levels, ACompletedThemeOffersAResetToo) {
    start();
    settings().unlockTheme(4);
    for (int p = 1; p <= 50; ++p)
        settings().saveTheme(4, p, 80);
    open();
    tapButton(theme(4));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Theme Already Completed");
    EXPECT_EQ(alert()->message,
              "Do you want to reset and restart this theme? You can increase your score, but no "
              "coins will be awarded.");
    EXPECT_EQ(alert()->buttons, (std::vector<std::string>{"Reset Theme", "Cancel"}));
    EXPECT_EQ(settings().themeNumber, 4);
    // The reset clears the theme's count and score but not its unlock, so the button is still an
    // open one.
    answer(1);
    EXPECT_EQ(settings().getThemeInfo(4), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(theme(4).statusLabel->text(), "0/50");
    EXPECT_EQ(theme(4).buttonType, "opentheme");
}

// 29 solved leaves 1 to go for level 2. Exactly 500 coins buy it and leave 0; with 499 the same
// button clicks but takes nothing and opens nothing. Refusing and closing both keep the 900 coins,
// and only the refusal makes a sound.
TEST_F(Levels, ALockedLevelAsksForTheMissingPuzzlesOrCoins) {
    struct Case {
        const char* name;
        int coins;
        int button;  // 0: closed without one
        std::vector<std::string> sounds;
        bool unlocked;
    };
    const Case cases[] = {
        {"exactly the price", 500, 1, {"click"}, true},
        {"one coin short", 499, 1, {"click"}, false},
        {"keep playing", 900, 2, {"clack"}, false},
        {"closed", 900, 0, {}, false},
    };
    for (const Case& c : cases) {
        newData();
        start();
        // These puzzles must not bring coins, or the exact 500 and 499 of the cases would be off.
        solveLevel(1, 29);
        settings().addCoins(c.coins);
        open();
        tapButton(level(2));
        ASSERT_NE(alert(), nullptr) << c.name;
        EXPECT_EQ(alert()->title, "Level Locked");
        EXPECT_EQ(alert()->message,
                  "Solve 1 more new puzzles or use 500 coins to unlock this level?");
        EXPECT_EQ(alert()->buttons, (std::vector<std::string>{"Use Coins", "Keep Playing"}));
        EXPECT_EQ(screen().pendingLevel(), 2);
        clearTrace();
        if (c.button == 0) {
            runtime().alerts().closeWithoutButton();
            runtime().settle();
        } else {
            answer(c.button);
        }
        EXPECT_EQ(sounds(), c.sounds) << c.name;
        EXPECT_EQ(settings().isLevelUnlocked(2), c.unlocked) << c.name;
        EXPECT_EQ(settings().coins(), c.unlocked ? c.coins - 500 : c.coins) << c.name;
        EXPECT_EQ(level(2).buttonType, c.unlocked ? "openlevel" : "locklevel") << c.name;
        EXPECT_EQ(platform::findByName(runtime(), "level:2") != nullptr, true);
        TearDown();
    }
}

// Level 3 is bought past the locked level 2, and 1250 - 500 = 750 shows in the counter without
// leaving the screen. The counter stands outside the list, so rebuilding the list alone would
// leave it at 1250.
TEST_F(Levels, AnUnlockRebuildsTheCoinCounterAndTheList) {
    start();
    settings().addCoins(1250);
    open();
    EXPECT_EQ(coinCounter(), "1250");
    tapButton(level(3));
    answer(1);
    EXPECT_EQ(coinCounter(), "750");
    EXPECT_EQ(level(3).buttonType, "openlevel");
    EXPECT_EQ(level(2).buttonType, "locklevel");
}

TEST_F(Levels, ALockedThemeNamesItselfAndItsPrice) {
    start();
    settings().addCoins(500);
    open();
    // With level 1 as the highest open row the list starts at the top, so the themes have to be
    // brought into view first.
    screen().list()->scrollTo(4000, 0);
    tapButton(theme(3));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Theme Locked");
    EXPECT_EQ(alert()->message, "Use 500 coins to unlock Theme 3?");
    EXPECT_EQ(alert()->buttons, (std::vector<std::string>{"Use Coins", "No Thanks"}));
    EXPECT_EQ(screen().themeToUnlock(), 3);
    clearTrace();
    answer(1);
    EXPECT_EQ(sounds(), std::vector<std::string>{"click"});
    EXPECT_TRUE(settings().isThemeUnlocked(3));
    EXPECT_EQ(settings().coins(), 0);
    EXPECT_EQ(theme(3).buttonType, "opentheme");
    // The rebuild scrolls to the theme just opened.
    wait(600);
    // Theme 3 is at 160 + 42 * 105 = 4570, and 4570 - 415 = 4155, which is 105 * 39 + 60.
    EXPECT_DOUBLE_EQ(scrollY(), 105 * 39 + 60);
}

// A dialog outlives the screen that opened it, so its answer must not reach for that screen's
// objects. The first half answers with a newer level list on show, which has to follow; the second
// answers from the options, where the unlock is saved and the player stays put.
TEST_F(Levels, AnAnswerAfterTheScreenIsGoneOrBuiltAgainChangesTheProgressAndNothingElse) {
    start();
    solveLevel(1, 40);
    open();
    tapButton(level(1));
    ASSERT_NE(alert(), nullptr);
    // Meanwhile the screen is left and a new one is built.
    go("mainmenu");
    go("levels");
    wait(600);
    EXPECT_EQ(level(1).statusLabel->text(), "40/40");
    answer(1);
    EXPECT_EQ(settings().getLevelInfo(1).first, 0);
    EXPECT_EQ(level(1).statusLabel->text(), "0/40") << "the list on show follows the reset";

    // The reset kept the total of 40, short of the 60 for level 3, so the tap below still brings
    // up the unlock dialog, now with just enough coins.
    settings().addCoins(500);
    go("levels");
    wait(600);
    tapButton(level(3));
    go("options");
    answer(1);
    EXPECT_TRUE(settings().isLevelUnlocked(3));
    EXPECT_EQ(scene(), "options");
}

// A pressed button shrinks to 0.95. A move of 5 units leaves it pressed; at 6 the list takes over
// and the button springs back. Scrolling counts from that point, so a finger 106 up has moved the
// list by 106 - 6 = 100, with no jump at the handover.
TEST_F(Levels, ADragThatStartsOnAButtonScrollsTheListAndOpensNothing) {
    start();
    open();
    const platform::Point start = centreOf("level:1");
    touch(TouchPhase::Began, start);
    EXPECT_DOUBLE_EQ(level(1).xScale, 0.95);
    touch(TouchPhase::Moved, {start.x, start.y - 5});
    EXPECT_DOUBLE_EQ(level(1).xScale, 0.95) << "5 units is not yet a drag";
    EXPECT_DOUBLE_EQ(scrollY(), 0);
    touch(TouchPhase::Moved, {start.x, start.y - 6});
    EXPECT_DOUBLE_EQ(level(1).xScale, 1);
    EXPECT_DOUBLE_EQ(scrollY(), 0) << "the list takes the touch from where it is now";
    touch(TouchPhase::Moved, {start.x, start.y - 106});
    EXPECT_DOUBLE_EQ(scrollY(), 100);
    wait(200);
    touch(TouchPhase::Ended, {start.x, start.y - 106});
    EXPECT_EQ(scene(), "levels");
    EXPECT_EQ(alert(), nullptr);

    // Sideways counts too.
    screen().list()->scrollTo(0, 0);
    // The finger moves across the direction of scrolling, so the list has nothing to follow, yet
    // the button must let go of the touch all the same.
    const platform::Point again = centreOf("level:1");
    touch(TouchPhase::Began, again);
    touch(TouchPhase::Moved, {again.x + 6, again.y});
    touch(TouchPhase::Ended, {again.x + 6, again.y});
    EXPECT_EQ(scene(), "levels");
    EXPECT_DOUBLE_EQ(level(1).xScale, 1);
}

// The first touch starts 1 inside the right edge and moves 4, ending 3 outside: too short for a
// drag, so it is leaving the button that cancels it. The second moves by 3 and 4, a distance of 5,
// stays inside and still counts as a tap.
TEST_F(Levels, ATouchThatSlidesOffAButtonDoesNothingAndAShortWobbleStillOpens) {
    start();
    open();
    const platform::Bounds b = level(1).contentBounds();
    const platform::Point edge{b.xMax - 1, (b.yMin + b.yMax) / 2};
    touch(TouchPhase::Began, edge);
    touch(TouchPhase::Moved, {edge.x + 4, edge.y});
    EXPECT_DOUBLE_EQ(level(1).xScale, 1) << "outside: back to rest";
    touch(TouchPhase::Ended, {edge.x + 4, edge.y});
    EXPECT_EQ(scene(), "levels");

    const platform::Point centre = centreOf("level:1");
    touch(TouchPhase::Began, centre);
    touch(TouchPhase::Moved, {centre.x + 3, centre.y - 4});
    touch(TouchPhase::Ended, {centre.x + 3, centre.y - 4});
    EXPECT_EQ(scene(), "gameplay");
}

// The steps build on each other, so their order matters. A notch is half a row, 52.5, and negative
// notches go down; an arrow key moves one row, 105. From 0, one notch and then two give 157.5, and
// Down makes it 262.5.
TEST_F(Levels, TheWheelAndTheKeysScrollWithinTheEnds) {
    start();
    open();
    ASSERT_DOUBLE_EQ(scrollY(), 0);
    struct Step {
        const char* input;  // a key name, or "wheel"
        double notches;
        double scroll;  // once it has settled
    };
    const double max = screen().list()->maxScroll();
    // A page is the window less one row, so that one row stays in sight: 570 - 49.875 - 105 =
    // 415.125.
    const double page = listWindow(320, 570).height() - 105;
    const Step steps[] = {
        {"wheel", 1, 0},  // towards the top, already there
        {"Up", 0, 0},
        {"PageUp", 0, 0},
        {"wheel", -1, 52.5},
        {"wheel", -2, 157.5},
        {"Down", 0, 262.5},
        {"PageDown", 0, 262.5 + page},
        {"Up", 0, 157.5 + page},
        {"wheel", -1000, max},
        {"Down", 0, max},
        {"PageDown", 0, max},
        {"wheel", 3, max - 157.5},
        {"PageUp", 0, max - 157.5 - page},
    };
    for (const Step& s : steps) {
        if (std::string(s.input) == "wheel")
            EXPECT_TRUE(runtime().deliverWheel(s.notches));
        else
            key(s.input);
        wait(300);
        EXPECT_DOUBLE_EQ(scrollY(), s.scroll) << s.input << " " << s.notches;
    }
}

// Each round throws a drag, the wheel, two keys and absurd wheel values at the list in one
// direction, then expects it exactly at that end. The direction alternates, so each round has to
// cross the whole list.
TEST_F(Levels, WheelKeysAndAFlingAtOncePastTheEndStayWithinIt) {
    start();
    open();
    const double max = screen().list()->maxScroll();
    for (int round = 0; round < 8; ++round) {
        const bool down = round % 2 == 0;
        touch(TouchPhase::Began, {30, 300});
        for (int i = 1; i <= 3; ++i) {
            wait(1000.0 / 60);
            touch(TouchPhase::Moved, {30, 300 - (down ? 60.0 : -60.0) * i});
        }
        touch(TouchPhase::Ended, {30, down ? 120.0 : 480.0});
        runtime().deliverWheel(down ? -50 : 50);
        key(down ? "PageDown" : "PageUp");
        key(down ? "Down" : "Up");
        runtime().deliverWheel(down ? -1e300 : 1e300);
        // Not a number compares false with everything, so a plain range check can let it through;
        // the position must still come to rest at the end.
        runtime().deliverWheel(std::nan(""));
        wait(600);
        EXPECT_DOUBLE_EQ(scrollY(), down ? max : 0) << round;
    }
}

// The shortcut goes to the themes heading, 105 * 37 + 75 = 3960, and not to a theme's row. It
// works with no theme open, and it is animated, hence the wait before the position is read.
TEST_F(Levels, TheThemesShortcutAndTheBackArrow) {
    start();
    open();
    clearTrace();
    tap("themes-shortcut");
    EXPECT_EQ(sounds(), std::vector<std::string>{"clack"});
    wait(600);
    EXPECT_DOUBLE_EQ(scrollY(), 105 * 37 + 75);
    clearTrace();
    tap("back");
    EXPECT_EQ(sounds(), std::vector<std::string>{"clack"});
    EXPECT_EQ(scene(), "mainmenu");
}

// Theme 1 is unlocked so that open and locked buttons of both kinds are among the objects watched.
TEST_F(Levels, LeavingDeletesEveryTextAndObjectOfTheScreen) {
    start();
    settings().unlockTheme(1);
    open();
    // Weak pointers, so that the test itself does not keep alive what it expects to be gone. A
    // label that a button does not have is null and is left out.
    std::vector<std::weak_ptr<platform::DisplayObject>> built;
    for (const auto& button : screen().levelButtons()) {
        built.push_back(button);
        for (const auto& text : {button->levelNumberLabel, button->scoreLabel, button->scoreNumber,
                                 button->statusLabel, button->lockText})
            if (text) built.push_back(text);
    }
    for (const auto& button : screen().themeButtons()) {
        built.push_back(button);
        built.push_back(button->themeNumberLabel);
    }
    std::weak_ptr<platform::Group> view = screen().list()->viewPointer();
    // Called by hand, so that the screen can be looked at right after its tear-down, while it is
    // still the current scene.
    screen().exited();
    EXPECT_TRUE(screen().view().children().empty());
    EXPECT_EQ(screen().list(), nullptr);
    EXPECT_TRUE(view.expired());
    for (const auto& object : built)
        EXPECT_TRUE(object.expired());
    go("mainmenu");  // the scene's own exit after the tear-down does no harm
    EXPECT_EQ(scene(), "mainmenu");
}

// The tap at height 21 is above the list's window, which begins at 42 or lower down on the screen,
// so the back arrow must get it even with the list scrolled beneath.
TEST_F(Levels, TheListNeverShowsOrTakesTouchesInTheTopBand) {
    start();
    open();
    screen().list()->scrollTo(30, 0);
    // Level 1's top is under the band now: a touch there reaches the arrow, not the list.
    clearTrace();
    tap(platform::Point{24, 21});
    EXPECT_EQ(scene(), "mainmenu");
}

}  // namespace
}  // namespace tessary
