// The puzzle screen in the running game on a recording platform: what touches and keys do, the
// hint flows with their dialogs and coins, the win and what it leaves behind once the screen has
// gone. The shipped content is used: level 1 puzzle 1 is "sun", puzzle 21 "tree".

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "code/app.h"
#include "code/buildsettings.h"
#include "code/gameplay/board.h"
#include "code/gameplay/check.h"
#include "code/gameplay/hints.h"
#include "code/gameplay/screen.h"
#include "platform/dump.h"
#include "tests/fakes.h"
#include "tests/files.h"

namespace tessary::gameplay {
namespace {

using Json = nlohmann::json;
using platform::DisplayObject;
using platform::KeyEvent;
using platform::TouchPhase;

class GameplayScreenTest : public ::testing::Test {
  protected:
    void start(const std::string& target = "none", int level = 1, int puzzle = 1,
               const std::string& kind = "level") {
        platform::DeviceInfo device;
        device.target = testing::targetNamed(target);
        test_ = std::make_unique<testing::TestRuntime>(device);
        options_.target = device.target;
        options_.dataDir = (folder_ / "data").string();
        options_.open = platform::OpenPuzzle{kind, level, puzzle};
        app_ = std::make_unique<Tessary>(test_->runtime, options_);
        ASSERT_TRUE(app_->start().isOk());
        // The selection screen stands in as an empty scene, so that leaving can be seen.
        rt().scenes().add("levels", [] { return std::make_unique<platform::Scene>(); });
        rt().settle();
        ASSERT_EQ(rt().scenes().currentName(), "gameplay");
    }
    void TearDown() override {
        app_.reset();
        test_.reset();
    }
    // A new game on a fresh store.
    void restart(const std::string& target = "none", int level = 1, int puzzle = 1,
                 const std::string& kind = "level") {
        TearDown();
        std::filesystem::remove_all(folder_ / "data");
        start(target, level, puzzle, kind);
    }

    platform::Runtime& rt() { return test_->runtime; }
    Settings& settings() { return app_->settings(); }
    GameplayScene* scene() { return dynamic_cast<GameplayScene*>(rt().scenes().current()); }
    const Board& board() { return *scene()->board(); }

    DisplayObject& named(const std::string& name) {
        DisplayObject* found = platform::findByName(rt(), name);
        if (found == nullptr) throw std::runtime_error("nothing visible named " + name);
        return *found;
    }
    static platform::Point centre(const DisplayObject& o) {
        const platform::Bounds b = o.contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    void tap(const std::string& name) {
        const platform::Point p = centre(named(name));
        test_->tap(p.x, p.y);
    }
    void key(const std::string& name) {
        rt().deliverKey(KeyEvent{name, true});
        rt().deliverKey(KeyEvent{name, false});
    }
    void type(const std::string& word) {
        for (char c : word)
            key(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c)))));
    }
    std::string answer() {
        std::string word;
        for (const std::string& l : board().answerLetters())
            word += l;
        return word;
    }
    // Types letters until every slot holds one (a wrong row, as a rule).
    void fillRow() {
        for (char c = 'z'; c >= 'a' && !board().isFull(); --c)
            while (!board().isFull() && board().freeTileWithLetter(std::string(1, c)) != 0)
                key(std::string(1, static_cast<char>(std::toupper(c))));
    }
    // The tile that a touch should use for each letter of `word`, lowest numbers first.
    void tapWord(const std::string& word) {
        for (char c : word) {
            const int t = board().freeTileWithLetter(std::string(1, c));
            ASSERT_NE(t, 0) << "no free " << c;
            tap("tile:" + std::to_string(t));
        }
    }

    // The sounds played since the last call, by name ("tap1").
    std::vector<std::string> sounds() {
        std::vector<std::string> names;
        auto& played = test_->sounds->played;
        for (std::size_t i = soundsSeen_; i < played.size(); ++i)
            names.push_back(std::filesystem::path(played[i]).stem().string());
        soundsSeen_ = played.size();
        return names;
    }
    // Trace lines of one kind since the start.
    std::vector<Json> traced(const std::string& ev) {
        std::vector<Json> out;
        std::istringstream in(rt().trace().recent());
        for (std::string line; std::getline(in, line);) {
            Json j = Json::parse(line);
            if (j.at("ev") == ev) out.push_back(j);
        }
        return out;
    }
    const platform::Alerts::Dialog* dialog() {
        return rt().alerts().isOpen() ? &rt().alerts().queue().front() : nullptr;
    }
    // Texts drawn on the screen now, in tree order.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        platform::forEachTopmostFirst(rt().sceneLayer(), [&](DisplayObject& node) {
            if (node.kind() == platform::NodeKind::Text && node.effectivelyVisible())
                out.push_back(static_cast<platform::Text&>(node).text());
            return true;
        });
        return out;
    }
    bool showsText(const std::string& text) {
        const auto all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    std::string coinCounter() {
        // The counter is the only text right-aligned at the header's height.
        std::string found;
        platform::forEachTopmostFirst(rt().sceneLayer(), [&](DisplayObject& node) {
            if (node.kind() == platform::NodeKind::Text && node.y == 22) {
                found = static_cast<platform::Text&>(node).text();
                return false;
            }
            return true;
        });
        return found;
    }

    const testing::TempDir folder_{"tessary-gameplay-"};
    platform::Options options_;
    std::unique_ptr<testing::TestRuntime> test_;
    std::unique_ptr<Tessary> app_;
    std::size_t soundsSeen_ = 0;
};

