// The hints as moves on the board: what Remove may take, where Reveal puts a letter, what Reorder
// and Solve move.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "code/content.h"
#include "code/gameplay/board.h"
#include "code/gameplay/check.h"
#include "code/gameplay/hints.h"
#include "platform/storage.h"

namespace tessary::gameplay {
namespace {

// A board with these pool letters (a string of twelve) for `answer`.
Board boardOf(const std::string& answer, const std::string& pool) {
    std::vector<std::string> letters;
    for (char c : pool)
        letters.emplace_back(1, c);
    return Board(answer, letters);
}

// Whether the tiles still in play hold every letter of the answer as often as it needs it.
::testing::AssertionResult keepsEveryNeededLetter(const Board& board) {
    std::map<std::string, int> inPlay;
    for (int t = 1; t <= kPoolSize; ++t)
        if (!board.tile(t).isRemoved) ++inPlay[board.tile(t).letter];
    std::map<std::string, int> needed;
    for (const std::string& l : board.answerLetters())
        ++needed[l];
    for (const auto& [letter, count] : needed)
        if (inPlay[letter] < count)
            return ::testing::AssertionFailure()
                   << "only " << inPlay[letter] << " of " << count << " '" << letter << "' left";
    return ::testing::AssertionSuccess();
}

std::vector<std::string> shippedAnswers() {
    platform::RealFileSystem files;
    const LoadedContent content =
        loadContent(files, std::filesystem::path(TESSARY_SOURCE_DIR) / "levels");
    std::vector<std::string> answers;
    for (const LevelRecord& level : content.levels)
        for (const Puzzle& p : level)
            answers.push_back(p.at(0));
    for (const ThemeRecord& theme : content.themes)
        for (const Puzzle& p : theme.levels)
            answers.push_back(p.at(0));
    return answers;
}

// Random play on every shipped answer: touches, Removes, Reveals and Reorders in any order. Remove
// never takes a needed letter, takes from the pool while the pool has anything unneeded, and once
// it finds nothing, nothing unneeded is left; a Solve at the end always gives the right answer.
TEST(RemoveHint, NeverTakesANeededLetterInRandomPlay) {
    platform::Random dice(2024);
    platform::Random game(7);
    int removed = 0, fromSlots = 0, exhausted = 0;
    const std::vector<std::string> answers = shippedAnswers();
    ASSERT_EQ(answers.size(), 1900u);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const std::string& answer = answers[i];
        SCOPED_TRACE(answer);
        Board board = Board::forPuzzle(answer, static_cast<int>(i % 40) + 1,
                                       static_cast<int>(i / 40) + 1, game, 1'700'000'000);
        for (int step = 0; step < 40 && judgeAnswer(board) != Verdict::Right; ++step) {
            const int move = dice.random(10);
            if (move <= 6) {
                board.touch(dice.random(kPoolSize));
            } else if (move <= 8) {
                const std::vector<bool> needed = neededTiles(board);
                bool unneededInPool = false;
                for (int t = 1; t <= kPoolSize; ++t)
                    unneededInPool |=
                        !needed[t] && !board.tile(t).isRemoved && !board.tile(t).isPlaced;
                const RemoveOutcome o = removeLetter(board, game);
                ASSERT_TRUE(keepsEveryNeededLetter(board));
                if (o.tile == 0) {
                    ++exhausted;
                    for (int t = 1; t <= kPoolSize; ++t)
                        EXPECT_TRUE(needed[t] || board.tile(t).isRemoved) << "tile " << t;
                    continue;
                }
                ++removed;
                EXPECT_TRUE(board.tile(o.tile).isRemoved);
                EXPECT_FALSE(board.tile(o.tile).isPlaced);
                if (o.fromSlot != 0) {
                    ++fromSlots;
                    EXPECT_FALSE(unneededInPool) << "took from a slot while the pool had one";
                    EXPECT_EQ(board.slotTile(o.fromSlot), 0);
                }
            } else if (move == 9) {
                revealLetter(board, game);
            } else {
                reorder(board, game);
            }
        }
        solve(board);
        EXPECT_EQ(judgeAnswer(board), Verdict::Right);
    }
    // The play reached every branch.
    EXPECT_GT(removed, 1000);
    EXPECT_GT(fromSlots, 10);
    EXPECT_GT(exhausted, 10);
}

TEST(RemoveHint, EdgeCases) {
    platform::Random random(1);
    {
        // Eleven letters and one filler: the filler goes, then nothing can.
        Board board = boardOf("serendipity", "serendipityq");
        const RemoveOutcome first = removeLetter(board, random);
        EXPECT_EQ(first.tile, 12);
        EXPECT_EQ(removeLetter(board, random).tile, 0);
        EXPECT_TRUE(keepsEveryNeededLetter(board));
    }
    {
        // Only needed letters in the pool, a wrong one in a slot: that one leaves its slot.
        Board board = boardOf("cat", "catxbbbbbbbb");
        for (int t = 5; t <= 12; ++t)
            board.removeTile(t);
        board.placeInSlot(4, 1);
        const RemoveOutcome o = removeLetter(board, random);
        EXPECT_EQ(o.tile, 4);
        EXPECT_EQ(o.fromSlot, 1);
        EXPECT_EQ(board.slotTile(1), 0);
    }
    {
        // A letter twice and thrice: a misplaced tile that another wrong slot needs is kept.
        // "banana": the a in slot 1 serves slot 2, 4 or 6; the b is needed; the n in slot 3 is
        // right.
        Board board = boardOf("banana", "abnnaaxyzwvq");
        board.placeInSlot(1, 1);  // a where b belongs
        board.placeInSlot(2, 2);  // b where a belongs
        board.placeInSlot(3, 3);  // n, right
        const std::vector<bool> needed = neededTiles(board);
        for (int t = 1; t <= 6; ++t)
            EXPECT_TRUE(needed[t]) << "tile " << t;
        for (int t = 7; t <= 12; ++t)
            EXPECT_FALSE(needed[t]) << "tile " << t;
        for (int i = 0; i < 6; ++i)
            EXPECT_GE(removeLetter(board, random).tile, 7);
        EXPECT_EQ(removeLetter(board, random).tile, 0);
        solve(board);
        EXPECT_EQ(judgeAnswer(board), Verdict::Right);
    }
}

TEST(RevealHint, PutsTheRightLetterInAnEmptySlotAndLocksIt) {
    platform::Random random(3);
    {
        Board board = boardOf("sun", "sunxxxxxxxxx");
        board.placeInSlot(1, 1);
        board.placeInSlot(2, 2);
        board.placeInSlot(3, 3);
        const RevealOutcome o = revealLetter(board, random);
        EXPECT_EQ(o.kind, RevealKind::NoEmptySlot);
        EXPECT_FALSE(board.tile(1).isLocked);
    }
    {
        // Free tiles bearing the letter: the highest-numbered one, tinted.
        Board board = boardOf("sun", "xuxsxnxsxuxn");
        board.placeInSlot(2, 2);
        board.placeInSlot(6, 3);
        const RevealOutcome o = revealLetter(board, random);
        EXPECT_EQ(o.kind, RevealKind::FreeTile);
        EXPECT_EQ(o.slot, 1);
        EXPECT_EQ(o.tile, 8);
        EXPECT_TRUE(o.tinted());
        EXPECT_TRUE(board.tile(8).isLocked);
        EXPECT_EQ(board.slotTile(1), 8);
        EXPECT_EQ(judgeAnswer(board), Verdict::Right);
    }
    {
        // Every tile with the letter is in a slot: the one in the lowest such slot moves over,
        // untinted, and its slot empties.
        Board board = boardOf("aab", "aabxxxxxxxxx");
        board.placeInSlot(1, 3);  // a where b belongs
        board.placeInSlot(2, 2);  // a, right
        const RevealOutcome o = revealLetter(board, random);
        EXPECT_EQ(o.kind, RevealKind::MovedTile);
        EXPECT_EQ(o.slot, 1);
        EXPECT_EQ(o.tile, 2);
        EXPECT_EQ(o.fromSlot, 2);
        EXPECT_FALSE(o.tinted());
        EXPECT_EQ(board.slotTile(1), 2);
        EXPECT_EQ(board.slotTile(2), 0);
        EXPECT_TRUE(board.tile(2).isLocked);
    }
    {
        // Filling the last empty slot while another slot is wrong gives a wrong row.
        Board board = boardOf("sun", "sunxxxxxxxxx");
        board.placeInSlot(4, 1);
        board.placeInSlot(2, 2);
        revealLetter(board, random);
        EXPECT_EQ(judgeAnswer(board), Verdict::Wrong);
    }
    {
        // Revealing into every slot of an answer with letters twice and thrice ends right.
        Board board = boardOf("banana", "nabanaxxxxxa");
        for (int i = 0; i < 6; ++i)
            EXPECT_NE(revealLetter(board, random).kind, RevealKind::NoEmptySlot);
        EXPECT_EQ(judgeAnswer(board), Verdict::Right);
        EXPECT_EQ(revealLetter(board, random).kind, RevealKind::NoEmptySlot);
    }
}

TEST(ReorderHint, ShufflesOnlyTheLooseTilesPlaces) {
    Board board = boardOf("sun", "sunabcdefghi");
    board.placeInSlot(1, 1);
    board.removeTile(5);
    platform::Random random(99);
    const ReorderOutcome once = reorder(board, random);
    ASSERT_EQ(once.moves.size(), 10u);
    EXPECT_EQ(board.tile(1).home, 1);
    EXPECT_EQ(board.tile(5).home, 5);
    std::vector<int> homes;
    for (const auto& m : once.moves)
        homes.push_back(m.home);
    std::sort(homes.begin(), homes.end());
    EXPECT_EQ(homes, (std::vector<int>{2, 3, 4, 6, 7, 8, 9, 10, 11, 12}));

    // Two Reorders in the same second draw the same permutation, applied to tiles moved once.
    std::map<int, int> first;  // old home -> new home
    for (const auto& m : once.moves)
        first[m.tile] = m.home;  // tile t started at home t
    Board again = board;
    random.seed(99);
    const ReorderOutcome twice = reorder(again, random);
    for (const auto& m : twice.moves)
        EXPECT_EQ(m.home, first[first[m.tile]]) << "tile " << m.tile;
}

TEST(SolveHint, EmptiesTheRowAndRefillsItByTileNumber) {
    // A revealed a in slot 1 (tile 2) ends in slot 3: slot 1 takes the lowest a, tile 1.
    Board board = boardOf("aba", "aabxxxxxxxxx");
    board.placeInSlot(3, 2);
    board.placeInSlot(1, 3);
    platform::Random random(5);
    const RevealOutcome revealed = revealLetter(board, random);
    ASSERT_EQ(revealed.tile, 2);
    ASSERT_EQ(revealed.slot, 1);
    const SolveOutcome o = solve(board);
    EXPECT_EQ(o.returned, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(o.placed, (std::vector<int>{1, 3, 2}));
    EXPECT_TRUE(board.tile(2).isLocked);
    EXPECT_EQ(board.tile(2).answerPosition, 3);
    EXPECT_EQ(judgeAnswer(board), Verdict::Right);

    // A wrong full row and removed tiles: Solve uses only tiles in play.
    Board wrong = boardOf("sun", "sunsunxxxxxx");
    wrong.removeTile(1);
    wrong.placeInSlot(7, 1);
    wrong.placeInSlot(8, 2);
    wrong.placeInSlot(9, 3);
    const SolveOutcome fixed = solve(wrong);
    EXPECT_EQ(fixed.placed, (std::vector<int>{4, 2, 3}));
    EXPECT_EQ(judgeAnswer(wrong), Verdict::Right);
}

}  // namespace
}  // namespace tessary::gameplay
