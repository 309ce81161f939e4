#pragma once

#include <utility>
#include <vector>

namespace tessary {

class Settings;

// What the level list is built from: the solved count and the unlocks, read once per build.
struct ListProgress {
    int totalLevels = 0;
    int totalThemes = 0;
    int puzzlesCompleted = 0;         // solved level puzzles, a completed level counting 40
    std::vector<bool> levelUnlocked;  // [k - 1]: level k unlocked with coins
    std::vector<bool> themeUnlocked;  // [j - 1]: theme j unlocked with coins

    static ListProgress read(const Settings& settings);
};

// The rules of the level list, without any drawing: which levels and themes are open, what a
// locked one asks for, where each row sits and where the list scrolls to.
class LevelRules {
  public:
    static constexpr int kPuzzlesPerOpening = 30;  // solved level puzzles that open the next level
    static constexpr double kRowHeight = 105;
    static constexpr double kFirstRowY = 100;
    static constexpr double kThemesGap = 60;  // extra room for the heading between the parts
    static constexpr double kHeadingAbove = 10;
    static constexpr int kVisibleRowsAbove = 3;  // rows above the one the initial scroll shows

    explicit LevelRules(ListProgress progress) : progress_(std::move(progress)) {}

    // Level 1 always; level k once kPuzzlesPerOpening x (k - 1) level puzzles are solved, or
    // unlocked with coins.
    bool isLevelOpen(int level) const;
    // Only by unlocking.
    bool isThemeOpen(int theme) const;
    // L: the highest open level (at least 1); T: the highest open theme, 0 when none is.
    int highestOpenLevel() const;
    int highestOpenTheme() const;

    // The solved level puzzles at which a level opens by itself.
    static int puzzlesNeeded(int level) { return (level - 1) * kPuzzlesPerOpening; }
    // How many more the unlock question asks for.
    int puzzlesStillNeeded(int level) const {
        return puzzlesNeeded(level) - progress_.puzzlesCompleted;
    }

    // Centre heights in the list's content, measured down from its top.
    static double levelRowY(int level) { return kFirstRowY + (level - 1) * kRowHeight; }
    double headingY() const {
        return kFirstRowY + progress_.totalLevels * kRowHeight - kHeadingAbove;
    }
    double themeRowY(int theme) const {
        return kFirstRowY + kThemesGap + (progress_.totalLevels + theme - 1) * kRowHeight;
    }
    double comingSoonY() const {
        return kFirstRowY + kThemesGap +
               (progress_.totalLevels + progress_.totalThemes) * kRowHeight;
    }

    // How far the list scrolls on entry: the highest open theme, else the highest open level
    // beyond the fourth, brought to the fourth row; otherwise it stays at the top.
    double initialScroll() const;
    // How far the themes shortcut scrolls: the heading to 330, theme 1 to 400.
    double themesScroll() const;

    const ListProgress& progress() const { return progress_; }

  private:
    ListProgress progress_;
};

// What a touch on an open level or theme does: play it, or, once every puzzle of it has been
// solved, offer to reset it.
enum class OpenChoice { Play, OfferReset };
OpenChoice chooseOpen(bool completed, int solved, int puzzles);

// Whether the balance pays for an unlock; exactly the price is enough.
inline bool canAfford(int coins, int price) {
    return coins >= price;
}

}  // namespace tessary
