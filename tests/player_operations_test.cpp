// What the player's operations leave in the store, played through the real screens on a store on
// disk: each operation that changes several keys reaches the disk in one save; a win carries its
// prize in that save; a puzzle opened directly that was solved before neither sets the progress
// back nor pays again; and the unlock banner, the newsletter choice and the theme reset, each at
// the edge where a wrong number would pass unseen.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "code/app.h"
#include "code/buildsettings.h"
#include "code/gameplay/link.h"
#include "code/gameplay/prompts.h"
#include "code/gameplay/screen.h"
#include "code/kvdata.h"
#include "code/settings.h"
#include "platform/dump.h"
#include "platform/sqlite/box_store.h"
#include "tests/fakes.h"
#include "tests/files.h"

namespace tessary {
namespace {

using platform::Value;

class PlayerOperations : public ::testing::Test {
  protected:
    // Starts the game on the data folder, on the puzzle named or at the menu.
    void start(std::optional<platform::OpenPuzzle> open = std::nullopt,
               const std::string& target = "none") {
        app_.reset();
        test_.reset();
        platform::DeviceInfo device;
        device.target = testing::targetNamed(target);
        target_ = target;
        test_ = std::make_unique<testing::TestRuntime>(device);
        options_.target = device.target;
        options_.dataDir = data().string();
        options_.open = std::move(open);
        app_ = std::make_unique<Tessary>(test_->runtime, options_);
        ASSERT_TRUE(app_->start().isOk());
        rt().settle();
    }
    void TearDown() override { stop(); }
    // The game ends: nothing that was not saved by now survives.
    void stop() {
        app_.reset();
        test_.reset();
    }

    std::filesystem::path data() const { return folder_.path() / "data"; }
    platform::Runtime& rt() { return test_->runtime; }
    Settings& settings() { return app_->settings(); }
    const gameplay::Board& board() {
        auto* scene = dynamic_cast<gameplay::GameplayScene*>(rt().scenes().current());
        if (scene == nullptr || scene->board() == nullptr) throw std::runtime_error("no puzzle");
        return *scene->board();
    }
    void key(const std::string& name) {
        rt().deliverKey({name, true});
        rt().deliverKey({name, false});
    }
    // Types the answer of the puzzle on show: the win.
    void solveByHand() {
        for (const std::string& letter : board().answerLetters())
            key(std::string(
                1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])))));
    }
    void tap(const std::string& name) {
        platform::DisplayObject* found = platform::findByName(rt(), name);
        ASSERT_NE(found, nullptr) << "nothing visible named " << name;
        const platform::Bounds b = found->contentBounds();
        test_->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    void answer(int button) {
        ASSERT_TRUE(rt().alerts().press(button));
        rt().settle();
    }
    // The level list, past the first menu's welcome, after its initial scroll.
    void toLevels() {
        test_->wait(2100);
        while (rt().alerts().isOpen())
            rt().alerts().closeWithoutButton();
        rt().scenes().gotoScene("levels");
        rt().settle();
        test_->wait(600);
    }
    // Stores progress as an earlier run would have left it, before the game under test starts.
    void prepare(const std::function<void(KvData&)>& fill) {
        start();
        fill(app_->data());
        ASSERT_TRUE(app_->data().save().isOk());
        stop();
    }

    int saves() {
        int count = 0;
        const std::string& trace = rt().trace().recent();
        for (std::size_t at = trace.find("\"ev\":\"save\""); at != std::string::npos;
             at = trace.find("\"ev\":\"save\"", at + 1))
            ++count;
        return count;
    }
    // A key as the store on disk holds it now, read by a store of its own.
    Value onDisk(const std::string& key) {
        platform::VirtualClock clock(0);
        platform::Trace trace(clock);
        trace.keepInMemory(true);
        trace.setConsole(false);
        platform::RealFileSystem files;
        const auto boxes = platform::makeSqliteBoxStores();
        KvData disk(testing::targetNamed(target_), data(), files, *boxes, trace);
        return disk.get(key);
    }
    int numberOnDisk(const std::string& key) { return static_cast<int>(onDisk(key).number()); }

    const testing::TempDir folder_{"tessary-operations-"};
    platform::Options options_;
    std::string target_ = "none";
    std::unique_ptr<testing::TestRuntime> test_;
    std::unique_ptr<Tessary> app_;
};

platform::OpenPuzzle levelPuzzle(int level, int puzzle) {
    return {"level", level, puzzle};
}

class OneSavePerOperation;

