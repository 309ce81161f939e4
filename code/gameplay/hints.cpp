/*
 * Carries out the hints on a `Board`: mixing the loose tiles' resting places, removing a tile,
 * revealing a letter and filling in the answer. Each changes the board at once through the board's
 * own moves and returns an outcome telling which tiles were affected. Removal relies on
 * `neededTiles` to set aside the tiles that spell the answer. The random choices come from the
 * generator passed in, so the number and order of draws shape the result.
 */
#include "code/gameplay/hints.h"

#include <algorithm>
#include <utility>

namespace tessary::gameplay {

// The loose tiles trade homes among themselves, so the homes of placed tiles stay reserved for
// their return.
ReorderOutcome reorder(Board& board, platform::Random& random) {
    std::vector<int> loose;
    std::vector<int> homes;
    for (int t = 1; t <= kPoolSize; ++t) {
        const Tile& tile = board.tile(t);
        if (tile.isPlaced || tile.isRemoved) continue;
        loose.push_back(t);
        homes.push_back(tile.home);
    }
    // The loop of `shuffle`: every step draws over the whole list.
    const int m = static_cast<int>(homes.size());
    // With three loose tiles this makes three draws from 1 to 3, whatever k is. Narrowing the
    // range to k would give another order for the same seed.
    for (int k = m; k >= 1; --k) {
        const int j = random.random(m);
        std::swap(homes[static_cast<std::size_t>(k - 1)], homes[static_cast<std::size_t>(j - 1)]);
    }
    ReorderOutcome outcome;
    for (std::size_t i = 0; i < loose.size(); ++i) {
        board.setHome(loose[i], homes[i]);
        outcome.moves.push_back({loose[i], homes[i]});
    }
    return outcome;
}

// Marks tiles by number in three passes, the strongest claim first, so that each slot's letter has
// its own tile where one is in play. Index 0 is unused, which lets tile and slot numbers index
// directly. Take the answer "tea" with t in slot 1, a in slot 2 and slot 3 empty: the first pass
// marks the t, the second marks the a for slot 3, and the third looks for an e for slot 2.
std::vector<bool> neededTiles(const Board& board) {
    const int length = board.length();
    const auto letterOf = [&](int s) -> const std::string& {
        return board.answerLetters()[static_cast<std::size_t>(s - 1)];
    };
    std::vector<bool> marked(kPoolSize + 1, false);
    std::vector<bool> correct(static_cast<std::size_t>(length) + 1, false);
    std::vector<bool> covered(static_cast<std::size_t>(length) + 1, false);
    // Tiles already where they belong.
    for (int s = 1; s <= length; ++s) {
        if (!board.slotIsCorrect(s)) continue;
        marked[static_cast<std::size_t>(board.slotTile(s))] = true;
        correct[static_cast<std::size_t>(s)] = true;
        covered[static_cast<std::size_t>(s)] = true;
    }
    // Misplaced tiles that would serve another wrong slot.
    for (int s = 1; s <= length; ++s) {
        if (correct[static_cast<std::size_t>(s)]) continue;
        for (int k = 1; k <= length; ++k) {
            if (k == s || correct[static_cast<std::size_t>(k)]) continue;
            const int t = board.slotTile(k);
            // A tile marked for an earlier slot is not counted again, so a letter that occurs
            // twice in the answer claims two tiles.
            if (t == 0 || marked[static_cast<std::size_t>(t)]) continue;
            if (board.tile(t).letter != letterOf(s)) continue;
            marked[static_cast<std::size_t>(t)] = true;
            covered[static_cast<std::size_t>(s)] = true;
            break;
        }
    }
    // Whatever is still missing, from any tile in play.
    for (int s = 1; s <= length; ++s) {
        if (covered[static_cast<std::size_t>(s)]) continue;
        // Takes the lowest-numbered match; if no tile in play bears the letter, the slot is left
        // without one.
        for (int t = 1; t <= kPoolSize; ++t) {
            const Tile& tile = board.tile(t);
            if (marked[static_cast<std::size_t>(t)] || tile.isRemoved || tile.letter != letterOf(s))
                continue;
            marked[static_cast<std::size_t>(t)] = true;
            break;
        }
    }
    return marked;
}

RemoveOutcome removeLetter(Board& board, platform::Random& random) {
    const std::vector<bool> needed = neededTiles(board);
    std::vector<int> inPool;
    std::vector<int> inSlots;
    for (int t = 1; t <= kPoolSize; ++t) {
        const Tile& tile = board.tile(t);
        if (needed[static_cast<std::size_t>(t)] || tile.isRemoved) continue;
        (tile.isPlaced ? inSlots : inPool).push_back(t);
    }
    // A tile is taken from the answer row only when the pool has none to spare.
    const std::vector<int>& from = !inPool.empty() ? inPool : inSlots;
    RemoveOutcome outcome;
    // Returns before the draw, which needs at least one tile to pick from.
    if (from.empty()) return outcome;
    const int pick =
        from[static_cast<std::size_t>(random.random(static_cast<int>(from.size())) - 1)];
    outcome.tile = pick;
    // Read before `removeTile`, which clears the position; 0 means the tile lay in the pool.
    outcome.fromSlot = board.tile(pick).answerPosition;
    board.removeTile(pick);
    return outcome;
}

RevealOutcome revealLetter(Board& board, platform::Random& random) {
    RevealOutcome outcome;
    // A full board has to stop here, because the loop below draws until it meets an empty slot and
    // would never end.
    if (board.isFull()) return outcome;
    int s = random.random(board.length());
    while (board.slotTile(s) != 0)
        s = random.random(board.length());
    outcome.slot = s;
    const std::string& letter = board.answerLetters()[static_cast<std::size_t>(s - 1)];
    // Searches down from tile 12, while `solve` searches up from 1, so of two equal loose letters
    // the higher number is used.
    for (int t = kPoolSize; t >= 1; --t) {
        const Tile& tile = board.tile(t);
        if (tile.isRemoved || tile.isPlaced || tile.letter != letter) continue;
        board.placeInSlot(t, s);
        board.lock(t);
        outcome.kind = RevealKind::FreeTile;
        outcome.tile = t;
        return outcome;
    }
    for (int k = 1; k <= board.length(); ++k) {
        const int t = board.slotTile(k);
        if (t == 0 || board.tile(t).letter != letter) continue;
        board.moveToSlot(t, s);
        board.lock(t);
        outcome.kind = RevealKind::MovedTile;
        outcome.tile = t;
        outcome.fromSlot = k;
        return outcome;
    }
    // The slot stays empty, though the outcome still names it.
    outcome.kind = RevealKind::NoTile;
    return outcome;
}

SolveOutcome solve(Board& board) {
    SolveOutcome outcome;
    // The whole row is emptied before any tile is placed, so that tiles in wrong slots, locked
    // ones included, are free for the search below.
    for (int s = 1; s <= board.length(); ++s) {
        const int t = board.slotTile(s);
        if (t == 0) continue;
        board.takeBack(t);
        outcome.returned.push_back(t);
    }
    // Collected in slot order, reported in tile order.
    std::sort(outcome.returned.begin(), outcome.returned.end());
    for (int s = 1; s <= board.length(); ++s) {
        const std::string& letter = board.answerLetters()[static_cast<std::size_t>(s - 1)];
        int chosen = 0;
        for (int t = 1; t <= kPoolSize && chosen == 0; ++t) {
            const Tile& tile = board.tile(t);
            // Testing `isPlaced` keeps a tile just put in an earlier slot from being chosen again
            // for a repeated letter.
            if (!tile.isPlaced && !tile.isRemoved && tile.letter == letter) chosen = t;
        }
        if (chosen != 0) board.placeInSlot(chosen, s);
        // Adds an entry even when no tile was found, as 0, so that index i always stands for slot
        // i + 1.
        outcome.placed.push_back(chosen);
    }
    return outcome;
}

}  // namespace tessary::gameplay
