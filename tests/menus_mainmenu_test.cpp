// The main menu: the opening animation of the first build, when its buttons take touches, the
// welcome check, the buttons of each target, the sound switch, the free-coins offer and the
// bulletin call after every build.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "code/mainmenu/mainmenu.h"
#include "tests/menus_fixture.h"

namespace tessary {
namespace {

using platform::DisplayObject;
using testing::MenuGame;

// Adds nothing to the fixture; the class exists so that these tests run under their own suite
// name. Start, wait, tap and the look-ups come from MenuGame.
class MainMenu : public MenuGame {};

// When each title tile appears after the first build, and the sounds it brings.
struct Appearance {
    // Counted from the start of the build, not from the tile before. The opening test turns these
    // times into waits itself.
    double atMs;
    const char* image;
    // In the order they are heard. The last tile brings two at the same moment, so the comparison
    // is with the whole list.
    std::vector<std::string> sounds;
};
// Rows must stay in rising order of time, with more than 11 ms between neighbours. The opening
// test spends 10 ms on the pop and then stops 1 ms before the next tile, so closer rows would make
// it ask for a negative wait.
const std::vector<Appearance> kOpening{
    {550, "images/main_icon_reveal.png", {"clack"}},
    {610, "images/main_icon_remove.png", {"clack"}},
    {670, "images/main_title.png", {"click"}},
    {750, "images/main_icon_solve.png", {"clack"}},
    {830, "images/main_titleletter3.png", {"clack"}},
    {920, "images/main_titleletter5.png", {"click"}},
    {1010, "images/main_titleletter2.png", {"clack"}},
    {1120, "images/main_titleletter4.png", {"click"}},
    {1240, "images/main_titleletter1.png", {"click", "right"}},
};

TEST_F(MainMenu, TheFirstBuildBringsTheTilesInOneByOneWithTheirSounds) {
    start();
    ASSERT_EQ(scene(), "mainmenu");
    // The tiles exist from the start and are hidden by their alpha, so the look-up must find them
    // before their time has come.
    for (const Appearance& a : kOpening)
        EXPECT_EQ(image(a.image)->alpha, 0) << a.image << " is hidden at first";
    auto glint = image("images/main_glint.png");
    ASSERT_NE(glint, nullptr);
    EXPECT_EQ(glint->alpha, 0);

    // Time since the build, kept by hand. It has to grow with each wait below, or the later tiles
    // would be checked at the wrong moment.
    double now = 0;
    for (const Appearance& a : kOpening) {
        // Cleared before the wait, not after it, so a sound that comes too early is still caught
        // by the empty check.
        clearTrace();
        // Stops 1 ms short of the tile. After the first one now is 560, so the second waits 610 -
        // 1 - 560 = 49 ms and stands at 609.
        wait(a.atMs - 1 - now);
        EXPECT_EQ(image(a.image)->alpha, 0) << a.image << " 1 ms early";
        EXPECT_TRUE(sounds().empty()) << a.image;
        wait(1);
        now = a.atMs;
        EXPECT_EQ(image(a.image)->alpha, 1) << a.image;
        EXPECT_EQ(sounds(), a.sounds) << a.image;
        // The pop: it is growing right after it appears.
        wait(10);
        now += 10;
        EXPECT_GT(image(a.image)->xScale, 1) << a.image;
    }
    // The glint shows with the last tile and turns, fades and shrinks over 800 ms.
    EXPECT_GT(glint->alpha, 0);
    // The last pass leaves now at 1250, so this waits 810 ms and ends at 2060, 20 ms after the
    // glint is due to finish at 2040.
    wait(1240 + 800 + 20 - now);
    EXPECT_EQ(glint->alpha, 0);
    // The object stays readable after it has faded, so its end values can be compared exactly.
    EXPECT_DOUBLE_EQ(glint->rotation, 140);
    EXPECT_DOUBLE_EQ(glint->xScale, 0.5);
    for (const Appearance& a : kOpening)
        EXPECT_DOUBLE_EQ(image(a.image)->xScale, 1) << a.image << " comes to rest";
}

TEST_F(MainMenu, TouchesDoNothingUntilTheGlintIsOverAndAreNotTakenMeanwhile) {
    start();
    // A screen listener hears what the menu lets through.
    int through = 0;
    runtime().input().addScreenListener([&](const platform::TouchEvent&) {
        ++through;
        return true;
    });
    // Moments since the start, chosen around the known events: 1300 and 1600 lie on either side of
    // the welcome at 1500, and 2000 is just before the glint ends at 2040.
    for (const double at : {100.0, 1300.0, 1600.0, 2000.0}) {
        wait(at - test_->now);
        // By the pass at 1600 the welcome has opened. It is closed without a button because
        // Continue would lead to the tutorial and away from the menu under test.
        if (alert() != nullptr) runtime().alerts().closeWithoutButton();
        clearTrace();
        const int before = through;
        tap("play");
        EXPECT_EQ(scene(), "mainmenu") << at;
        EXPECT_TRUE(sounds().empty()) << at;
        // One tap is expected to reach the listener as two events. Fewer would mean that the
        // waiting menu had swallowed part of the touch.
        EXPECT_EQ(through, before + 2) << "the touch at " << at << " went on to the screen";
        // An unchanged scale shows that the button does not even react as if pressed.
        EXPECT_DOUBLE_EQ(find("play")->xScale, 1) << at;
    }
    wait(2100 - test_->now);
    tap("play");
    EXPECT_EQ(scene(), "levels");
}

TEST_F(MainMenu, AFreshInstallIsWelcomedAt1500AndContinueOpensTheTutorial) {
    start();
    wait(1499);
    EXPECT_EQ(alert(), nullptr);
    wait(1);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Welcome!");
    EXPECT_EQ(alert()->message, "Please check out the instructions before you start playing.");
    EXPECT_EQ(alert()->buttons, std::vector<std::string>{"Continue"});
    clearTrace();
    // Buttons are numbered from 1 in the order of the alert's list, so this is Continue.
    answer(1);
    EXPECT_EQ(sounds(), std::vector<std::string>{"click"});
    EXPECT_TRUE(settings().didShowTutorial());
    EXPECT_EQ(scene(), "help");
}

TEST_F(MainMenu, TheWelcomeClosedWithoutAButtonLeavesTheFlagUnsetAndThePlayerHere) {
    start();
    wait(1500);
    ASSERT_NE(alert(), nullptr);
    runtime().alerts().closeWithoutButton();
    runtime().settle();
    EXPECT_FALSE(settings().didShowTutorial());
    EXPECT_EQ(scene(), "mainmenu");
}

TEST_F(MainMenu, NoWelcomeOnALaterStartOrOnAReturnToTheMenu) {
    start();
    toReadyMenu();
    go("options");
    go("mainmenu");
    // Twice the 1500 ms after which a fresh install is welcomed, so a late alert would be seen
    // too.
    wait(3000);
    EXPECT_EQ(alert(), nullptr) << "a return to the menu";
    // The flag being unset proves that it is not what held the welcome back, and it sets up the
    // restart below, where the same must hold.
    EXPECT_FALSE(settings().didShowTutorial());

    restart();  // the second launch: opens is 2 now
    wait(3000);
    EXPECT_EQ(alert(), nullptr) << "a later start with the flag still unset";
}

TEST_F(MainMenu, ALaterBuildShowsTheTitleAtOnceAndTakesTouchesAtOnce) {
    start();
    toReadyMenu();
    go("options");
    go("mainmenu");
    // A later build does not create the glint at all, whereas the first build creates it hidden.
    // The tap below follows without any wait.
    EXPECT_EQ(image("images/main_glint.png"), nullptr);
    EXPECT_EQ(image("images/main_titleletter1.png")->alpha, 1);
    tap("help");
    EXPECT_EQ(scene(), "help");
}

// The buttons of each target: present or not, and the small row's places around the centre.
struct TargetButtons {
    const char* target;
    bool moreGames;
    // Neighbours stand 64 apart and the row is centred: four buttons span 192, so they start at
    // -96, while three span 128 and start at -64 with the middle one at 0.
    std::map<std::string, double> smallRow;  // id -> offset from the centre
};

TEST_F(MainMenu, ButtonsByTarget) {
    const std::vector<TargetButtons> cases{
        {"apple", true, {{"help", -96}, {"options", -32}, {"sound", 32}, {"gamecenter", 96}}},
        {"google", true, {{"help", -64}, {"options", 0}, {"sound", 64}}},
        {"amazon", true, {{"help", -64}, {"options", 0}, {"sound", 64}}},
        {"nook", true, {{"help", -64}, {"options", 0}, {"sound", 64}}},
        {"windows", false, {{"help", -64}, {"options", 0}, {"sound", 64}}},
        {"none", true, {{"help", -64}, {"options", 0}, {"sound", 64}}},
    };
    for (const TargetButtons& c : cases) {
        start(c.target);
        const double w = runtime().content().width;
        const double h = runtime().content().height;
        ASSERT_NE(find("play"), nullptr) << c.target;
        EXPECT_EQ(find("moregames") != nullptr, c.moreGames) << c.target;
        // The row doubles as the list of expected buttons: a target without a gamecenter entry
        // must not have that button.
        EXPECT_EQ(find("gamecenter") != nullptr, c.smallRow.count("gamecenter") == 1) << c.target;
        for (const auto& [id, offset] : c.smallRow) {
            const DisplayObject* button = find(id);
            ASSERT_NE(button, nullptr) << c.target << " " << id;
            EXPECT_DOUBLE_EQ(button->x, w / 2 + offset) << c.target << " " << id;
            EXPECT_DOUBLE_EQ(button->y, 0.92 * h) << c.target << " " << id;
        }
        // The layout function must give one offset for each button in the row, so a button added
        // in one place alone fails here.
        EXPECT_EQ(smallButtonOffsets(testing::targetNamed(c.target)).size(), c.smallRow.size());
        // Called by hand to end this game before the next pass starts another. The framework calls
        // it again after the test body, so it must bear a second call with no game started in
        // between.
        TearDown();
    }
}

TEST_F(MainMenu, EachButtonClicksAndGoesWhereItLeads) {
    struct Case {
        const char* button;
        const char* scene;
    };
    for (const Case& c :
         {Case{"play", "levels"}, Case{"help", "help"}, Case{"options", "options"}}) {
        start();
        // A tap straight after a first start would be ignored, so the opening has to be over. The
        // trace is cleared afterwards to leave the tap's own sound.
        toReadyMenu();
        clearTrace();
        tap(c.button);
        EXPECT_EQ(sounds(), std::vector<std::string>{"click"}) << c.button;
        EXPECT_EQ(scene(), c.scene) << c.button;
        TearDown();
    }
}

TEST_F(MainMenu, MoreGamesExplainsItselfInATestRunAndOpensTheNetworkPageElsewhere) {
    start("none");
    toReadyMenu();
    tap("moregames");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "More Games");
    EXPECT_EQ(alert()->message, "On the device More Games would pop up here.");
    EXPECT_EQ(alert()->buttons, std::vector<std::string>{"Ok"});
    EXPECT_TRUE(traced("ad").empty());
    TearDown();