struct OperationCase {
    const char* name;
    std::function<void(KvData&)> before;              // what an earlier run stored
    std::optional<platform::OpenPuzzle> open;         // where the game starts
    std::function<void(OneSavePerOperation&)> act;    // the player's operation
    int saves;                                        // how many saves it makes
    std::vector<std::pair<std::string, Value>> disk;  // values on disk afterwards
};

std::ostream& operator<<(std::ostream& os, const OperationCase& c) {
    return os << c.name;
}

class OneSavePerOperation : public PlayerOperations,
                            public ::testing::WithParamInterface<OperationCase> {
  public:
    void doSolveByHand() { solveByHand(); }
    void doTap(const std::string& name) { tap(name); }
    void doAnswer(int button) { answer(button); }
    void doToLevels() { toLevels(); }
};

void completeLevelOne(KvData& d) {
    d.set("level01PuzzlesCompleted", 40);
    d.set("level01IsCompleted", true);
    d.set("level01Score", 4000);
}

TEST_P(OneSavePerOperation, ReachesTheDiskWholeInOneSave) {
    const OperationCase& c = GetParam();
    prepare([&](KvData& d) {
        d.set("showedContinue", 1);  // the first win's hint is a save of its own
        if (c.before) c.before(d);
    });
    start(c.open);
    const int before = saves();
    c.act(*this);
    EXPECT_EQ(saves() - before, c.saves);
    for (const auto& [key, value] : c.disk)
        EXPECT_EQ(onDisk(key), value) << key;
}

INSTANTIATE_TEST_SUITE_P(
    Operations, OneSavePerOperation,
    ::testing::Values(
        OperationCase{"AWinWithItsPrize",
                      nullptr,
                      levelPuzzle(1, 1),
                      [](OneSavePerOperation& s) { s.doSolveByHand(); },
                      1,
                      {{"coins", 10}, {"level01PuzzlesCompleted", 1}, {"numWins", 1}}},
        OperationCase{"ARemoveWithItsCount",
                      [](KvData& d) { d.set("coins", 100); },
                      levelPuzzle(1, 1),
                      [](OneSavePerOperation& s) {
                          s.doTap("remove");
                          s.doAnswer(1);
                      },
                      1,
                      {{"coins", 0}, {"hintsUsed", 1}}},
        OperationCase{"ARevealWithItsCount",
                      [](KvData& d) { d.set("coins", 150); },
                      levelPuzzle(1, 1),
                      [](OneSavePerOperation& s) {
                          s.doTap("reveal");
                          s.doAnswer(1);
                      },
                      1,
                      {{"coins", 50}, {"hintsUsed", 1}}},
        // Two operations: the hint, then the win it brings about.
        OperationCase{"ASolveAndItsWin",
                      [](KvData& d) { d.set("coins", 300); },
                      levelPuzzle(1, 1),
                      [](OneSavePerOperation& s) {
                          s.doTap("solve");
                          s.doAnswer(1);
                      },
                      2,
                      {{"coins", 10}, {"hintsUsed", 1}, {"level01PuzzlesCompleted", 1}}},
        OperationCase{"AnUnlockWithItsPrice",
                      [](KvData& d) { d.set("coins", 600); },
                      std::nullopt,
                      [](OneSavePerOperation& s) {
                          s.doToLevels();
                          s.doTap("level:2");
                          s.doAnswer(1);
                      },
                      1,
                      {{"coins", 100}, {"level02IsUnlocked", true}}},
        OperationCase{"AReset",
                      completeLevelOne,
                      std::nullopt,
                      [](OneSavePerOperation& s) {
                          s.doToLevels();
                          s.doTap("level:1");
                          s.doAnswer(1);
                      },
                      1,
                      {{"level01PuzzlesCompleted", 0}, {"level01Score", 0}}}),
    [](const ::testing::TestParamInfo<OperationCase>& info) { return info.param.name; });

// The coin award's 750 ms are only the counter's animation: a game that ends at once after the
// win has the prize on disk.
TEST_F(PlayerOperations, AGameThatEndsRightAfterTheWinKeepsThePrize) {
    for (const char* target : {"none", "windows"}) {
        SCOPED_TRACE(target);
        std::filesystem::remove_all(data());
        start(levelPuzzle(1, 1), target);
        solveByHand();
        test_->wait(10);
        stop();
        EXPECT_EQ(numberOnDisk("coins"), 10);
        EXPECT_EQ(numberOnDisk("level01PuzzlesCompleted"), 1);
    }
}

