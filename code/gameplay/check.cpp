/*
 * Judges the answer row and carries a win into the stored progress. The selection in `Settings`
 * becomes a `PuzzleRef`, by which the other functions choose between level and theme figures. The
 * prize and the earlier completion must be read before `recordWin`, because its save changes the
 * progress they are worked out from. `recordWin` saves first, then works out the banner, the
 * events and the prompt from the updated settings.
 */
#include "code/gameplay/check.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "code/kvanalytics.h"
#include "code/settings.h"

namespace tessary::gameplay {

namespace {

// "levelCompleted07": the event stem and the number in two digits.
std::string numberedEvent(const char* stem, int number) {
    // Two digits are the minimum: 7 gives "07" and 123 stays "123". The buffer has room for a
    // 32-bit int with its sign and terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", number);
    return std::string(stem) + digits;
}

// Play time is reported in tens of seconds and in minutes.
constexpr int kSecondsPerReportedTen = 10;
constexpr int kSecondsPerMinute = 60;

}  // namespace

// An empty slot ends the check at once, so a partly filled row is Incomplete even when a wrong
// letter already sits in it.
Verdict judgeAnswer(const Board& board) {
    int matches = 0;
    for (int s = 1; s <= board.length(); ++s) {
        if (board.slotTile(s) == 0) return Verdict::Incomplete;
        if (board.slotIsCorrect(s)) ++matches;
    }
    return matches == board.length() ? Verdict::Right : Verdict::Wrong;
}

std::optional<PuzzleRef> currentPuzzle(const Settings& settings) {
    PuzzleRef ref;
    // The level is tested first and wins when both numbers are set; an unset or zero level falls
    // through to the theme.
    if (settings.levelNumber && *settings.levelNumber > 0) {
        ref = {Mode::Level, *settings.levelNumber, settings.puzzleNumber};
    } else if (settings.themeNumber && *settings.themeNumber > 0) {
        ref = {Mode::Theme, *settings.themeNumber, settings.puzzleNumber};
    } else {
        return std::nullopt;
    }
    // The lookup serves as the range check, so a caller that gets a reference can also get its
    // words.
    if (puzzleWords(settings, ref) == nullptr) return std::nullopt;
    return ref;
}

const Puzzle* puzzleWords(const Settings& settings, const PuzzleRef& ref) {
    return ref.mode == Mode::Level ? settings.levelPuzzle(ref.pack, ref.puzzle)
                                   : settings.themePuzzle(ref.pack, ref.puzzle);
}

bool wasCompleted(const Settings& settings, const PuzzleRef& ref) {
    return ref.mode == Mode::Level ? settings.getIsCompleted(ref.pack)
                                   : settings.getIsThemeCompleted(ref.pack);
}

bool isNewPuzzle(const Settings& settings, const PuzzleRef& ref) {
    const int solved = ref.mode == Mode::Level ? settings.getLevelInfo(ref.pack).first
                                               : settings.getThemeInfo(ref.pack).first;
    // With 12 solved, puzzle 13 is new and puzzle 12 is a replay.
    return ref.puzzle > solved;
}

int winPrize(const Settings& settings, const PuzzleRef& ref) {
    return !wasCompleted(settings, ref) && isNewPuzzle(settings, ref) ? settings.puzzlePrize : 0;
}

// Asking uses the hint up: the call that answers true also sets the flag, so call this only when
// the hint is about to be shown.
bool takeContinueHint(Settings& settings) {
    if (settings.getShowedContinue().isSet()) return false;
    settings.setShowedContinue(1);
    return true;
}

WinRecord recordWin(Settings& settings, KvAnalytics& analytics, const PuzzleRef& ref,
                    const WinFacts& facts) {
    WinRecord record;
    // A clock set back during play must not take time off the total.
    record.elapsedSeconds =
        static_cast<int>(std::max<std::int64_t>(0, facts.nowSeconds - facts.startTime));
    {
        // The progress, the prize and the counters of one win land together or not at all.
        const Settings::SaveGroup group(settings);
        // A replay leaves the progress alone but still adds its play time and its win.
        if (isNewPuzzle(settings, ref)) {
            if (ref.mode == Mode::Level)
                settings.savePuzzle(ref.pack, ref.puzzle, facts.score);
            else
                settings.saveTheme(ref.pack, ref.puzzle, facts.score);
        }
        // Taken from `facts`, since `winPrize` asked at this point would already see the saved
        // progress.
        if (facts.prize > 0) settings.addCoins(facts.prize);
        settings.incTotalTime(record.elapsedSeconds);
        settings.incNumWins();
    }
    if (ref.mode == Mode::Level) {
        const int solved = settings.puzzlesCompleted;
        // The count is read after the save. At 60 solved the remainder is 0 and next is 60 / 30 +
        // 1 = 3, named only if that level exists and is still locked; at 61 there is no banner.
        if (solved % kPuzzlesPerLevelUnlock == 0) {
            const int next = solved / kPuzzlesPerLevelUnlock + 1;
            if (!settings.isLevelUnlocked(next) && next <= settings.totalLevels)
                record.unlockedLevel = next;
        }
    }

    // The integer division drops the remainder: 95 seconds are reported as 9.
    const AnalyticsParams perPuzzle{
        {"hintsUsed", facts.hintsUsed},
        {"totalTimeSeconds", record.elapsedSeconds / kSecondsPerReportedTen}};
    const bool lastOfPack =
        ref.mode == Mode::Level ? ref.puzzle == kPuzzlesPerLevel : ref.puzzle == kPuzzlesPerTheme;
    const char* stem = ref.mode == Mode::Level ? "levelCompleted" : "themeCompleted";
    analytics.logEvent(ref.mode == Mode::Level ? "puzzleCompleted" : "themeCompleted", perPuzzle);
    // The flag dates from before the save, as the pack may count as complete by now. Replaying the
    // last puzzle of a finished pack therefore does not send the numbered event again.
    if (lastOfPack && !facts.earlierCompleted)
        analytics.logEvent(
            numberedEvent(stem, ref.pack),
            AnalyticsParams{{"totalTimeMinutes", settings.getTotalTime() / kSecondsPerMinute}});

    // Asked after the save, so the number of wins includes this one.
    record.prompt =
        promptDue(settings.getNumWins(), settings.getDidReview(), settings.didSubmitNewsletter());
    return record;
}

// The level takes precedence as in `currentPuzzle`: on its last puzzle the answer is false even if
// a theme is set too, and the selection stays as it was.
bool advanceToNextPuzzle(Settings& settings) {
    const bool levelMode = settings.levelNumber && *settings.levelNumber > 0;
    const bool themeMode = settings.themeNumber && *settings.themeNumber > 0;
    if ((levelMode && settings.puzzleNumber < kPuzzlesPerLevel) ||
        (!levelMode && themeMode && settings.puzzleNumber < kPuzzlesPerTheme)) {
        ++settings.puzzleNumber;
        return true;
    }
    return false;
}

}  // namespace tessary::gameplay
