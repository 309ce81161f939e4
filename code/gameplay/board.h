#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/random.h"

namespace tessary::gameplay {

// Every board has twelve tiles: the answer's letters and fillers.
inline constexpr int kPoolSize = 12;
// Sound tap0 is a take-back; tap1..tap7 a placement, by how many tiles were already placed.
inline constexpr int kTakeBackTap = 0;
inline constexpr int kLastTap = 7;

// The tap sound (1..7) of a tile placed on a board that already holds `placedBefore` tiles.
int tapForCount(int placedBefore);

// The pool of a puzzle: the answer's letters in order, then one random letter for each free
// place up to twelve, then mixed so that the answer's first two letters stand at least three
// places apart. The generator is seeded from the puzzle's own numbers first, so a puzzle always
// gets the same pool, and seeded with `nowSeconds` after it. `answer` has 3 to 11 letters.
std::vector<std::string> buildLetterPool(std::string_view answer, int packNumber, int puzzleNumber,
                                         platform::Random& random, std::int64_t nowSeconds);

// Where the answer row's slots stand across the screen, by answer length: slot i (1 to L) is
// centred at `offset + i * step` from the screen's centre line; a tile in a slot is drawn at
// `placedScale`.
struct SlotRow {
    double offset;
    double step;
    double placedScale;
};
inline constexpr double kSlotSize = 38;  // the width of a slot's picture

// The row for an answer of `length` letters on a screen `width` wide: the row drawn for the
// length, centred; where that would run past the screen's edges (11 letters at 320 wide), the
// same row with its step shortened just enough that the outer slots end at the edges.
SlotRow slotRowFor(int length, double width);

// One letter tile. Tiles are numbered by pool index, 1 to 12, for the whole visit.
struct Tile {
    int letterPosition = 0;  // its pool index
    std::string letter;      // lower case
    bool isPlaced = false;
    int answerPosition = 0;  // the slot it sits in; 0 in the pool
    bool isRemoved = false;  // taken out of play by the Remove hint
    bool isLocked = false;   // put in place by the Reveal hint: no longer touchable
    // Where it rests while in the pool: one of the twelve pool places, its own number at first.
    int home = 0;
};

enum class TileAction {
    Ignored,    // removed, locked, or no such tile: no sound, no change
    TakenBack,  // back from slot `slot` to its home
    Placed,     // into slot `slot`
    BoardFull,  // a pool tile touched while every slot is filled: only its tap sound
};

struct TileOutcome {
    TileAction action = TileAction::Ignored;
    int tile = 0;
    int slot = 0;
    int placedBefore = 0;  // filled slots before a placement (Placed and BoardFull)
};

// The rules of the answer row and the pool, with no drawing: which tile sits in which slot, which
// are removed or locked, and where the loose tiles rest (as pool places, not points). Operations
// keep the invariants: slot s holds tile t exactly when t is placed at s; a removed tile is never
// in a slot.
class Board {
  public:
    // `answer` in lower case, 3 to 11 letters; `pool` of twelve one-letter strings.
    Board(std::string_view answer, std::vector<std::string> pool);
    // The board of a puzzle, its pool built by `buildLetterPool`.
    static Board forPuzzle(std::string_view answer, int packNumber, int puzzleNumber,
                           platform::Random& random, std::int64_t nowSeconds);

    int length() const { return static_cast<int>(answerLetters_.size()); }
    const std::vector<std::string>& answerLetters() const { return answerLetters_; }
    const std::vector<std::string>& letterPool() const { return letterPool_; }
    // Tile t, 1 to 12.
    const Tile& tile(int t) const { return tiles_[static_cast<std::size_t>(t - 1)]; }
    // The tile in slot s (1 to length), 0 when it is empty.
    int slotTile(int s) const { return slotTiles_[static_cast<std::size_t>(s - 1)]; }
    // The lowest empty slot; 0 when every slot holds a tile.
    int firstEmptySlot() const;
    int filledSlotCount() const;
    bool isFull() const { return firstEmptySlot() == 0; }
    // Slot s holds a tile whose letter is the answer's letter there.
    bool slotIsCorrect(int s) const;
    // A tile touch can act on it: it exists and is neither removed nor locked.
    bool isTouchable(int t) const;

    // A touch on tile t: takes a placed tile back, or places a pool tile in the first empty slot.
    TileOutcome touch(int t);
    // The lowest-numbered tile bearing `letter` that is neither placed, removed nor locked; 0 if
    // none (what a typed letter acts on).
    int freeTileWithLetter(std::string_view letter) const;
    // The highest filled slot whose tile is not locked; 0 if none (what Backspace takes back).
    int lastTakeBackSlot() const;

    // The moves the hints are built from. Each keeps the invariants.
    // Puts pool tile t (not removed) into empty slot s.
    void placeInSlot(int t, int s);
    // Moves placed tile t from its slot to empty slot s.
    void moveToSlot(int t, int s);
    // Sends a placed tile back to the pool.
    void takeBack(int t);
    // Takes tile t out of play, out of its slot first if it is in one.
    void removeTile(int t);
    void lock(int t);
    void setHome(int t, int home);

  private:
    Tile& mutableTile(int t) { return tiles_[static_cast<std::size_t>(t - 1)]; }
    int& slotEntry(int s) { return slotTiles_[static_cast<std::size_t>(s - 1)]; }

    std::vector<std::string> answerLetters_;
    std::vector<std::string> letterPool_;
    std::vector<int> slotTiles_;
    std::vector<Tile> tiles_;
};

}  // namespace tessary::gameplay