// Opening a puzzle directly is for looking at any puzzle; what its win stores follows the level
// selection, which only ever offers the next unsolved one.
TEST_F(PlayerOperations, APuzzleOpenedAgainAfterItWasSolvedKeepsTheProgressAndPaysNothing) {
    prepare([](KvData& d) {
        d.set("level01PuzzlesCompleted", 3);
        d.set("level01Score", 300);
        d.set("coins", 30);
    });
    start(levelPuzzle(1, 1));
    solveByHand();
    test_->wait(800);
    // No award is shown for a puzzle that pays nothing.
    const std::string tree = platform::dumpState(rt()).dump();
    EXPECT_EQ(tree.find("\"+10   \""), std::string::npos);
    stop();
    EXPECT_EQ(numberOnDisk("level01PuzzlesCompleted"), 3);
    EXPECT_EQ(numberOnDisk("level01Score"), 300);
    EXPECT_EQ(numberOnDisk("coins"), 30);
    EXPECT_EQ(numberOnDisk("numWins"), 1) << "a replay still counts as a win";

    // The next unsolved puzzle, opened the same way, moves on and pays as from the selection.
    start(levelPuzzle(1, 4));
    solveByHand();
    stop();
    EXPECT_EQ(numberOnDisk("level01PuzzlesCompleted"), 4);
    EXPECT_EQ(numberOnDisk("level01Score"), 400);
    EXPECT_EQ(numberOnDisk("coins"), 40);
}

// 39 x 30 solved puzzles announce level 40, the last one there is.
TEST_F(PlayerOperations, TheBannerAnnouncesTheLastLevel) {
    prepare([](KvData& d) {
        for (int l = 1; l <= 29; ++l) {
            d.set(levelKey(l, "PuzzlesCompleted"), 40);
            d.set(levelKey(l, "IsCompleted"), true);
        }
        d.set(levelKey(30, "PuzzlesCompleted"), 9);
    });
    start(levelPuzzle(30, 10));
    solveByHand();
    EXPECT_EQ(settings().puzzlesCompleted, 39 * 30);
    bool shown = false;
    platform::forEachTopmostFirst(rt().stage(), [&](platform::DisplayObject& node) {
        shown = node.kind() == platform::NodeKind::Text &&
                static_cast<platform::Text&>(node).text() == "LEVEL 40 UNLOCKED!";
        return !shown;
    });
    EXPECT_TRUE(shown);
}

// "Sign Up Now" records the choice on every target, whether or not it has a form to open.
TEST_F(PlayerOperations, SignUpNowStoresItsFlagOnEveryTarget) {
    for (const char* target : {"apple", "google", "amazon", "nook", "windows", "none"}) {
        SCOPED_TRACE(target);
        std::filesystem::remove_all(data());
        start(std::nullopt, target);
        gameplay::showPrompt(gameplay::Prompt::Newsletter, app_->gameplayLink());
        ASSERT_TRUE(rt().alerts().isOpen());
        ASSERT_EQ(rt().alerts().queue().front().buttons.back(), "Sign Up Now");
        answer(2);
        EXPECT_TRUE(settings().didSubmitNewsletter());
        EXPECT_TRUE(onDisk("submittedNewsletter").isSet());
        const std::string_view form = buildsettings::signUpForm(testing::targetNamed(target));
        EXPECT_EQ(test_->system->opened, form.empty()
                                             ? std::vector<std::string>{}
                                             : std::vector<std::string>{std::string(form)});
    }
}

// A completed theme asks to be reset only once all of its 50 puzzles are solved again: at 40 (a
// level's count) it opens its next puzzle.
TEST_F(PlayerOperations, ACompletedThemeOffersItsResetAtFifty) {
    struct Case {
        int solved;
        bool offersReset;
    };
    for (const Case c : {Case{40, false}, Case{49, false}, Case{50, true}}) {
        SCOPED_TRACE(c.solved);
        std::filesystem::remove_all(data());
        prepare([&](KvData& d) {
            d.set("theme01IsUnlocked", true);
            d.set("theme01IsCompleted", true);
            d.set("theme01PuzzlesCompleted", c.solved);
        });
        start();
        toLevels();
        tap("theme:1");
        if (c.offersReset) {
            ASSERT_TRUE(rt().alerts().isOpen());
            EXPECT_EQ(rt().alerts().queue().front().title, "Theme Already Completed");
            EXPECT_EQ(rt().scenes().currentName(), "levels");
        } else {
            EXPECT_FALSE(rt().alerts().isOpen());
            EXPECT_EQ(rt().scenes().currentName(), "gameplay");
            EXPECT_EQ(settings().puzzleNumber, c.solved + 1);
        }
    }
}

}  // namespace
}  // namespace tessary