TEST_F(GameplayScreenTest, SetupShowsThePuzzleWithPricesAndASteadyPool) {
    start();
    EXPECT_EQ(board().length(), 3);
    for (const char* clue : {"HOT", "MOON", "BEACH", "FLOWER"})
        EXPECT_TRUE(showsText(clue)) << clue;
    for (const char* price : {"FREE", "100", "300"})
        EXPECT_TRUE(showsText(price)) << price;
    EXPECT_EQ(coinCounter(), "0");
    for (int s = 1; s <= 3; ++s)
        EXPECT_NO_THROW(named("slot:" + std::to_string(s)));
    EXPECT_EQ(platform::findByName(rt(), "slot:4"), nullptr);
    for (const char* id : {"back", "reorder", "remove", "reveal", "solve"})
        EXPECT_NO_THROW(named(id));
    EXPECT_EQ(platform::findByName(rt(), "continue"), nullptr);

    const std::vector<std::string> pool = board().letterPool();
    rt().scenes().gotoScene("levels");
    rt().settle();
    settings().loadLevel(1);
    rt().scenes().gotoScene("gameplay");
    rt().settle();
    EXPECT_EQ(board().letterPool(), pool);
}

// A record with words past the fifth (nothing validates their number) still shows words 2 to 5
// as its clues, whatever order the clock draws for them.
TEST_F(GameplayScreenTest, WordsPastTheFifthAreNeverClues) {
    start();
    settings().levels[0][0].push_back("extra");
    for (int visit = 0; visit < 6; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        rt().scenes().reloadScene();
        rt().settle();
        for (const char* clue : {"HOT", "MOON", "BEACH", "FLOWER"})
            EXPECT_TRUE(showsText(clue)) << clue;
        EXPECT_FALSE(showsText("EXTRA"));
        test_->wait(1000);
    }
}

TEST_F(GameplayScreenTest, TilesJumpBetweenPoolAndSlotsWithTheirSounds) {
    start();
    const int s = board().freeTileWithLetter("s");
    DisplayObject& tile = named("tile:" + std::to_string(s));
    const platform::Point home{tile.x, tile.y};
    const platform::Point slot = centre(named("slot:1"));

    tap("tile:" + std::to_string(s));
    EXPECT_EQ(sounds(), std::vector<std::string>{"tap1"});
    EXPECT_EQ(board().slotTile(1), s);
    EXPECT_DOUBLE_EQ(tile.x, slot.x);
    EXPECT_DOUBLE_EQ(tile.y, slot.y + 1);
    test_->wait(100);
    EXPECT_NEAR(tile.xScale, 0.77, 1e-9) << "rests at the placed scale after its jiggle";

    // Pressed, a placed tile is larger than at rest; a touch that ends outside does nothing.
    const platform::Point at = centre(tile);
    rt().touch(TouchPhase::Began, at);
    EXPECT_DOUBLE_EQ(tile.xScale, 0.9);
    rt().touch(TouchPhase::Moved, {at.x, at.y + 200});
    EXPECT_NEAR(tile.xScale, 0.77, 1e-9);
    rt().touch(TouchPhase::Ended, {at.x, at.y + 200});
    EXPECT_EQ(board().slotTile(1), s);
    EXPECT_TRUE(sounds().empty());

    tap("tile:" + std::to_string(s));
    EXPECT_EQ(sounds(), std::vector<std::string>{"tap0"});
    EXPECT_EQ(board().slotTile(1), 0);
    EXPECT_DOUBLE_EQ(tile.x, home.x);
    EXPECT_DOUBLE_EQ(tile.y, home.y);
    test_->wait(100);
    EXPECT_NEAR(tile.xScale, 1, 1e-9);

    // A full row, then a tap on a pool tile: only the tap sound for the count.
    fillRow();
    ASSERT_TRUE(board().isFull());
    sounds();
    int loose = 0;
    for (int t = 1; t <= kPoolSize && loose == 0; ++t)
        if (!board().tile(t).isPlaced) loose = t;
    tap("tile:" + std::to_string(loose));
    EXPECT_EQ(sounds(), std::vector<std::string>{"tap4"});
    EXPECT_FALSE(board().tile(loose).isPlaced);
}

