#pragma once

#include <cstdint>
#include <optional>

#include "code/content.h"
#include "code/gameplay/board.h"
#include "code/gameplay/prompts.h"

namespace tessary {
class KvAnalytics;
class Settings;
}  // namespace tessary

namespace tessary::gameplay {

// The answer row's verdict: no verdict while a slot is empty; a full row is right or wrong.
enum class Verdict { Incomplete, Wrong, Right };
Verdict judgeAnswer(const Board& board);

enum class Mode { Level, Theme };

// The puzzle the progress model's selection names: a level when `levelNumber` is set and above 0,
// otherwise the theme `themeNumber`.
struct PuzzleRef {
    Mode mode = Mode::Level;
    int pack = 0;  // the level or theme number
    int puzzle = 0;
};
// Nothing when the selection names no puzzle of the content (no theme selected, a number out of
// range).
std::optional<PuzzleRef> currentPuzzle(const Settings& settings);
const Puzzle* puzzleWords(const Settings& settings, const PuzzleRef& ref);

// The score a puzzle starts at; every wrong full row takes one point off, without a floor.
inline constexpr int kStartScore = 100;
// The banner names the next level every this many level puzzles solved.
inline constexpr int kPuzzlesPerLevelUnlock = 30;
// The prize is credited with the win; this long after it, the counter shows it with `coins`.
inline constexpr double kAwardDelayMs = 750;

// Whether the level or theme was completed before this win: a completed one pays no prize.
bool wasCompleted(const Settings& settings, const PuzzleRef& ref);
// Whether the puzzle is beyond the stored count of its level or theme: only a new puzzle moves
// progress on. The selection always opens the next unsolved puzzle; one opened directly may be
// one already solved, and playing it again must neither set the count back nor pay twice.
bool isNewPuzzle(const Settings& settings, const PuzzleRef& ref);
// What winning the puzzle pays, read before anything is saved: `puzzlePrize` for a new puzzle of
// a level or theme not yet completed, otherwise nothing.
int winPrize(const Settings& settings, const PuzzleRef& ref);

// The continue hint shows on the first win of an installation only: answers whether to show it
// now, and records that it has been shown.
bool takeContinueHint(Settings& settings);

// What a win leaves for the screen to show and schedule.
struct WinRecord {
    std::optional<int> unlockedLevel;  // the level the banner announces
    int elapsedSeconds = 0;
    Prompt prompt = Prompt::None;
};

// What the screen knows of a win when it records it.
struct WinFacts {
    int score = 0;
    int hintsUsed = 0;
    bool earlierCompleted = false;  // `wasCompleted`, read before anything was saved
    int prize = 0;                  // `winPrize`, read before anything was saved
    std::int64_t startTime = 0;
    std::int64_t nowSeconds = 0;
};

// The bookkeeping of a win, in order: the progress (`savePuzzle` or `saveTheme`, for a new
// puzzle only) with the prize, the play time and the win count, all in one save; the banner
// rule; the analytics events; and which prompt is due.
WinRecord recordWin(Settings& settings, KvAnalytics& analytics, const PuzzleRef& ref,
                    const WinFacts& facts);

// After a win: moves the selection on to the next puzzle of the level or theme and answers true,
// or answers false after the last one (the player goes back to the selection).
bool advanceToNextPuzzle(Settings& settings);

}  // namespace tessary::gameplay
