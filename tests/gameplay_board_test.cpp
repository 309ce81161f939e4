// The board's rules: the letter pools of the shipped puzzles, placing and taking back tiles, and
// the verdict on a row.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "code/content.h"
#include "code/gameplay/board.h"
#include "code/gameplay/check.h"
#include "code/utility.h"
#include "platform/storage.h"

namespace tessary::gameplay {
namespace {

constexpr std::int64_t kNow = 1'700'000'000;

struct ShippedPuzzle {
    std::string name;  // "level 3 puzzle 12"
    int pack;
    int puzzle;
    std::string answer;
};

// Every puzzle a player can meet: 40 levels of 40 and 6 themes of 50, read by the content loader.
const std::vector<ShippedPuzzle>& shippedPuzzles() {
    static const std::vector<ShippedPuzzle> all = [] {
        platform::RealFileSystem files;
        const LoadedContent content =
            loadContent(files, std::filesystem::path(TESSARY_SOURCE_DIR) / "levels");
        std::vector<ShippedPuzzle> list;
        for (int l = 1; l <= static_cast<int>(content.levels.size()); ++l)
            for (int p = 1; p <= kPuzzlesPerLevel; ++p)
                list.push_back({"level " + std::to_string(l) + " puzzle " + std::to_string(p), l, p,
                                content.levels[l - 1].at(p - 1).at(0)});
        for (int t = 1; t <= static_cast<int>(content.themes.size()); ++t)
            for (int p = 1; p <= kPuzzlesPerTheme; ++p)
                list.push_back({"theme " + std::to_string(t) + " puzzle " + std::to_string(p), t, p,
                                content.themes[t - 1].levels.at(p - 1).at(0)});
        return list;
    }();
    return all;
}

std::map<char, int> letterCounts(const std::vector<std::string>& letters) {
    std::map<char, int> counts;
    for (const std::string& l : letters)
        ++counts[l.at(0)];
    return counts;
}

// Where each entry of a pool came from: the same draws as the pool (fillers, then the mix) made
// on markers standing for the places, so that the answer's first two letters can be followed
// even when a filler repeats them.
std::vector<int> originOfEachPlace(std::size_t answerLength, int pack, int puzzle) {
    platform::Random random;
    const int seed = pack * puzzle + pack + puzzle;
    random.seed(static_cast<std::uint64_t>(seed));
    for (std::size_t i = answerLength; i < static_cast<std::size_t>(kPoolSize); ++i)
        getLetter(random);
    std::vector<std::string> markers;
    for (int i = 1; i <= kPoolSize; ++i)
        markers.push_back(std::to_string(i));
    shufflePuzzle(markers, random);
    std::vector<int> origin;
    for (const std::string& m : markers)
        origin.push_back(std::stoi(m));
    return origin;
}

TEST(LetterPool, EveryShippedPuzzleGetsAFairStablePool) {
    ASSERT_EQ(shippedPuzzles().size(), 1900u);
    platform::Random random;
    for (const ShippedPuzzle& p : shippedPuzzles()) {
        SCOPED_TRACE(p.name + " (" + p.answer + ")");
        const auto pool = buildLetterPool(p.answer, p.pack, p.puzzle, random, kNow);
        ASSERT_EQ(pool.size(), 12u);

        // Every answer letter is there as often as the answer uses it; the rest are fillers.
        std::vector<std::string> answer;
        for (char c : p.answer)
            answer.emplace_back(1, c);
        auto have = letterCounts(pool);
        for (const auto& [letter, count] : letterCounts(answer))
            EXPECT_GE(have[letter], count) << "letter " << letter;

        // The pool is the answer's letters and the fillers, moved by the mix: the first and
        // second letters end at least three places apart (6 and 7 count as neighbours).
        const std::vector<int> origin = originOfEachPlace(p.answer.size(), p.pack, p.puzzle);
        int first = 0, second = 0;
        for (int i = 0; i < kPoolSize; ++i) {
            if (origin[i] <= static_cast<int>(p.answer.size())) {
                EXPECT_EQ(pool[i], answer[origin[i] - 1]) << "place " << i + 1;
            }
            if (origin[i] == 1) first = i + 1;
            if (origin[i] == 2) second = i + 1;
        }
        EXPECT_GE(std::abs(first - second), 3) << "first at " << first << ", second at " << second;

        // The same puzzle, whatever the generator did in between, gets the same pool; and the
        // generator is left seeded with the time.
        random.seed(12345);
        random.random(1000);
        EXPECT_EQ(buildLetterPool(p.answer, p.pack, p.puzzle, random, kNow), pool);
        platform::Random timeSeeded(kNow);
        EXPECT_EQ(random.random(1'000'000), timeSeeded.random(1'000'000));
    }
}

TEST(LetterPool, EqualSeedsAndLengthsShareFillersAndPlaces) {
    // 1 x 5 + 1 + 5 = 5 x 1 + 5 + 1 = 2 x 3 + 2 + 3 = 11; a level and a theme of the same
    // numbers share the seed as well.
    platform::Random random;
    const auto a = buildLetterPool("cat", 1, 5, random, kNow);
    const auto b = buildLetterPool("dog", 5, 1, random, kNow);
    const auto c = buildLetterPool("pig", 2, 3, random, kNow);
    const std::vector<int> origin = originOfEachPlace(3, 1, 5);
    for (int i = 0; i < kPoolSize; ++i) {
        if (origin[i] > 3) {
            EXPECT_EQ(a[i], b[i]) << "filler at " << i + 1;
            EXPECT_EQ(a[i], c[i]) << "filler at " << i + 1;
        } else {
            EXPECT_EQ(a[i], std::string(1, "cat"[origin[i] - 1]));
            EXPECT_EQ(b[i], std::string(1, "dog"[origin[i] - 1]));
        }
    }
    // Eleven letters leave room for one filler, three for nine.
    const auto longPool = buildLetterPool("serendipity", 40, 40, random, kNow);
    std::vector<std::string> sorted = longPool;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> answer{"s", "e", "r", "e", "n", "d", "i", "p", "i", "t", "y"};
    std::sort(answer.begin(), answer.end());
    std::vector<std::string> fillers;
    std::set_difference(sorted.begin(), sorted.end(), answer.begin(), answer.end(),
                        std::back_inserter(fillers));
    EXPECT_EQ(fillers.size(), 1u);
}

// A board of a fixed pool: "sun" in places 1-3 and fillers after it.
Board sunBoard() {
    return Board("sun", {"s", "u", "n", "s", "a", "b", "c", "d", "e", "f", "g", "h"});
}

TEST(BoardTouch, PlacesInTheFirstEmptySlotAndTakesBack) {
    struct Step {
        int tile;
        TileAction action;
        int slot;
        int placedBefore;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> slotsAfter;
    };
    const Case cases[] = {
        {"fills left to right",
         {{5, TileAction::Placed, 1, 0},
          {1, TileAction::Placed, 2, 1},
          {2, TileAction::Placed, 3, 2}},
         {5, 1, 2}},
        {"a full row only taps",
         {{1, TileAction::Placed, 1, 0},
          {2, TileAction::Placed, 2, 1},
          {6, TileAction::Placed, 3, 2},
          {3, TileAction::BoardFull, 0, 3}},
         {1, 2, 6}},
        {"a gap left by a take-back is filled first",
         {{1, TileAction::Placed, 1, 0},
          {2, TileAction::Placed, 2, 1},
          {3, TileAction::Placed, 3, 2},
          {2, TileAction::TakenBack, 2, 0},
          {7, TileAction::Placed, 2, 2}},
         {1, 7, 3}},
        {"no such tile",
         {{0, TileAction::Ignored, 0, 0}, {13, TileAction::Ignored, 0, 0}},
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board board = sunBoard();
        for (const Step& step : c.steps) {
            const TileOutcome o = board.touch(step.tile);
            EXPECT_EQ(o.action, step.action) << "tile " << step.tile;
            EXPECT_EQ(o.slot, step.slot) << "tile " << step.tile;
            if (step.action == TileAction::Placed || step.action == TileAction::BoardFull) {
                EXPECT_EQ(o.placedBefore, step.placedBefore) << "tile " << step.tile;
            }
        }
        for (int s = 1; s <= 3; ++s) {
            EXPECT_EQ(board.slotTile(s), c.slotsAfter[s - 1]) << "slot " << s;
            const int t = board.slotTile(s);
            if (t != 0) {
                EXPECT_TRUE(board.tile(t).isPlaced);
                EXPECT_EQ(board.tile(t).answerPosition, s);
            }
        }
    }
}

TEST(BoardTouch, TapSoundsClimbWithThePlacedCount) {
    const int expected[] = {1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 7, 7};
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(tapForCount(c), expected[c]) << c << " placed";
}

TEST(BoardTouch, RemovedAndLockedTilesIgnoreTouchesAndKeys) {
    Board board = sunBoard();
    board.removeTile(4);  // the second s
    board.placeInSlot(2, 2);
    board.lock(2);  // u revealed in slot 2
    EXPECT_EQ(board.touch(4).action, TileAction::Ignored);
    EXPECT_EQ(board.touch(2).action, TileAction::Ignored);
    EXPECT_TRUE(board.tile(2).isPlaced);
    EXPECT_FALSE(board.tile(4).isPlaced);
    // A typed letter takes the lowest free tile with it, never a removed or locked one.
    EXPECT_EQ(board.freeTileWithLetter("s"), 1);
    board.placeInSlot(1, 1);
    EXPECT_EQ(board.freeTileWithLetter("s"), 0);
    EXPECT_EQ(board.freeTileWithLetter("u"), 0);
    // Backspace passes over the locked slot.
    EXPECT_EQ(board.lastTakeBackSlot(), 1);
    board.takeBack(1);
    EXPECT_EQ(board.lastTakeBackSlot(), 0);
    // A removed tile is out of its slot too.
    board.placeInSlot(3, 3);
    board.removeTile(3);
    EXPECT_EQ(board.slotTile(3), 0);
    EXPECT_FALSE(board.tile(3).isPlaced);
}

TEST(Verdict, NeedsAFullRowAndJudgesLettersNotTiles) {
    struct Case {
        const char* name;
        std::vector<int> tiles;  // placed in order
        Verdict verdict;
    };
    const Case cases[] = {
        {"empty", {}, Verdict::Incomplete},
        {"a slot still empty, whatever the others hold", {5, 6}, Verdict::Incomplete},
        {"right so far but not full", {1, 2}, Verdict::Incomplete},
        {"full with one wrong letter", {1, 2, 5}, Verdict::Wrong},
        {"full and right", {1, 2, 3}, Verdict::Right},
        {"a filler with the needed letter counts", {4, 2, 3}, Verdict::Right},
    };
    for (const Case& c : cases) {
        Board board = sunBoard();
        for (int t : c.tiles)
            board.touch(t);
        EXPECT_EQ(judgeAnswer(board), c.verdict) << c.name;
    }
}

// The answer row on the two content widths: the row drawn for each length where it fits, and
// where it would run past the edges, one that ends exactly at them, still centred.
TEST(AnswerRow, StaysInsideTheScreenAndNarrowsOnlyWhereItMust) {
    struct Case {
        int length;
        double width;
        double step;  // expected
        double placedScale;
    };
    const std::vector<Case> cases{
        {3, 320, 35, 0.77}, {8, 320, 35, 0.77},   {9, 320, 32, 0.75},
        {10, 320, 30, 0.7}, {11, 320, 28.2, 0.7},  // 10 steps and a slot in 320
        {11, 360, 29, 0.7}, {10, 360, 30, 0.7},   {11, 300, 26.2, 0.7},
    };
    for (const Case& c : cases) {
        const SlotRow row = slotRowFor(c.length, c.width);
        const double first = c.width / 2 + row.offset + row.step;
        const double last = c.width / 2 + row.offset + c.length * row.step;
        EXPECT_NEAR(row.step, c.step, 1e-9) << c.length << " at " << c.width;
        EXPECT_EQ(row.placedScale, c.placedScale) << c.length << " at " << c.width;
        EXPECT_NEAR(first + last, c.width, 1e-9) << c.length << " at " << c.width << ": centred";
        EXPECT_GE(first - kSlotSize / 2, -1e-9) << c.length << " at " << c.width;
        EXPECT_LE(last + kSlotSize / 2, c.width + 1e-9) << c.length << " at " << c.width;
    }
}

}  // namespace
}  // namespace tessary::gameplay
