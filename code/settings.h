#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "code/content.h"
#include "platform/status.h"
#include "platform/target.h"
#include "platform/value.h"

namespace tessary {

class KvAnalytics;
class KvData;
class KvSound;

namespace platform {
class Leaderboard;
}

// The player's progress and the game's prices: the content, the current selection, the coin
// balance and the totals derived from the stored progress. Every persisted key is wrapped in an
// operation; every operation that changes a key saves the store before it returns, and every
// getter reads the store afresh, so the stored progress is always the truth.
//
// One player operation, one save: an operation that changes several keys (an unlock with its
// price, a paid hint with its count, a win with its prize, a reset) reaches the store as a single
// save, so that no crash can keep the price and lose the goods. The compound operations below do
// so themselves; a caller that strings several changes together holds a `SaveGroup` around them.
//
// Flags are read by the store's rule: absent and false are not set, anything else is set. While
// the store has no table (a damaged file) every getter therefore answers 0 or "set", and nothing
// is kept for that run.
class Settings {
  public:
    // While one exists, the changes of this class stay in the store's memory; when the outermost
    // one goes, everything changed meanwhile is saved at once. Getters see the changes at once.
    class SaveGroup {
      public:
        explicit SaveGroup(Settings& settings);
        ~SaveGroup();
        SaveGroup(const SaveGroup&) = delete;
        SaveGroup& operator=(const SaveGroup&) = delete;

      private:
        Settings& settings_;
    };

    Settings(platform::Target target, KvData& data, KvSound& sound, KvAnalytics& analytics,
             platform::Leaderboard& leaderboard);
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Attaches the records and validates them; on a fault returns its message and writes nothing.
    // Otherwise writes every missing key with its default (stored values are kept), saves, loads
    // the coin balance, computes the totals and applies the stored sound switch.
    platform::Status init(LoadedContent content);

    // A solved puzzle: its number becomes the stored count, its points are added to the level's
    // (theme's) score, the 40th (50th) marks the level (theme) completed; then the totals are
    // recomputed and, on `apple`, the new total score goes to the leaderboard.
    void savePuzzle(int level, int puzzle, int points);
    void saveTheme(int theme, int puzzle, int points);

    // Makes the level (theme) current at one more than its solved count.
    void loadLevel(int level);
    void loadTheme(int theme);
    // [stored puzzles completed, stored score].
    std::pair<int, int> getLevelInfo(int level) const;
    std::pair<int, int> getThemeInfo(int theme) const;

    // The coin balance: always equal to the stored `coins` after any operation of this class,
    // and changed only through `addCoins` and `useCoins`.
    int coins() const { return coins_; }
    void addCoins(int amount);
    // Does not refuse an amount above the balance: callers check `coins` first.
    void useCoins(int amount);

    bool isLevelUnlocked(int level) const;
    bool isThemeUnlocked(int theme) const;
    // Stores the unlock, saves and logs "LEVEL_UNLOCKED" ("THEME_UNLOCKED") with the play time in
    // minutes and the wins and hints in tens.
    void unlockLevel(int level);
    void unlockTheme(int theme);
    // Pays `packPrice` (`themePrice`) and unlocks, in one save, then logs as the unlock does.
    // Refuses, changing nothing, while the balance is below the price.
    bool buyLevel(int level);
    bool buyTheme(int theme);
    // Sets the stored count and score back to 0 and selects it at puzzle 0; unlocks and the
    // completed flag stay, so the levels its completion opened stay open.
    void resetLevel(int level);
    void resetTheme(int theme);
    bool getIsCompleted(int level) const;
    bool getIsThemeCompleted(int theme) const;

    // Absent until `setShowedContinue` is first called.
    platform::Value getShowedContinue() const;
    void setShowedContinue(const platform::Value& value);

    bool canShowAds() const;
    int getNumWins() const;
    void incNumWins();
    int getTotalTime() const;  // seconds
    void incTotalTime(int seconds);
    int getHintsUsed() const;
    void incHintsUsed();
    bool getDidReview() const;
    void setReviewed();
    bool didSubmitNewsletter() const;
    void submittedNewsletter();
    int getNumNews() const;
    void setNumNews(int count);
    // The stored tag; "" when the store holds something other than a string.
    std::string getNewsTag() const;
    void setNewsTag(const std::string& tag);
    int getNumOpens() const;
    void incNumOpens();
    bool getSound() const;
    // Stores the switch and saves; then volume 1 and `canPlaySound` on, or volume 0 and off.
    void setSound(bool on);
    bool didShowTutorial() const;
    void showedTutorial();
    int getNumAds() const;
    void incNumAds();
    int getVungleDay() const;
    void setVungleDay(int day);
    int getVungleCount() const;
    void setVungleCount(int count);
    void incVungleCount();

    // The derived totals, recomputed from the store: solved level puzzles (a completed level
    // counts 40 whatever its stored count), solved theme puzzles (50 per completed theme), and
    // the sum of every level and theme score.
    void updatePuzzlesCompleted();
    void updateThemesCompleted();
    void updateScore();

    // Puzzle P of level L or theme T (both from 1), or nullptr outside the content.
    const Puzzle* levelPuzzle(int level, int puzzle) const;
    const Puzzle* themePuzzle(int theme, int puzzle) const;

    // The content, level 1 and theme 1 first; empty until `init`.
    std::vector<LevelRecord> levels;
    std::vector<ThemeRecord> themes;
    int totalLevels = 0;
    int totalThemes = 0;
    // True until the main menu is first built in this run; the main menu clears it.
    bool firstLoad = true;

    // The current selection: a level or a theme (the other is none) and the puzzle within it.
    // Screens assign these directly.
    std::optional<int> levelNumber = 1;
    std::optional<int> themeNumber;
    int puzzleNumber = 1;

    // Prices and the prize, read where they are used.
    int puzzlePrize = 10;
    int removePrice = 100;
    int revealPrice = 100;
    int solvePrice = 300;
    int packPrice = 500;
    int themePrice = 500;

    // Derived totals (see the update operations).
    int puzzlesCompleted = 0;
    int themesCompleted = 0;
    int score = 0;

  private:
    // Saves now, or at the end of the open group.
    void commit();
    int storedNumber(const std::string& key) const;
    bool storedFlag(const std::string& key) const;
    // Reads, adds, stores and saves: a counter.
    void incrementStored(const std::string& key, int amount);
    void store(const std::string& key, const platform::Value& value);
    void submitScore();
    void logUnlock(const std::string& event);

    int coins_ = 0;
    int openGroups_ = 0;
    bool changedInGroup_ = false;
    bool scorePending_ = false;  // a solve inside a group submits once the group has saved
    bool isApple_;
    KvData& data_;
    KvSound& sound_;
    KvAnalytics& analytics_;
    platform::Leaderboard& leaderboard_;
};

// The per-level and per-theme keys: "level07Score", "theme03IsCompleted"; `field` is one of
// "PuzzlesCompleted", "Score", "IsUnlocked", "IsCompleted".
std::string levelKey(int level, const char* field);
std::string themeKey(int theme, const char* field);

}  // namespace tessary