TEST_F(GameplayScreenTest, AWrongRowCostsAPointAndShowsTheBarUntilATakeBack) {
    start("none", 1, 21);  // "tree"
    const auto wrongLayerAlpha = [&] {
        // The wrong bar is the only 438-wide image; its layer is its parent.
        double alpha = -1;
        platform::forEachTopmostFirst(rt().sceneLayer(), [&](DisplayObject& node) {
            if (node.kind() == platform::NodeKind::Image &&
                static_cast<platform::Image&>(node).width == 438) {
                alpha = node.parent()->alpha;
                return false;
            }
            return true;
        });
        return alpha;
    };
    EXPECT_EQ(wrongLayerAlpha(), 0);
    // More than a hundred wrong rows take the score below 0, and that score is saved.
    for (int round = 1; round <= 101; ++round) {
        type(round == 1 ? "tred" : "d");
        ASSERT_EQ(sounds().back(), "wrong") << round;
        ASSERT_EQ(scene()->puzzleScore(), 100 - round);
        test_->wait(200);
        ASSERT_EQ(wrongLayerAlpha(), 1) << "the bar stays after its blink";
        key("Backspace");
        ASSERT_EQ(wrongLayerAlpha(), 0);
    }
    // Taking back hides the bar even when the row was not wrong.
    key("Backspace");
    EXPECT_EQ(wrongLayerAlpha(), 0);
    type("ee");
    EXPECT_TRUE(scene()->isWon());
    EXPECT_EQ(settings().getLevelInfo(1), (std::pair<int, int>{21, -1}));
}

TEST_F(GameplayScreenTest, TheWinPaysLaterAndTheCatcherLeadsOn) {
    start();
    tapWord("sun");
    ASSERT_TRUE(scene()->isWon());
    EXPECT_EQ(sounds(), (std::vector<std::string>{"tap1", "tap2", "tap3"}));
    // Saved at once, before the fade is over.
    EXPECT_EQ(settings().getLevelInfo(1), (std::pair<int, int>{1, 100}));
    EXPECT_EQ(settings().getNumWins(), 1);
    EXPECT_TRUE(settings().getShowedContinue().isSet());
    EXPECT_TRUE(showsText("TOUCH ANYWHERE TO CONTINUE"));
    EXPECT_TRUE(showsText("SCORE: 100"));
    EXPECT_TRUE(showsText("+10   "));
    const auto analytics = traced("analytics");
    ASSERT_EQ(analytics.size(), 1u);
    EXPECT_EQ(analytics[0]["name"], "puzzleCompleted");

    // Keys and taps on tiles do nothing now; only the catcher listens.
    key("S");
    key("Backspace");
    EXPECT_TRUE(sounds().empty());
    test_->wait(100);
    EXPECT_EQ(sounds(), std::vector<std::string>{"right"});
    test_->wait(660);
    EXPECT_EQ(sounds(), std::vector<std::string>{"coins"});
    EXPECT_EQ(settings().coins(), 10);
    EXPECT_EQ(coinCounter(), "10");

    tap("continue");
    EXPECT_EQ(sounds(), std::vector<std::string>{"clack"});
    EXPECT_EQ(settings().puzzleNumber, 2);
    EXPECT_FALSE(scene()->isWon());
    EXPECT_EQ(board().answerLetters(), (std::vector<std::string>{"c", "a", "t"}));
    // The continue hint shows on the first win only.
    type("cat");
    EXPECT_FALSE(showsText("TOUCH ANYWHERE TO CONTINUE"));
    key("Return");
    EXPECT_EQ(settings().puzzleNumber, 3);
}

// 25 stars fly out once the fade is over and are gone after four seconds; then nothing on the
// screen asks for frames any more. Left during the fade, the screen plays no chime and starts no
// burst.
TEST_F(GameplayScreenTest, TheStarBurstFliesOnceAndEnds) {
    start();
    type("sun");
    // Held, so that a star's memory cannot pass to a later one and hide it.
    std::set<std::shared_ptr<DisplayObject>> stars;
    std::size_t most = 0;
    const auto countStars = [&] {
        std::size_t now = 0;
        platform::forEachTopmostFirst(rt().sceneLayer(), [&](DisplayObject& node) {
            if (node.kind() == platform::NodeKind::Image &&
                static_cast<platform::Image&>(node).file == "images/game_star.png") {
                stars.insert(node.shared_from_this());
                ++now;
            }
            return true;
        });
        most = std::max(most, now);
        return now;
    };
    test_->wait(90);
    EXPECT_EQ(countStars(), 0u);
    for (int frame = 0; frame < 60 * 4; ++frame) {
        test_->wait(1000.0 / 60.0);
        countStars();
    }
    EXPECT_EQ(stars.size(), 25u);
    EXPECT_LE(most, 25u);
    test_->wait(300);
    EXPECT_EQ(countStars(), 0u);
    EXPECT_FALSE(rt().motion().animating());

    // Away during the fade.
    key("Return");
    type("cat");
    sounds();
    rt().scenes().gotoScene("levels");
    rt().settle();
    test_->wait(500);
    EXPECT_EQ(sounds(), std::vector<std::string>{});
    test_->wait(300);
    EXPECT_EQ(sounds(), std::vector<std::string>{"coins"});
}

