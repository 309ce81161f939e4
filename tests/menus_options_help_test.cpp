// The options screen's links, app link first and web page after, by target, and the tutorial's
// seven pages.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code/buildsettings.h"
#include "code/help/help.h"
#include "code/options/options.h"
#include "tests/menus_fixture.h"

namespace tessary {
namespace {

using platform::TouchPhase;
using testing::MenuGame;

// A device whose system opens what it is told to when `apps` holds it (an installed app takes
// its own links), and web addresses always; it remembers every address it was asked to open.
class DeviceSystem final : public platform::System {
  public:
    // The answer is what sends a caller on to its next address or stops it: a web address succeeds
    // unless `webFails` is set, and any other address succeeds only when it begins with one of the
    // schemes in `apps`.
    bool openUrl(const std::string& url) override {
        // Recorded before the outcome is known, so a refused address counts as asked too. The
        // tests need that to see the app link that failed ahead of the web page.
        asked.push_back(url);
        // `rfind(prefix, 0) == 0` looks at position 0 only, which makes it a starts-with test.
        if (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0) return !webFails;
        for (const std::string& scheme : apps)
            if (url.rfind(scheme, 0) == 0) return true;
        return false;
    }
    void requestExit() override {}
    void hideStatusBar() override {}
    void scheduleNotification(const platform::Notification&) override {}
    void cancelAllNotifications() override {}
    // It returns a reference, so the empty list has to be a member that outlives the call.
    const std::vector<platform::Notification>& pendingNotifications() const override {
        return none;
    }

    std::vector<std::string> apps;  // schemes with an app: "twitter://", "fb://"
    bool webFails = false;
    std::vector<std::string> asked;
    std::vector<platform::Notification> none;
};

// The options screen on a `DeviceSystem`. A test sets `apps_` and `webFails_` before it calls
// `open()`, because `beforeStart()` copies them into the system it builds; a later change to them
// does not reach the running game.
class Options : public MenuGame {
  protected:
    void beforeStart() override {
        platform::Backend backend;
        backend.mixer = std::make_unique<testing::FakeSounds>();
        backend.eventSounds = std::make_unique<testing::FakeSounds>();
        // The plain pointers are taken while the backend still owns the fakes. Moving a
        // `unique_ptr` leaves its object where it is, so they stay good after `attach()` has taken
        // ownership.
        test_->sounds = static_cast<testing::FakeSounds*>(backend.mixer.get());
        test_->eventSounds = static_cast<testing::FakeSounds*>(backend.eventSounds.get());
        auto system = std::make_unique<DeviceSystem>();
        system->apps = apps_;
        system->webFails = webFails_;
        // Must come before the move on the next line, which leaves `system` null. `system_` owns
        // nothing and is only for reading `asked`.
        system_ = system.get();
        backend.system = std::move(system);
        backend.http = std::make_unique<testing::FakeHttp>();
        backend.files = std::make_unique<platform::RealFileSystem>();
        backend.boxes = platform::makeSqliteBoxStores();
        test_->runtime.attach(std::move(backend));
    }
    // Starts a game for the target, waits until its menu is ready and goes on to the options. Each
    // call gets a new `DeviceSystem`, so `asked` starts out empty.
    void open(const std::string& target) {
        start(target);
        toReadyMenu();
        go("options");
    }

