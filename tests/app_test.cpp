/*
 * Drives the game through platform events (start, suspend, resume, keys) on a recording runtime
 * and reads the effects back from the fake system, the alert queue, the settings and the trace
 * text. The reminder wording is also tested on its own, as a plain function. A fixture test has to
 * call start() first, since neither the runtime nor the game exists before it. Tests that try
 * several targets call TearDown() between them, so that each target gets a new runtime and a new
 * game.
 */
#include "code/app.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/content_fixture.h"
#include "tests/fakes.h"
#include "tests/files.h"

namespace tessary {
namespace {

using platform::AppEvent;
using platform::KeyEvent;

TEST(ReminderText, CountsTowardsTheNextLevel) {
    const std::string remind = "Don't forget to exercise your brain every day!";
    const auto complete = [](int n) {
        return "Complete " + std::to_string(n) + " more puzzles to unlock the next level!";
    };
    struct Case {
        int solved;
        std::string expected;
    };
    // The count runs to the next multiple of 30: 29 solved leaves 1, and 30 solved starts over at
    // 30. With 40 as the last argument it ends at 40 * 30 = 1200, where the plain reminder takes
    // over.
    const Case cases[] = {{0, complete(30)},   {29, complete(1)},  {30, complete(30)},
                          {59, complete(1)},   {60, complete(30)}, {1170, complete(30)},
                          {1199, complete(1)}, {1200, remind},     {1201, remind}};
    for (const Case& c : cases)
        EXPECT_EQ(reminderText(c.solved, false, false, 40), c.expected) << c.solved;
}

// At 45 solved the count would be 60 - 45 = 15; either flag on its own is enough to replace it.
TEST(ReminderText, AnOpenedNextLevelNeedsNoCount) {
    EXPECT_EQ(reminderText(45, true, false, 40), "Don't forget to exercise your brain every day!");
    EXPECT_EQ(reminderText(45, false, true, 40), "Don't forget to exercise your brain every day!");
}

// The game started on a recording platform, with fixture content and a fresh data folder.
class AppTest : public ::testing::Test {
  protected:
    // The runtime is built before the game, which is constructed on it. The function returns void
    // because ASSERT_TRUE leaves by a plain return.
    void start(const std::string& target) {
        platform::DeviceInfo device;
        device.target = testing::targetNamed(target);
        test_ = std::make_unique<testing::TestRuntime>(device);
        options_.target = device.target;
        options_.dataDir = (folder_ / "data").string();
        options_.contentDir = content_.dir().string();
        app_ = std::make_unique<Tessary>(test_->runtime, options_);
        ASSERT_TRUE(app_->start().isOk());
        test_->runtime.settle();
        test_->runtime.deliverAppEvent(AppEvent::Start);
    }
    // Destroys the game before the runtime it was constructed on. Resetting an empty pointer does
    // nothing, so a test may call this itself before GoogleTest does.
    void TearDown() override {
        app_.reset();
        test_.reset();
    }
    platform::System& system() { return test_->runtime.system(); }

    testing::ContentFixture content_;
    const testing::TempDir folder_{"tessary-app-"};  // the game makes its data folder in it
    platform::Options options_;
    std::unique_ptr<testing::TestRuntime> test_;
    std::unique_ptr<Tessary> app_;
};

TEST_F(AppTest, StartCountsAnOpenAndWithdrawsReminders) {
    start("none");
    EXPECT_EQ(app_->settings().getNumOpens(), 1);
    EXPECT_EQ(test_->system->cancels, 1);
    EXPECT_EQ(test_->runtime.scenes().currentName(), "mainmenu");
}

TEST_F(AppTest, SuspendSchedulesThreeRemindersAndResumeWithdrawsThem) {
    start("none");
    test_->runtime.deliverAppEvent(AppEvent::Suspend);
    const auto& pending = system().pendingNotifications();
    ASSERT_EQ(pending.size(), 3u);
    // Three, seven and fourteen days: 3 * 86400 = 259200, and so on.
    const double delays[] = {259200, 604800, 1209600};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pending[i].delaySeconds, delays[i]);
        EXPECT_EQ(pending[i].text, "Complete 30 more puzzles to unlock the next level!");
        EXPECT_EQ(pending[i].sound, "sounds/right.wav");
    }
    test_->runtime.deliverAppEvent(AppEvent::Resume);
    EXPECT_TRUE(system().pendingNotifications().empty());
    // One open from the start and one from the resume.
    EXPECT_EQ(app_->settings().getNumOpens(), 2);
}