    start("google");
    toReadyMenu();
    // Leaves out whatever was traced while the menu was starting, so the count of one below
    // belongs to the tap.
    clearTrace();
    tap("moregames");
    EXPECT_EQ(alert(), nullptr);
    const auto ads = traced("ad");
    // Must stop the test on failure, because the next line reads the first entry.
    ASSERT_EQ(ads.size(), 1u);
    EXPECT_EQ(ads[0]["type"], "moreApps");
}

TEST_F(MainMenu, TheLeaderboardButtonShowsTheLeaderboards) {
    start("apple");
    toReadyMenu();
    clearTrace();
    tap("gamecenter");
    const auto calls = traced("leaderboard");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["op"], "show");
}

TEST_F(MainMenu, TheSoundSwitchClicksWhenTurnedOffAndIsSilentWhenTurnedOn) {
    start();
    toReadyMenu();
    // Both pictures exist at once and the switch swaps their alpha, so these two pointers serve
    // for both taps that follow.
    auto on = image("images/main_soundon.png");
    auto off = image("images/main_soundoff.png");
    EXPECT_EQ(on->alpha, 1);
    EXPECT_EQ(off->alpha, 0);

    clearTrace();
    tap("sound");
    EXPECT_EQ(sounds(), std::vector<std::string>{"click"});
    EXPECT_FALSE(settings().getSound());
    EXPECT_EQ(on->alpha, 0);
    EXPECT_EQ(off->alpha, 1);

    clearTrace();
    tap("sound");
    EXPECT_TRUE(sounds().empty());
    EXPECT_TRUE(settings().getSound());
    EXPECT_EQ(on->alpha, 1);
    EXPECT_EQ(off->alpha, 0);

    // The next build shows the stored setting.
    tap("sound");
    go("options");
    go("mainmenu");
    // Looked up afresh, since the pointers above belong to the earlier build. The third tap left
    // the sound off, so the off picture must be the visible one.
    EXPECT_EQ(image("images/main_soundoff.png")->alpha, 1);
    EXPECT_EQ(image("images/main_soundon.png")->alpha, 0);
}

