/*
 * Decides which rows of the level list are open and how far the list scrolls, working from a
 * snapshot of the settings and touching no display object.
 */
#include "code/levels/levelrules.h"

#include "code/settings.h"

namespace tessary {

namespace {

// The fourth row of the visible list, where the initial scroll brings the highest open row.
constexpr int kRestingRow = 4;

// Numbers start at 1 and the vector at 0. A number outside the list answers false, and testing for
// 1 first keeps a zero or negative number from wrapping in the cast.
bool flagAt(const std::vector<bool>& flags, int number) {
    return number >= 1 && static_cast<std::size_t>(number) <= flags.size() &&
           flags[static_cast<std::size_t>(number - 1)];
}

}  // namespace

ListProgress ListProgress::read(const Settings& settings) {
    ListProgress p;
    p.totalLevels = settings.totalLevels;
    p.totalThemes = settings.totalThemes;
    p.puzzlesCompleted = settings.puzzlesCompleted;
    for (int k = 1; k <= p.totalLevels; ++k)
        p.levelUnlocked.push_back(settings.isLevelUnlocked(k));
    for (int j = 1; j <= p.totalThemes; ++j)
        p.themeUnlocked.push_back(settings.isThemeUnlocked(j));
    return p;
}

bool LevelRules::isLevelOpen(int level) const {
    return level == 1 || progress_.puzzlesCompleted >= puzzlesNeeded(level) ||
           flagAt(progress_.levelUnlocked, level);
}

bool LevelRules::isThemeOpen(int theme) const {
    return flagAt(progress_.themeUnlocked, theme);
}

// Runs to the end instead of stopping at the first locked level, since coins can open level 7
// while level 5 is still locked.
int LevelRules::highestOpenLevel() const {
    int highest = 1;
    for (int k = 1; k <= progress_.totalLevels; ++k)
        if (isLevelOpen(k)) highest = k;
    return highest;
}

int LevelRules::highestOpenTheme() const {
    int highest = 0;
    for (int j = 1; j <= progress_.totalThemes; ++j)
        if (isThemeOpen(j)) highest = j;
    return highest;
}

double LevelRules::initialScroll() const {
    // With 10 levels, theme 1 gives 105 x 7 + 60 = 795, which brings its row from 1210 to 415, the
    // height of row 4.
    if (const int t = highestOpenTheme(); t > 0)
        return kRowHeight * (progress_.totalLevels - kRestingRow + t) + kThemesGap;
    if (const int l = highestOpenLevel(); l > kRestingRow) return kRowHeight * (l - kRestingRow);
    return 0;
}

double LevelRules::themesScroll() const {
    constexpr double kHeadingRoom = 75;
    return kRowHeight * (progress_.totalLevels - kVisibleRowsAbove) + kHeadingRoom;
}

OpenChoice chooseOpen(bool completed, int solved, int puzzles) {
    return completed && solved >= puzzles ? OpenChoice::OfferReset : OpenChoice::Play;
}

}  // namespace tessary