TEST_F(AppTest, ReminderTestsTheLevelTheCountHasOpened) {
    start("none");
    for (int p = 1; p <= 40; ++p)
        app_->settings().savePuzzle(1, p, 100);
    for (int p = 1; p <= 5; ++p)
        app_->settings().savePuzzle(2, p, 100);  // 45 solved: level 2 is open
    test_->runtime.deliverAppEvent(AppEvent::Suspend);
    EXPECT_EQ(system().pendingNotifications().front().text,
              "Complete 15 more puzzles to unlock the next level!");
    // Withdraws the first set of reminders, so that front() below reads one from the second
    // suspend.
    test_->runtime.deliverAppEvent(AppEvent::Resume);
    // With 45 solved the count leads to level 3, at 60. Unlocking level 2 still switches the text,
    // so the flag is read for the level already reached, not for the one being counted towards.
    app_->settings().unlockLevel(2);
    test_->runtime.deliverAppEvent(AppEvent::Suspend);
    EXPECT_EQ(system().pendingNotifications().front().text,
              "Don't forget to exercise your brain every day!");
}

TEST_F(AppTest, BackKeyOnTheAndroidStores) {
    for (const std::string target : {"google", "amazon"}) {
        start(target);
        auto& rt = test_->runtime;
        // The second field is true for a press and false for a release; only the release brings up
        // the question.
        EXPECT_FALSE(rt.deliverKey(KeyEvent{"back", true})) << "the press is not handled";
        EXPECT_TRUE(rt.deliverKey(KeyEvent{"back", false}));
        ASSERT_TRUE(rt.alerts().isOpen());
        EXPECT_EQ(rt.alerts().queue().front().title, "Quit Tessary?");
        EXPECT_EQ(rt.alerts().queue().front().message, "Do you want to quit and exit the game?");
        EXPECT_EQ(rt.alerts().queue().front().buttons,
                  (std::vector<std::string>{"Quit", "Keep Playing"}));
        // Buttons are numbered from 1 in the order given, so 2 is "Keep Playing" and 1 is "Quit".
        rt.alerts().press(2);
        EXPECT_FALSE(test_->system->exitRequested);
        // The question has to be raised again before it can be answered the other way.
        rt.deliverKey(KeyEvent{"back", false});
        rt.alerts().press(1);
        EXPECT_TRUE(test_->system->exitRequested);
        EXPECT_FALSE(rt.deliverKey(KeyEvent{"menu", false})) << "other keys are not handled";
        TearDown();
    }
}

TEST_F(AppTest, BackKeyIsNotHandledElsewhere) {
    for (const std::string target : {"apple", "nook", "windows", "none"}) {
        start(target);
        EXPECT_FALSE(test_->runtime.deliverKey(KeyEvent{"back", false})) << target;
        EXPECT_FALSE(test_->runtime.alerts().isOpen()) << target;
        TearDown();
    }
}

TEST_F(AppTest, AnalyticsStartsOnlyWhereTheTargetHasAKey) {
    for (const std::string target : {"apple", "google", "amazon", "nook", "windows", "none"}) {
        start(target);
        // The event name is searched with its quotes, so a longer name that contains it does not
        // count.
        const bool started =
            test_->runtime.trace().recent().find("\"analytics-init\"") != std::string::npos;
        EXPECT_EQ(started, target == "apple" || target == "google" || target == "amazon") << target;
        TearDown();
    }
}

TEST_F(AppTest, LeaderboardSignsInOnAppleOnly) {
    start("apple");
    EXPECT_NE(test_->runtime.trace().recent().find("\"op\":\"init\",\"provider\":\"gamecenter\""),
              std::string::npos);
    TearDown();
    start("google");
    // Looks for the bare word, which is wider than the search above: a mention in another kind of
    // event would fail it too.
    EXPECT_EQ(test_->runtime.trace().recent().find("gamecenter"), std::string::npos);
}

}  // namespace
}  // namespace tessary