// ---------------------------------------------------------------------------------------------
// Free coins.

TEST(FreeCoinsRule, OnlyWithAVideoToOfferAfterAWinAndNeverOnWindows) {
    using platform::Target;
    struct Case {
        Target target;
        bool canShow, ready;
        int wins;
        bool offered;
    };
    // The refused rows each break the rule in their own way: no win, no video ready, a target that
    // cannot show one, and Windows with everything else in place. Wins of 1 and 0 mark the
    // boundary.
    const Case cases[] = {
        {Target::None, true, true, 1, true},      {Target::Apple, true, true, 7, true},
        {Target::None, true, true, 0, false},     {Target::Apple, true, false, 7, false},
        {Target::Amazon, false, false, 7, false}, {Target::Windows, true, true, 7, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(offersFreeCoins(c.target, c.canShow, c.ready, c.wins), c.offered)
            << platform::targetName(c.target) << " wins " << c.wins;
}

class FreeCoins : public MenuGame {
  protected:
    // A game with one win behind it, on the menu of a later build.
    void startWithAWin(const std::string& target) {
        start(target);
        // The win comes after the first build, which has already decided about the button. Leaving
        // and returning makes a new build that sees it.
        settings().incNumWins();
        toReadyMenu();
        go("options");
        go("mainmenu");
    }
};

TEST_F(FreeCoins, ThereOnlyWhenTheTargetOffersAVideoAfterTheFirstWin) {
    struct Case {
        const char* target;
        bool shown;
    };
    for (const Case& c : {Case{"none", true}, Case{"apple", true}, Case{"google", true},
                          Case{"amazon", false}, Case{"nook", false}, Case{"windows", false}}) {
        startWithAWin(c.target);
        EXPECT_EQ(find("freecoins") != nullptr, c.shown) << c.target;
        TearDown();
    }
    // Wins outlast TearDown, so the ones counted in the loop must be dropped before the case
    // without a win.
    newData();
    start("none");
    toReadyMenu();
    go("options");
    go("mainmenu");
    EXPECT_EQ(find("freecoins"), nullptr) << "before the first win";
}

TEST_F(FreeCoins, NotWhenNoVideoIsReadyAtBuildTime) {
    start("apple");
    settings().incNumWins();
    // Set before the menu is built again, because readiness is read at build time. The win is
    // already there, so the missing video is the one thing that can keep the button away.
    runtime().videoAds().setAvailable(false);
    toReadyMenu();
    go("options");
    go("mainmenu");
    EXPECT_EQ(find("freecoins"), nullptr);
}

TEST_F(FreeCoins, SlidesInAtOnceOnALaterBuildAndAfter2000MsOnTheFirst) {
    startWithAWin("none");
    DisplayObject* coins = find("freecoins");
    ASSERT_NE(coins, nullptr);
    EXPECT_DOUBLE_EQ(coins->y, -60);
    // Caught in the middle of the slide: strictly between the start at -60 and the resting place
    // at 26. The next wait brings it to 275 ms, when it must have arrived.
    wait(125);
    EXPECT_GT(coins->y, -60);
    EXPECT_LT(coins->y, 26);
    wait(150);
    EXPECT_DOUBLE_EQ(coins->y, 26);
    EXPECT_DOUBLE_EQ(coins->x, runtime().content().width - 30);

    // A first build: a win stored by an earlier run.
    restart("none");
    // The restart built a new button, so the old pointer must not be used again.
    coins = find("freecoins");
    ASSERT_NE(coins, nullptr);
    wait(1999);
    EXPECT_DOUBLE_EQ(coins->y, -60);
    // Ends at 2259 ms, so a slide that begins at 2000 has to be finished within 259 ms.
    wait(260);
    EXPECT_DOUBLE_EQ(coins->y, 26);
}

TEST_F(FreeCoins, TheOfferPlaysAVideoOrDeclinesWithItsSounds) {
    startWithAWin("none");
    // Lets the button finish sliding in, so that the tap meets it at rest.
    wait(300);
    const int coins = settings().coins();
    tap("freecoins");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Free Coins!");
    EXPECT_EQ(alert()->message, "Do you want watch a short video and get 50 free coins?");
    EXPECT_EQ(alert()->buttons, (std::vector<std::string>{"No Thanks", "Watch Video"}));
    clearTrace();
    answer(1);
    EXPECT_EQ(sounds(), std::vector<std::string>{"clack"});
    EXPECT_EQ(settings().coins(), coins);
    ASSERT_NE(find("freecoins"), nullptr) << "the button stays";

    tap("freecoins");
    clearTrace();
    answer(2);
    // More sounds may follow the click, so just the first is compared. The check for an empty list
    // must come before it, as front() on an empty vector is undefined.
    ASSERT_FALSE(sounds().empty());
    EXPECT_EQ(sounds().front(), "click");
    // On a test run the advertising manager pays at once.
    wait(2000);
    EXPECT_EQ(settings().coins(), coins + 50);
    EXPECT_NE(find("freecoins"), nullptr);
}

TEST_F(FreeCoins, PastTheDailyCapTheButtonApologises) {
    startWithAWin("none");
    wait(300);
    // Stored after the button was built, so the cap shows itself in the answer to the tap and not
    // by the button being absent.
    settings().setVungleDay(99999999);
    settings().setVungleCount(10);
    tap("freecoins");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Sorry!");
    EXPECT_EQ(alert()->message,
              "You have exceeded the maximum videos you can watch in a day. Please try again "
              "tomorrow!");
    EXPECT_EQ(alert()->buttons, std::vector<std::string>{"Ok"});
}

// ---------------------------------------------------------------------------------------------
// The bulletin: asked for 1500 ms after every build, whether or not the menu is still shown.

class Bulletin : public MenuGame {
  protected:
    // Puts a canned reply in place before the game starts. It is found by its exact address, and
    // the second line of the body is the text the test expects in the alert.
    void beforeStart() override {
        platform::HttpResponse file;
        file.body = "news-7\nA new theme is out!\nhttps://korvane.example/\nSee it\n";
        test_->http->responses["https://files.korvane.example/appnews/ios-tx.txt"] = file;
    }
};

TEST_F(Bulletin, IsAskedFor1500MsAfterEveryBuildEvenWhenTheMenuIsLeft) {
    start("apple");
    restart("apple");  // the bulletin never shows on a first start
    wait(1499);
    EXPECT_EQ(alert(), nullptr);
    wait(1);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message, "A new theme is out!");
    runtime().alerts().closeWithoutButton();  // shown again by the next build
    runtime().settle();
    // Brings the clock to 2300 ms after the restart, past the end of the opening, before the menu
    // is left.
    wait(800);

    go("options");
    go("mainmenu");
    wait(200);
    go("options");  // left before the call
    // Together with the 200 ms above this makes 1490 since the build, still too early. The 20 ms
    // after it lead to 1510, just past the call, while the options scene is showing.
    wait(1290);
    EXPECT_EQ(alert(), nullptr);
    wait(20);
    ASSERT_NE(alert(), nullptr) << "the call comes though the menu is gone";
    EXPECT_EQ(alert()->message, "A new theme is out!");
}

}  // namespace
}  // namespace tessary