    std::vector<std::string> apps_;
    bool webFails_ = false;
    DeviceSystem* system_ = nullptr;
};

// Written out in full, not built with `twitterAppLink()`, so a change to the handle or to the
// link's form makes the cases below fail.
const std::string kTwitterApp = "twitter://user?screen_name=korvanegames";
const std::string kFacebookApp = "fb://profile/000000000001";

TEST(SocialLinks, AreTheAppsLinksToTheMakersProfile) {
    EXPECT_EQ(twitterAppLink(),
              "twitter://user?screen_name=" + std::string(buildsettings::kTwitterHandle));
    EXPECT_EQ(facebookAppLink(), "fb://profile/" + std::string(buildsettings::kFacebookPageId));
    // The page and the handle are separate settings; this fails when one is changed without the
    // other.
    EXPECT_TRUE(buildsettings::kTwitterPage.ends_with(buildsettings::kTwitterHandle));
    EXPECT_TRUE(buildsettings::kFacebookPage.ends_with(buildsettings::kFacebookPageId));
}

TEST_F(Options, TheLinksTryTheAppThenTheWebPageAndOnWindowsOnlyThePage) {
    struct Case {
        const char* target;
        std::vector<std::string> apps;
        const char* button;
        std::vector<std::string> asked;
    };
    const std::string twitterPage(buildsettings::kTwitterPage);
    const std::string facebookPage(buildsettings::kFacebookPage);
    const std::vector<Case> cases{
        {"apple", {}, "follow", {kTwitterApp, twitterPage}},
        {"apple", {"twitter://"}, "follow", {kTwitterApp}},
        {"google", {}, "like", {kFacebookApp, facebookPage}},
        {"google", {"fb://"}, "like", {kFacebookApp}},
        {"none", {}, "like", {kFacebookApp, facebookPage}},
        {"windows", {"twitter://", "fb://"}, "follow", {twitterPage}},
        {"windows", {"twitter://", "fb://"}, "like", {facebookPage}},
    };
    for (const Case& c : cases) {
        apps_ = c.apps;
        open(c.target);
        // Drops the sounds made on the way to the options, leaving just the tap's own click to
        // compare.
        clearTrace();
        tap(c.button);
        EXPECT_EQ(sounds(), std::vector<std::string>{"click"}) << c.target << " " << c.button;
        EXPECT_EQ(system_->asked, c.asked) << c.target << " " << c.button;
        EXPECT_EQ(scene(), "options");
        // Ends this case's game by hand so the next `open()` can start another. The framework
        // calls `TearDown()` once more after the test body, so it has to bear a second call in a
        // row.
        TearDown();
    }
}

TEST_F(Options, TheNewsletterOpensTheTargetsFormOrOnlyClicks) {
    struct Case {
        const char* target;
        std::string form;  // empty: none
    };
    const std::vector<Case> cases{
        {"apple", std::string(buildsettings::kSignUpFormApple)},
        {"amazon", std::string(buildsettings::kSignUpFormAmazon)},
        {"google", std::string(buildsettings::kSignUpFormGoogle)},
        {"windows", std::string(buildsettings::kSignUpFormWindows)},
        {"nook", ""},
        {"none", ""},
    };
    for (const Case& c : cases) {
        open(c.target);
        clearTrace();
        tap("newsletter");
        EXPECT_EQ(sounds(), std::vector<std::string>{"click"}) << c.target;
        // An empty form stands for no request at all, so it becomes an empty list and not a list
        // holding one empty string.
        EXPECT_EQ(system_->asked,
                  c.form.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.form})
            << c.target;
        TearDown();
    }
}

TEST_F(Options, AFailureToOpenAnythingLeavesThePlayerHereWithNothingShown) {
    webFails_ = true;
    open("apple");
    tap("follow");
    tap("like");
    tap("newsletter");
    // Two for follow (app link, then page), two for like, and one for the newsletter, which has no
    // app link to try first: 2 + 2 + 1 = 5.
    EXPECT_EQ(system_->asked.size(), 5u);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(scene(), "options");
}

TEST_F(Options, AReleaseOutsideAButtonDoesNothingAndRestoresIt) {
    open("apple");
    const platform::Point on = centreOf("follow");
    platform::DisplayObject* follow = find("follow");
    touch(TouchPhase::Began, on);
    // A held button shrinks to 0.95 of its width; sliding off it brings the scale back to 1 before
    // the finger is lifted.
    EXPECT_DOUBLE_EQ(follow->xScale, 0.95);
    touch(TouchPhase::Moved, {on.x, on.y + 200});
    EXPECT_DOUBLE_EQ(follow->xScale, 1);
    // Cleared after the press and the slide, so the check below is about the release alone.
    clearTrace();
    touch(TouchPhase::Ended, {on.x, on.y + 200});
    EXPECT_TRUE(sounds().empty());
    EXPECT_TRUE(system_->asked.empty());
}

TEST_F(Options, TheCreditsAndTheWayBack) {
    open("none");
    std::vector<std::string> texts;
    // The walk goes from the topmost node down, so putting each text at the front turns the list
    // back into the order in which the texts were built.
    platform::forEachTopmostFirst(
        runtime().scenes().current()->view(), [&](platform::DisplayObject& node) {
            if (node.kind() == platform::NodeKind::Text)
                texts.insert(texts.begin(), static_cast<platform::Text&>(node).text());
            return true;
        });
    EXPECT_EQ(texts, (std::vector<std::string>{"NEWSLETTER", "LIKE", "FOLLOW", "DEVELOPED BY",
                                               "KORVANE", "COPYRIGHT 2014 KORVANE"}));
    clearTrace();
    tap("back");
    // The way back sounds "clack", where the links and the newsletter sound "click".
    EXPECT_EQ(sounds(), std::vector<std::string>{"clack"});
    EXPECT_EQ(scene(), "mainmenu");
}

// ---------------------------------------------------------------------------------------------
// The tutorial.

class Tutorial : public MenuGame {
  protected:
    // Looks the scene up anew on every call, so a test that leaves the tutorial and returns gets
    // the new scene and not a stale reference.
    HelpScene& help() {
        auto* scene = dynamic_cast<HelpScene*>(runtime().scenes().current());
        EXPECT_NE(scene, nullptr);
        return *scene;
    }
    // The texts on show, top to bottom as built.
    std::vector<std::string> shownTexts() {
        std::vector<std::string> texts;
        platform::forEachTopmostFirst(
            runtime().scenes().current()->view(), [&](platform::DisplayObject& node) {
                // Hidden nodes stay in the tree, as the mock-up does on the last page, so being in
                // the view is not enough to count as shown.
                if (node.kind() == platform::NodeKind::Text && node.effectivelyVisible())
                    texts.insert(texts.begin(), static_cast<platform::Text&>(node).text());
                return true;
            });
        return texts;
    }
    // The clue drawn green on the page on show, if any.
    std::string highlighted() {
        std::string clue;
        // With no green text the result stays empty, which is what pages 1, 2 and 7 expect.
        platform::forEachTopmostFirst(
            runtime().scenes().current()->view(), [&](platform::DisplayObject& node) {
                if (node.kind() == platform::NodeKind::Text && node.effectivelyVisible() &&
                    node.tint == HelpScene::kHighlight)
                    clue = static_cast<platform::Text&>(node).text();
                return true;
            });
        return clue;
    }
};

TEST_F(Tutorial, SevenPagesOneClickEachThenBackToTheMenu) {
    struct Page {
        std::string headline;
        std::string highlighted;
        bool mockup;
    };
    // The bars in the headlines are compared as they stand: the text nodes hold them too.
    const std::vector<Page> pages{
        {"SPELL OUT THE ANSWER|BASED ON THE 4 WORD|CLUES!", "", true},
        {"EACH CLUE IS A WORD|ASSOCIATION RELATED|TO THE ANSWER.", "", true},
        {"THEY CAN BE|SYNONYMS.", "SPICY", true},
        {"THEY CAN BE|ANTONYMS.", "COLD", true},
        {"THEY CAN BE|COMPOUND WORDS.", "DOG", true},
        {"THEY JUST HAVE TO|BE RELATED.", "FIRE", true},
        {"USE HINTS IF YOU|GET STUCK!", "", false},
    };
    start();
    toReadyMenu();
    tap("help");
    ASSERT_EQ(scene(), "help");
    const double h = runtime().content().height;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const Page& p = pages[i];
        // Pages count from 1 while `i` counts from 0.
        EXPECT_EQ(help().page(), static_cast<int>(i) + 1);
        // The order matters: the prompt is built first, then the headline, then either the four
        // clues or the four hint names.
        std::vector<std::string> expected{"TOUCH ANYWHERE TO CONTINUE", p.headline};
        if (p.mockup)
            expected.insert(expected.end(), {"SPICY", "COLD", "DOG", "FIRE"});
        else
            expected.insert(expected.end(), {"REORDER", "REMOVE", "REVEAL", "SOLVE"});
        EXPECT_EQ(shownTexts(), expected) << "page " << i + 1;
        EXPECT_EQ(highlighted(), p.highlighted) << "page " << i + 1;
        // Found on every page, the last included, where it is merely hidden.
        auto mockup = image("images/help_mockup.png");
        ASSERT_NE(mockup, nullptr);
        if (p.mockup) {
            EXPECT_TRUE(mockup->effectivelyVisible());
            EXPECT_DOUBLE_EQ(mockup->y, 0.575 * h);
        }
        clearTrace();
        // A different spot for each page, from (40, 100) on the first to (220, 340) on the
        // seventh, to show that a tap counts anywhere. The seventh tap leaves for the menu.
        tap(platform::Point{40.0 + 30 * static_cast<double>(i),
                            100.0 + 40 * static_cast<double>(i)});
        EXPECT_EQ(sounds(), std::vector<std::string>{"click"}) << "page " << i + 1;
    }
    EXPECT_EQ(scene(), "mainmenu");
}