// The prize is credited with the win; the award's sound fires on the application's clock. A
// player who continues (or leaves and comes back) inside the 750 ms has the prize, once, on
// whichever counter is shown; a screen that is gone is never touched. The sanitizer build runs
// this too.
TEST_F(GameplayScreenTest, LeavingInsideTheAwardWaitCreditsOnceOnTheNewCounter) {
    start();
    type("sun");
    test_->wait(50);
    key("Return");  // puzzle 2, at once
    type("cat");    // a second win, inside the first's wait
    test_->wait(20);
    rt().scenes().gotoScene("levels");  // and away, and back
    rt().settle();
    settings().loadLevel(1);
    rt().scenes().gotoScene("gameplay");
    rt().settle();
    EXPECT_EQ(settings().puzzleNumber, 3);
    EXPECT_EQ(settings().coins(), 20);
    EXPECT_EQ(coinCounter(), "20");
    test_->wait(800);
    EXPECT_EQ(settings().coins(), 20);
    EXPECT_EQ(coinCounter(), "20");
    const auto played = sounds();
    EXPECT_EQ(std::count(played.begin(), played.end(), "coins"), 2);
    // No puzzle screen at all when the third award's sound comes: the prize counts all the same.
    type("dog");
    rt().scenes().gotoScene("levels");
    rt().settle();
    EXPECT_EQ(settings().coins(), 30);
    test_->wait(800);
    EXPECT_EQ(settings().coins(), 30);
}

TEST_F(GameplayScreenTest, PaidHintsNeedTheCoinsAndAskFirst) {
    start("none", 1, 21);  // "tree"
    // Without coins a paid hint only clicks.
    for (const char* hint : {"remove", "reveal", "solve"}) {
        tap(hint);
        EXPECT_EQ(sounds(), std::vector<std::string>{"click"}) << hint;
        EXPECT_EQ(dialog(), nullptr) << hint;
    }
    settings().addCoins(100);
    // 100 coins: Solve is still out of reach, Remove and Reveal are offered.
    tap("solve");
    EXPECT_EQ(dialog(), nullptr);
    tap("remove");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->title, "");
    EXPECT_EQ(dialog()->message, "Remove a letter? (100 coins)");
    EXPECT_EQ(dialog()->buttons, (std::vector<std::string>{"OK", "Cancel"}));
    // Pressed again while its dialog waits: no second dialog.
    tap("remove");
    EXPECT_EQ(rt().alerts().queue().size(), 1u);
    rt().alerts().press(2);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"click", "click", "clack"}));
    EXPECT_EQ(settings().coins(), 100);

    tap("remove");
    rt().alerts().press(1);
    int removed = 0;
    for (int t = 1; t <= kPoolSize; ++t)
        if (board().tile(t).isRemoved) removed = t;
    ASSERT_NE(removed, 0);
    EXPECT_EQ(settings().coins(), 0);
    EXPECT_EQ(coinCounter(), "0");
    EXPECT_EQ(scene()->puzzleHints(), 1);
    EXPECT_EQ(settings().getHintsUsed(), 1);
    DisplayObject& gone = named("tile:" + std::to_string(removed));
    EXPECT_DOUBLE_EQ(gone.alpha, 0.25);
    // A removed tile does not even shrink under a finger.
    rt().touch(TouchPhase::Began, centre(gone));
    EXPECT_DOUBLE_EQ(gone.xScale, 1);
    rt().touch(TouchPhase::Ended, centre(gone));
    EXPECT_FALSE(board().tile(removed).isPlaced);

    // Reveal on a full row explains itself and charges nothing.
    settings().addCoins(200);
    fillRow();
    ASSERT_TRUE(board().isFull());
    tap("reveal");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->message, "Please clear one or more letters to use Reveal.");
    EXPECT_EQ(dialog()->buttons, std::vector<std::string>{"OK"});
    rt().alerts().press(1);
    EXPECT_EQ(settings().coins(), 200);

    // Reveal into an emptied row: the letter is locked, grey, and Backspace passes it by.
    for (int i = 0; i < 4; ++i)
        key("Backspace");
    sounds();
    tap("reveal");
    EXPECT_EQ(dialog()->message, "Reveal a letter? (100 coins)");
    rt().alerts().press(1);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"click", "click"}));
    EXPECT_EQ(settings().coins(), 100);
    EXPECT_EQ(board().filledSlotCount(), 1);
    int locked = 0;
    for (int t = 1; t <= kPoolSize; ++t)
        if (board().tile(t).isLocked) locked = t;
    ASSERT_NE(locked, 0);
    auto& lockedImage = static_cast<platform::Group&>(named("tile:" + std::to_string(locked)));
    EXPECT_EQ(lockedImage.children().front()->tint, (platform::Color{165, 165, 165, 255}));
    key("Backspace");
    EXPECT_TRUE(board().tile(locked).isPlaced);
    sounds();
    tap("tile:" + std::to_string(locked));
    EXPECT_TRUE(sounds().empty());
    EXPECT_TRUE(board().tile(locked).isPlaced);

    // The analytics of the hints that took effect, in order.
    std::vector<std::string> names;
    for (const Json& j : traced("analytics"))
        names.push_back(j["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"remove", "reveal"}));
}

TEST_F(GameplayScreenTest, RemoveWithNothingLeftToRemoveChargesNothing) {
    start("none", 38, 40);  // "grandmother": one filler
    settings().addCoins(300);
    tap("remove");
    rt().alerts().press(1);
    EXPECT_EQ(settings().coins(), 200);
    tap("remove");
    EXPECT_EQ(dialog()->message, "Remove a letter? (100 coins)");
    rt().alerts().press(1);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->message, "Sorry, there are no more letters to remove.");
    EXPECT_EQ(dialog()->buttons, std::vector<std::string>{"OK"});
    rt().alerts().press(1);
    EXPECT_EQ(settings().coins(), 200);
    EXPECT_EQ(settings().getHintsUsed(), 1);
}

