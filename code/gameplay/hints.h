#pragma once

#include <vector>

#include "code/gameplay/board.h"
#include "platform/random.h"

namespace tessary::gameplay {

// The four hints as moves on the board. What they cost, the dialogs and the counting belong to
// the screen; these only decide and apply the move and say what moved. Draws come from `random`
// as it stands: the screen seeds it first where the hint asks for that.

// Reorder: the loose tiles (neither placed nor removed) trade their pool places among
// themselves, shuffled as `shuffle` shuffles a list.
struct ReorderOutcome {
    struct Move {
        int tile;
        int home;  // its new pool place
    };
    std::vector<Move> moves;  // one for every loose tile, in tile order
};
ReorderOutcome reorder(Board& board, platform::Random& random);

// Remove: one tile the answer does not need leaves play, preferably from the pool; a tile out of
// a slot only when the pool holds no unneeded one.
struct RemoveOutcome {
    int tile = 0;      // 0: there is nothing left to remove
    int fromSlot = 0;  // the slot it was taken out of; 0 when it lay in the pool
};
RemoveOutcome removeLetter(Board& board, platform::Random& random);
// The tiles the answer still needs, one for every letter of it (by tile number): the tiles of
// correct slots, then the misplaced tiles that would serve another slot, then free ones.
std::vector<bool> neededTiles(const Board& board);

// Reveal: one empty slot, drawn at random, gets its right letter and the tile is locked there:
// the free tile with that letter and the highest number (tinted), or, when every such tile sits
// in a slot, the one in the lowest such slot moved over (not tinted).
enum class RevealKind {
    NoEmptySlot,  // nothing happened
    FreeTile,
    MovedTile,
    NoTile,  // no tile bears the letter at all (cannot happen while Remove keeps the letters)
};
struct RevealOutcome {
    RevealKind kind = RevealKind::NoEmptySlot;
    int slot = 0;
    int tile = 0;
    int fromSlot = 0;  // for MovedTile: the slot it left, now empty
    bool tinted() const { return kind == RevealKind::FreeTile; }
};
RevealOutcome revealLetter(Board& board, platform::Random& random);

// Solve: every slot is emptied (locked tiles come back too and stay locked), then slot by slot
// the free tile with the letter and the lowest number is placed.
struct SolveOutcome {
    std::vector<int> returned;  // tiles sent back to the pool, by tile number
    std::vector<int> placed;    // placed[s - 1]: the tile now in slot s (0 if none could be found)
};
SolveOutcome solve(Board& board);

}  // namespace tessary::gameplay
