/*
 * Keeps the answer row and the twelve-tile pool as plain state, builds the pool from a seeded
 * generator and works out the row's spacing. Slots and tiles are numbered from 1, with 0 for none,
 * and the accessors subtract one to index the vectors. A placement is held twice, in the slot's
 * entry and in the tile's `answerPosition`, so each move writes both. `touch` picks the action and
 * leaves the change to `placeInSlot` or `takeBack`.
 */
#include "code/gameplay/board.h"

#include <algorithm>

#include "code/utility.h"

namespace tessary::gameplay {

namespace {

constexpr int kShortRowMax = 8;
constexpr double kShortRowStep = 35;
constexpr double kShortRowHalfStep = 17.5;
constexpr double kShortRowPlacedScale = 0.77;
constexpr SlotRow kRow9{-160, 32, 0.75};
constexpr SlotRow kRow10{-165, 30, 0.7};
constexpr SlotRow kRow11{-174, 29, 0.7};

// With slot i centred at offset + i * step, an offset of -17.5 * (L + 1) centres the row: 5
// letters give -105, and the slots stand at -70, -35, 0, 35 and 70.
SlotRow drawnRow(int length) {
    if (length <= kShortRowMax)
        return {-kShortRowHalfStep * (length + 1), kShortRowStep, kShortRowPlacedScale};
    if (length == 9) return kRow9;
    if (length == 10) return kRow10;
    return kRow11;
}

}  // namespace

SlotRow slotRowFor(int length, double width) {
    SlotRow row = drawnRow(length);
    // The division by length - 1 below needs at least two slots.
    if (length < 2) return row;
    // From centre to centre the row takes length - 1 steps, plus half a slot at either end. Eleven
    // letters need 10 * 29 + 38 = 328, so at 320 wide the step becomes 282 / 10 = 28.2 and the
    // offset -169.2.
    const double span = (length - 1) * row.step + kSlotSize;
    if (span <= width) return row;
    // Every drawn row is centred: slot 0 lies (L + 1) / 2 steps left of the centre line.
    row.step = std::max(0.0, (width - kSlotSize) / (length - 1));
    row.offset = -row.step * (length + 1) / 2;
    return row;
}

int tapForCount(int placedBefore) {
    // From six placed tiles on the last sound repeats: 0 gives 1, 6 gives 7, and 9 still gives 7.
    return std::clamp(placedBefore + 1, 1, kLastTap);
}

std::vector<std::string> buildLetterPool(std::string_view answer, int packNumber, int puzzleNumber,
                                         platform::Random& random, std::int64_t nowSeconds) {
    std::vector<std::string> pool;
    pool.reserve(kPoolSize);
    for (char c : answer)
        pool.emplace_back(1, c);
    // Widened before the product, so that it is not worked out in int. Pack 2, puzzle 3 gives 6 +
    // 2 + 3 = 11.
    const auto seed =
        static_cast<std::int64_t>(packNumber) * puzzleNumber + packNumber + puzzleNumber;
    random.seed(static_cast<std::uint64_t>(seed));
    while (static_cast<int>(pool.size()) < kPoolSize)
        pool.push_back(getLetter(random));
    // The mixing continues the sequence the fillers were drawn from, so an extra or reordered draw
    // would change the pools that puzzles get.
    shufflePuzzle(pool, random);
    // Without this, later draws would go on along the puzzle's fixed sequence.
    random.seed(static_cast<std::uint64_t>(nowSeconds));
    return pool;
}

Board::Board(std::string_view answer, std::vector<std::string> pool)
    : letterPool_(std::move(pool)), slotTiles_(answer.size(), 0) {
    for (char c : answer)
        answerLetters_.emplace_back(1, c);
    // Pads a short pool with empty strings or cuts a long one, so that the loop below can read
    // twelve entries.
    letterPool_.resize(kPoolSize);
    tiles_.resize(kPoolSize);
    for (int t = 1; t <= kPoolSize; ++t) {
        Tile& tile = mutableTile(t);
        tile.letterPosition = t;
        tile.letter = letterPool_[static_cast<std::size_t>(t - 1)];
        tile.home = t;
    }
}

Board Board::forPuzzle(std::string_view answer, int packNumber, int puzzleNumber,
                       platform::Random& random, std::int64_t nowSeconds) {
    return Board(answer, buildLetterPool(answer, packNumber, puzzleNumber, random, nowSeconds));
}

int Board::firstEmptySlot() const {
    for (int s = 1; s <= length(); ++s)
        if (slotTile(s) == 0) return s;
    return 0;
}

int Board::filledSlotCount() const {
    return static_cast<int>(
        std::count_if(slotTiles_.begin(), slotTiles_.end(), [](int t) { return t != 0; }));
}

bool Board::slotIsCorrect(int s) const {
    const int t = slotTile(s);
    // Letters are compared, not tile numbers, so either of two equal tiles is correct here.
    return t != 0 && tile(t).letter == answerLetters_[static_cast<std::size_t>(s - 1)];
}

bool Board::isTouchable(int t) const {
    return t >= 1 && t <= kPoolSize && !tile(t).isRemoved && !tile(t).isLocked;
}

TileOutcome Board::touch(int t) {
    TileOutcome outcome;
    outcome.tile = t;
    if (!isTouchable(t)) return outcome;
    if (tile(t).isPlaced) {
        outcome.action = TileAction::TakenBack;
        // Read before `takeBack`, which resets it to 0.
        outcome.slot = tile(t).answerPosition;
        takeBack(t);
        return outcome;
    }
    outcome.placedBefore = filledSlotCount();
    const int s = firstEmptySlot();
    if (s == 0) {
        outcome.action = TileAction::BoardFull;
        return outcome;
    }
    outcome.action = TileAction::Placed;
    outcome.slot = s;
    placeInSlot(t, s);
    return outcome;
}

int Board::freeTileWithLetter(std::string_view letter) const {
    for (const Tile& tile : tiles_)
        if (tile.letter == letter && !tile.isPlaced && !tile.isRemoved && !tile.isLocked)
            return tile.letterPosition;
    return 0;
}

int Board::lastTakeBackSlot() const {
    for (int s = length(); s >= 1; --s)
        if (slotTile(s) != 0 && !tile(slotTile(s)).isLocked) return s;
    return 0;
}

void Board::placeInSlot(int t, int s) {
    Tile& tile = mutableTile(t);
    // Overwriting a filled slot would leave its old tile marked as placed with no slot holding it.
    if (tile.isPlaced || tile.isRemoved || slotTile(s) != 0) return;
    tile.isPlaced = true;
    tile.answerPosition = s;
    slotEntry(s) = t;
}

void Board::moveToSlot(int t, int s) {
    Tile& tile = mutableTile(t);
    if (!tile.isPlaced || slotTile(s) != 0) return;
    // Cleared while `answerPosition` still names the old slot.
    slotEntry(tile.answerPosition) = 0;
    tile.answerPosition = s;
    slotEntry(s) = t;
}

void Board::takeBack(int t) {
    Tile& tile = mutableTile(t);
    if (!tile.isPlaced) return;
    slotEntry(tile.answerPosition) = 0;
    tile.isPlaced = false;
    tile.answerPosition = 0;
}

void Board::removeTile(int t) {
    takeBack(t);
    mutableTile(t).isRemoved = true;
}

void Board::lock(int t) {
    // The lock stops touches, `freeTileWithLetter` and `lastTakeBackSlot`; `takeBack` does not
    // test it, so `solve` can still lift a locked tile.
    mutableTile(t).isLocked = true;
}

void Board::setHome(int t, int home) {
    mutableTile(t).home = home;
}

}  // namespace tessary::gameplay