// Letters put in place by Reveal: they count for the back arrow, a Reveal into the last empty
// slot judges the row, and a row filled by Reveals alone wins.
TEST_F(GameplayScreenTest, RevealedLettersCountAndJudgeTheRow) {
    start("none", 1, 21);  // "tree", three e tiles in the pool
    settings().addCoins(400);
    tap("reveal");
    rt().alerts().press(1);
    ASSERT_EQ(board().filledSlotCount(), 1);
    tap("back");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->message,
              "Are you sure you want to go back? You will lose all progress for this puzzle.");
    rt().alerts().press(2);

    // e, r, e in the free slots, the last one empty: Reveal fills it, and the row is wrong.
    restart("none", 1, 21);
    settings().addCoins(400);
    type("ere");
    sounds();
    tap("reveal");
    rt().alerts().press(1);
    EXPECT_TRUE(board().isFull());
    EXPECT_EQ(sounds(), (std::vector<std::string>{"click", "click", "wrong"}));
    EXPECT_EQ(scene()->puzzleScore(), 99);

    // Four Reveals on an empty row: the win.
    restart("none", 1, 21);
    settings().addCoins(400);
    for (int i = 0; i < 4; ++i) {
        tap("reveal");
        rt().alerts().press(1);
    }
    EXPECT_TRUE(scene()->isWon());
    EXPECT_EQ(settings().coins(), 10);  // the prize comes with the win
    EXPECT_EQ(traced("analytics").back()["params"]["hintsUsed"], 4);
    test_->wait(760);
    EXPECT_EQ(settings().coins(), 10);
}

// With no unneeded letter left in the pool, Remove takes a wrong letter out of its slot, and the
// wrong-answer bar goes.
TEST_F(GameplayScreenTest, RemoveTakesAWrongLetterOutOfTheRow) {
    start("none", 38, 40);  // "grandmother": eleven letters and one filler
    settings().addCoins(100);
    const std::vector<bool> needed = neededTiles(board());
    int filler = 0;
    for (int t = 1; t <= kPoolSize; ++t)
        if (!needed[t]) filler = t;
    ASSERT_NE(filler, 0);
    // The filler first, then needed tiles until the row is full: one needed tile stays out.
    tap("tile:" + std::to_string(filler));
    for (int t = 1; t <= kPoolSize && !board().isFull(); ++t)
        if (t != filler) tap("tile:" + std::to_string(t));
    ASSERT_TRUE(board().isFull());
    ASSERT_EQ(sounds().back(), "wrong");
    test_->wait(200);
    const platform::Group* wrongLayer = nullptr;
    platform::forEachTopmostFirst(rt().sceneLayer(), [&](DisplayObject& node) {
        if (node.kind() == platform::NodeKind::Image &&
            static_cast<platform::Image&>(node).width == 438)
            wrongLayer = node.parent();
        return wrongLayer == nullptr;
    });
    ASSERT_NE(wrongLayer, nullptr);
    EXPECT_EQ(wrongLayer->alpha, 1);
    tap("remove");
    rt().alerts().press(1);
    EXPECT_TRUE(board().tile(filler).isRemoved);
    EXPECT_EQ(board().slotTile(1), 0);
    EXPECT_EQ(wrongLayer->alpha, 0);
    EXPECT_EQ(settings().coins(), 0);
    // The tile left out completes the row.
    for (int t = 1; t <= kPoolSize; ++t)
        if (!board().tile(t).isPlaced && !board().tile(t).isRemoved)
            tap("tile:" + std::to_string(t));
    EXPECT_TRUE(board().isFull());
}