TEST_F(Tutorial, TheHintListStandsInRowsWithItsIcons) {
    start();
    toReadyMenu();
    tap("help");
    // Six taps lead from page 1 to page 7, the hint list; a seventh would close the tutorial.
    for (int i = 0; i < 6; ++i)
        tap(platform::Point{160, 300});
    const double w = runtime().content().width;
    const double h = runtime().content().height;
    const char* icons[] = {"images/game_reorder.png", "images/game_remove.png",
                           "images/game_reveal.png", "images/game_solve.png"};
    for (int row = 0; row < 4; ++row) {
        auto icon = image(icons[row]);
        ASSERT_NE(icon, nullptr) << row;
        EXPECT_TRUE(icon->effectivelyVisible()) << row;
        EXPECT_DOUBLE_EQ(icon->x, 0.26 * w) << row;
        // Rows stand 60 units apart around 0.55 of the height: offsets of -120, -60, 0 and +60 for
        // rows 0 to 3.
        EXPECT_DOUBLE_EQ(icon->y, 0.55 * h - 120 + 60 * row) << row;
    }
    EXPECT_FALSE(image("images/help_mockup.png")->effectivelyVisible());
}

TEST_F(Tutorial, ATouchThatMovesCountsOnceAtItsEndAndStartsAndMovesCountNothing) {
    start();
    toReadyMenu();
    tap("help");
    clearTrace();
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Moved, {200, 300});
    touch(TouchPhase::Moved, {250, 400});
    // The press and two moves have left the page alone and made no sound; only the end of the
    // touch turns the page.
    EXPECT_EQ(help().page(), 1);
    EXPECT_TRUE(sounds().empty());
    touch(TouchPhase::Ended, {250, 400});
    EXPECT_EQ(help().page(), 2);
    EXPECT_EQ(sounds(), std::vector<std::string>{"click"});
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Cancelled, {100, 100});
    EXPECT_EQ(help().page(), 2) << "a cancelled touch did not end";
}

TEST_F(Tutorial, LeavingByTheBackKeyAndComingBackStartsOnPageOne) {
    start("google");
    toReadyMenu();
    tap("help");
    tap(platform::Point{160, 300});
    tap(platform::Point{160, 300});
    // Stops the test here if the two taps did not count, since starting again on page 1 proves
    // nothing unless the tutorial was left further on.
    ASSERT_EQ(help().page(), 3);
    key("back");
    EXPECT_EQ(scene(), "mainmenu");
    tap("help");
    EXPECT_EQ(help().page(), 1);
    // The old tutorial's listener went with it: one touch moves one page.
    tap(platform::Point{160, 300});
    EXPECT_EQ(help().page(), 2);
}

}  // namespace
}  // namespace tessary