TEST_F(GameplayScreenTest, ReorderAndSolveCountAsHints) {
    start();
    settings().addCoins(300);
    std::vector<platform::Point> before;
    for (int t = 1; t <= kPoolSize; ++t)
        before.push_back(
            {named("tile:" + std::to_string(t)).x, named("tile:" + std::to_string(t)).y});
    tap("reorder");
    EXPECT_EQ(sounds(), std::vector<std::string>{"click"});
    EXPECT_EQ(settings().getHintsUsed(), 1);
    EXPECT_EQ(settings().coins(), 300);
    std::vector<platform::Point> after;
    for (int t = 1; t <= kPoolSize; ++t)
        after.push_back(
            {named("tile:" + std::to_string(t)).x, named("tile:" + std::to_string(t)).y});
    const auto asPair = [](platform::Point p) { return std::make_pair(p.x, p.y); };
    std::vector<std::pair<double, double>> a, b;
    for (auto p : before)
        a.push_back(asPair(p));
    for (auto p : after)
        b.push_back(asPair(p));
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "the same twelve places";

    type("x");
    tap("solve");
    EXPECT_EQ(dialog()->message, "Solve the puzzle? (300 coins)");
    rt().alerts().press(1);
    EXPECT_TRUE(scene()->isWon());
    EXPECT_EQ(settings().coins(), 10);  // 300 paid, the prize of 10 credited with the win
    EXPECT_EQ(settings().getHintsUsed(), 2);
    const auto completed = traced("analytics").back();
    EXPECT_EQ(completed["name"], "puzzleCompleted");
    EXPECT_EQ(completed["params"]["hintsUsed"], 2);
}

TEST_F(GameplayScreenTest, TheBackArrowAsksOnceATileIsPlaced) {
    start();
    type("s");
    tap("back");
    EXPECT_EQ(sounds(), (std::vector<std::string>{"tap1", "clack"}));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->message,
              "Are you sure you want to go back? You will lose all progress for this puzzle.");
    EXPECT_EQ(dialog()->buttons, (std::vector<std::string>{"Yes, Go back", "Cancel"}));
    rt().alerts().press(2);
    EXPECT_EQ(sounds(), std::vector<std::string>{"clack"});
    EXPECT_EQ(rt().scenes().currentName(), "gameplay");
    EXPECT_EQ(board().filledSlotCount(), 1);
    tap("back");
    rt().alerts().press(1);
    rt().settle();
    EXPECT_EQ(rt().scenes().currentName(), "levels");

    // On an empty row it leaves at once.
    settings().loadLevel(1);
    rt().scenes().gotoScene("gameplay");
    rt().settle();
    tap("back");
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(rt().scenes().currentName(), "levels");
}

// Dialog answers hold the screen weakly: answered after the screen has gone, they do nothing.
TEST_F(GameplayScreenTest, ADialogAnsweredAfterLeavingDoesNothing) {
    start("none", 1, 21);
    settings().addCoins(500);
    for (const char* hint : {"remove", "reveal", "solve", "back"}) {
        SCOPED_TRACE(hint);
        if (std::string(hint) == "back") type("t");
        tap(hint);
        ASSERT_NE(dialog(), nullptr);
        rt().scenes().gotoScene("levels");
        rt().settle();
        sounds();
        rt().alerts().press(1);
        rt().settle();
        EXPECT_EQ(settings().coins(), 500);
        EXPECT_TRUE(sounds().empty());
        EXPECT_EQ(settings().getHintsUsed(), 0);
        settings().loadLevel(1);
        settings().puzzleNumber = 21;
        rt().scenes().gotoScene("gameplay");
        rt().settle();
    }
}

TEST_F(GameplayScreenTest, TheLastPuzzleLeadsBackToTheSelection) {
    struct Case {
        const char* kind;
        int pack;
        int last;
        const char* perPuzzle;
        const char* completed;
    };
    const Case cases[] = {{"level", 1, 40, "puzzleCompleted", "levelCompleted01"},
                          {"theme", 6, 50, "themeCompleted", "themeCompleted06"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        restart("none", c.pack, c.last, c.kind);
        type(answer());
        ASSERT_TRUE(scene()->isWon());
        key("Space");
        rt().settle();
        EXPECT_EQ(rt().scenes().currentName(), "levels");
        EXPECT_EQ(settings().puzzleNumber, c.last);
        const auto analytics = traced("analytics");
        ASSERT_EQ(analytics.size(), 2u);
        EXPECT_EQ(analytics[0]["name"], c.perPuzzle);
        EXPECT_EQ(analytics[1]["name"], c.completed);
        EXPECT_TRUE(analytics[1]["params"].contains("totalTimeMinutes"));
    }
    // One before the last leads on to the last.
    restart("none", 6, 49, "theme");
    type(answer());
    key("Return");
    EXPECT_EQ(rt().scenes().currentName(), "gameplay");
    EXPECT_EQ(settings().puzzleNumber, 50);
}

TEST_F(GameplayScreenTest, ACompletedLevelPaysNothingButKeepsTheScore) {
    start("none", 2, 1);
    for (int p = 1; p <= 40; ++p)
        settings().savePuzzle(2, p, 100);
    settings().resetLevel(2);
    settings().loadLevel(2);
    rt().scenes().reloadScene();
    rt().settle();
    type(answer());
    ASSERT_TRUE(scene()->isWon());
    EXPECT_FALSE(showsText("+10   "));
    test_->wait(1000);
    EXPECT_EQ(settings().coins(), 0);
    EXPECT_EQ(settings().getLevelInfo(2), (std::pair<int, int>{1, 100}));
}

// The banner rule, straight on the progress model: t is puzzlesCompleted after the save.
TEST_F(GameplayScreenTest, TheUnlockBannerNamesTheLevelTheCountOpens) {
    struct Case {
        const char* name;
        int completedLevels;  // levels 1..n completed first
        int solvedInNext;     // then puzzles 1..m of level n+1
        bool boughtNext;      // the level the win would announce was opened with coins
        PuzzleRef win;
        std::optional<int> banner;
    };
    const Case cases[] = {
        {"30 solved opens level 2", 0, 29, false, {Mode::Level, 1, 30}, 2},
        {"31 solved shows nothing", 0, 30, false, {Mode::Level, 1, 31}, std::nullopt},
        {"a level opened with coins gets no banner",
         0,
         29,
         true,
         {Mode::Level, 1, 30},
         std::nullopt},
        {"a replay that leaves 60 shows it again", 1, 20, false, {Mode::Level, 1, 5}, 3},
        {"40 x 30 solved: there is no level 41",
         29,
         39,
         false,
         {Mode::Level, 30, 40},
         std::nullopt},
        {"themes have no banner", 0, 30, false, {Mode::Theme, 1, 7}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        KvData& data = app_->data();
        for (int l = 1; l <= c.completedLevels; ++l)
            data.set(levelKey(l, "IsCompleted"), true);
        data.set(levelKey(c.completedLevels + 1, "PuzzlesCompleted"), c.solvedInNext);
        if (c.boughtNext) data.set(levelKey(2, "IsUnlocked"), true);
        ASSERT_TRUE(data.save().isOk());
        settings().updatePuzzlesCompleted();
        WinFacts facts;
        facts.score = 100;
        facts.earlierCompleted = wasCompleted(settings(), c.win);
        const WinRecord record = recordWin(settings(), app_->analytics(), c.win, facts);
        EXPECT_EQ(record.unlockedLevel, c.banner);
    }
}

TEST_F(GameplayScreenTest, TheBannerSlidesInAndOut) {
    start("none", 1, 30);
    for (int p = 1; p <= 29; ++p)
        settings().savePuzzle(1, p, 100);
    type(answer());
    DisplayObject* text = nullptr;
    platform::forEachTopmostFirst(rt().sceneLayer(), [&](DisplayObject& node) {
        if (node.kind() == platform::NodeKind::Text &&
            static_cast<platform::Text&>(node).text() == "LEVEL 2 UNLOCKED!")
            text = &node;
        return text == nullptr;
    });
    ASSERT_NE(text, nullptr);
    const platform::Group& banner = *text->parent();
    const double h = rt().content().height;
    EXPECT_DOUBLE_EQ(banner.y, -h / 2 - 25);
    test_->wait(400);
    EXPECT_DOUBLE_EQ(banner.y, -h / 2 + 25);
    test_->wait(1500 + 700);
    EXPECT_DOUBLE_EQ(banner.y, -h / 2 - 25);
}

TEST(PromptSchedule, RateUntilAcceptedThenTheNewsletter) {
    struct Case {
        bool didReview;
        bool submitted;
        std::vector<int> wins;  // the win counts that call for the prompt
        Prompt prompt;
    };
    const Case cases[] = {
        {false, false, {10, 20, 40, 60}, Prompt::Rate},
        {false, true, {10, 20, 40, 60}, Prompt::Rate},
        {true, false, {15, 30, 50, 70}, Prompt::Newsletter},
        {true, true, {}, Prompt::Newsletter},
    };
    for (const Case& c : cases)
        for (int w = 1; w <= 100; ++w) {
            const bool due = std::find(c.wins.begin(), c.wins.end(), w) != c.wins.end();
            EXPECT_EQ(promptDue(w, c.didReview, c.submitted), due ? c.prompt : Prompt::None)
                << "win " << w << " review " << c.didReview << " submitted " << c.submitted;
        }
}

TEST_F(GameplayScreenTest, PromptsComeASecondAfterTheWinWhereverThePlayerIs) {
    start("apple");
    for (int i = 0; i < 9; ++i)
        settings().incNumWins();
    type("sun");
    test_->wait(900);
    key("Return");  // on to puzzle 2 before the prompt
    test_->wait(80);
    EXPECT_EQ(dialog(), nullptr);
    test_->wait(40);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->title, "Enjoying Tessary?");
    EXPECT_EQ(dialog()->message,
              "Please help us and spread the love by submitting a 5 star rating! Thanks!");
    EXPECT_EQ(dialog()->buttons, (std::vector<std::string>{"No Thanks", "Rate It Now"}));
    sounds();
    rt().alerts().press(2);
    EXPECT_EQ(sounds(), std::vector<std::string>{"click"});
    EXPECT_TRUE(settings().getDidReview());
    const Json review = traced("analytics").back();
    EXPECT_EQ(review["name"], "reviewClicked");
    EXPECT_EQ(review["params"]["numWins"], 10);
    // The store's popup, for this app by its store id; nothing is opened in a browser.
    const std::vector<Json> popups = traced("rate-popup");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]["iosAppId"], std::string(buildsettings::kStoreAppIdApple));
    EXPECT_TRUE(test_->system->opened.empty());

    // Win 15 after the review: the newsletter, shown over another screen; "No Thanks" keeps
    // nothing, and win 30 asks again; "Sign Up Now" sets the flag and opens the form.
    for (int i = 0; i < 4; ++i)
        settings().incNumWins();
    type("cat");
    rt().scenes().gotoScene("levels");
    rt().settle();
    test_->wait(1010);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->title, "Get Korvane News!");
    EXPECT_EQ(dialog()->message,
              "Sign up for our newsletter and get info on our new games and promotions!");
    EXPECT_EQ(dialog()->buttons, (std::vector<std::string>{"No Thanks", "Sign Up Now"}));
    sounds();
    rt().alerts().press(1);
    EXPECT_EQ(sounds(), std::vector<std::string>{"clack"});
    EXPECT_FALSE(settings().didSubmitNewsletter());
    for (int i = 0; i < 14; ++i)
        settings().incNumWins();
    settings().loadLevel(1);
    rt().scenes().gotoScene("gameplay");
    rt().settle();
    type(answer());
    test_->wait(1010);
    ASSERT_NE(dialog(), nullptr);
    rt().alerts().press(2);
    EXPECT_TRUE(settings().didSubmitNewsletter());
    ASSERT_EQ(test_->system->opened.size(), 1u);
    EXPECT_EQ(test_->system->opened[0],
              std::string(buildsettings::signUpForm(platform::Target::Apple)));
}

TEST_F(GameplayScreenTest, KeysActLikeTouchesOnTheRightTiles) {
    start();
    // A letter takes the lowest free tile bearing it.
    const int lowestS = board().freeTileWithLetter("s");
    key("S");
    EXPECT_EQ(board().slotTile(1), lowestS);
    // A letter no free tile bears does nothing.
    const std::string pool = [&] {
        std::string p;
        for (const auto& l : board().letterPool())
            p += l;
        return p;
    }();
    for (char c = 'a'; c <= 'z'; ++c)
        if (pool.find(c) == std::string::npos) {
            sounds();
            key(std::string(1, static_cast<char>(std::toupper(c))));
            EXPECT_TRUE(sounds().empty()) << c;
            break;
        }
    key("Backspace");
    EXPECT_EQ(board().filledSlotCount(), 0);
    EXPECT_EQ(sounds().back(), "tap0");
    key("Backspace");  // nothing to take back
    EXPECT_TRUE(sounds().empty());
    // Return does nothing before the win.
    key("Return");
    EXPECT_EQ(settings().puzzleNumber, 1);
}

}  // namespace
}  // namespace tessary::gameplay
