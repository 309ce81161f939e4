/*
 * Keeps the player's progress in a key-value store and derives the balance, totals and leaderboard
 * score from it. `init` has to run first: it fills in missing keys, then loads what is cached in
 * members. After that a change goes to the store's memory, then through `commit`, which saves at
 * once or leaves the save to the outermost `SaveGroup`. Stored values are read back through
 * `storedNumber` and `storedFlag` or straight from the store, and the totals are recomputed from
 * it rather than adjusted. On Apple a solved puzzle ends in `submitScore`, which also waits for an
 * open group.
 */
#include "code/settings.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "code/buildsettings.h"
#include "code/kvanalytics.h"
#include "code/kvdata.h"
#include "code/kvsound.h"
#include "platform/services.h"

namespace tessary {

namespace {

struct KeyDefault {
    const char* key;
    platform::Value value;
};

// The global keys in the order `init` writes them. `showedContinue` is not among them: it stays
// absent until the continue hint has first been shown.
const std::array<KeyDefault, 18>& globalDefaults() {
    // The row count is part of the type and has to change with the rows: a surplus row does not
    // compile, a missing one would leave an entry with a null key for `init` to write.
    static const std::array<KeyDefault, 18> defaults{{
        {"sound", true},
        {"coins", 0},
        {"puzzlesCompleted", 0},
        {"themesCompleted", 0},
        {"showAds", true},
        {"numWins", 0},
        {"didReview", false},
        {"totalTime", 0},
        {"hintsUsed", 0},
        {"submittedNewsletter", false},
        {"gaveNewsletterCoins", false},
        {"numNews", 0},
        {"newsTag", "none"},
        {"numOpens", 0},
        {"showedTutorial", false},
        {"numAds", 0},
        {"vungleDay", 0},
        {"vungleCount", 0},
    }};
    return defaults;
}

// The four keys of each level and theme, in the order `init` writes them.
struct RecordKeyDefault {
    // Appended to the numbered stem, so one row here stands for a key in every level and every
    // theme.
    const char* field;
    platform::Value value;
};
const std::array<RecordKeyDefault, 4>& recordDefaults() {
    static const std::array<RecordKeyDefault, 4> defaults{{
        {"PuzzlesCompleted", 0},
        {"Score", 0},
        {"IsUnlocked", false},
        {"IsCompleted", false},
    }};
    return defaults;
}

// Level 7 with "Score" gives "level07Score"; two digits are a minimum, so 100 gives
// "level100Score". Saved progress is found under these exact names, so a changed format would make
// it unreachable.
std::string numberedKey(const char* stem, int number, const char* field) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", number);
    return std::string(stem) + digits + field;
}

// The game stores whole numbers only; anything else (a hand-edited file) is brought into range
// rather than trusted.
int wholeNumber(double value) {
    // NaN compares false with everything, so it would slip past both range checks below into a
    // cast that is undefined for it.
    if (std::isnan(value)) return 0;
    constexpr double kMax = std::numeric_limits<int>::max();
    constexpr double kMin = std::numeric_limits<int>::min();
    // Clamped before the cast, which is undefined for values outside int. Within range the cast
    // drops the fraction: 3.7 becomes 3 and -3.7 becomes -3.
    if (value >= kMax) return std::numeric_limits<int>::max();
    if (value <= kMin) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

std::string levelKey(int level, const char* field) {
    return numberedKey("level", level, field);
}

std::string themeKey(int theme, const char* field) {
    return numberedKey("theme", theme, field);
}

// Holds the store, sound, analytics and leaderboard by reference, so they must outlive this
// object. Nothing is read from the store until `init`.
Settings::Settings(platform::Target target, KvData& data, KvSound& sound, KvAnalytics& analytics,
                   platform::Leaderboard& leaderboard)
    : isApple_(target == platform::Target::Apple),
      data_(data),
      sound_(sound),
      analytics_(analytics),
      leaderboard_(leaderboard) {}

Settings::SaveGroup::SaveGroup(Settings& settings) : settings_(settings) {
    ++settings_.openGroups_;
}

// Only the outermost group acts. With `buyLevel` called under a caller's own group the count runs
// 1, 2, 1: the inner group ends without saving, and the caller's end brings it to 0 and saves
// both.
Settings::SaveGroup::~SaveGroup() {
    if (--settings_.openGroups_ > 0) return;
    if (settings_.changedInGroup_) {
        settings_.changedInGroup_ = false;
        settings_.data_.save();
    }
    // Comes after the save, and with the count already at 0, so `submitScore` sends instead of
    // deferring again. Several solves in one group lead to one submission, with the latest score.
    if (settings_.scorePending_) {
        settings_.scorePending_ = false;
        settings_.submitScore();
    }
}

// Methods that change several keys set them all first and call this once, which makes them a
// single save even without a group.
void Settings::commit() {
    if (openGroups_ > 0) {
        changedInGroup_ = true;
        return;
    }
    data_.save();
}

platform::Status Settings::init(LoadedContent content) {
    // Moved in before validation, so the totals are known and the records stay attached even when
    // a fault is returned.
    levels = std::move(content.levels);
    themes = std::move(content.themes);
    totalLevels = static_cast<int>(levels.size());
    totalThemes = static_cast<int>(themes.size());

    if (platform::Status valid = validateContent(levels, themes); !valid) return valid;

    // Defaults go in before anything is read below. With 2 levels and 3 themes that is 18 + 8 + 12
    // = 38 keys, followed by one save.
    for (const KeyDefault& d : globalDefaults())
        data_.setIfNew(d.key, d.value);
    for (int l = 1; l <= totalLevels; ++l)
        for (const RecordKeyDefault& d : recordDefaults())
            data_.setIfNew(levelKey(l, d.field), d.value);
    for (int t = 1; t <= totalThemes; ++t)
        for (const RecordKeyDefault& d : recordDefaults())
            data_.setIfNew(themeKey(t, d.field), d.value);
    commit();

    // The balance is cached from here on; `addCoins` and `useCoins` update the member and the key
    // together.
    coins_ = storedNumber("coins");
    updatePuzzlesCompleted();
    updateThemesCompleted();
    updateScore();
    // Stores the switch again and brings the sound wrapper into line with it.
    setSound(storedFlag("sound"));
    return platform::Status::ok();
}

// `puzzle` replaces the stored count instead of adding one to it, which fits the number
// `loadLevel` selects: a count of 12 selects 13, and solving that stores 13.
void Settings::savePuzzle(int level, int puzzle, int points) {
    data_.set(levelKey(level, "PuzzlesCompleted"), puzzle);
    data_.set(levelKey(level, "Score"), data_.get(levelKey(level, "Score")).number() + points);
    // Set only on the exact last number and never cleared in this class, so the mark survives a
    // later reset.
    if (puzzle == kPuzzlesPerLevel) data_.set(levelKey(level, "IsCompleted"), true);
    commit();
    updatePuzzlesCompleted();
    updateScore();
    // Must follow `updateScore`, because it sends the `score` member and not the stored values.
    submitScore();
}

// Works as `savePuzzle` does on the theme's keys, but refreshes `themesCompleted` and leaves
// `puzzlesCompleted` alone.
void Settings::saveTheme(int theme, int puzzle, int points) {
    data_.set(themeKey(theme, "PuzzlesCompleted"), puzzle);
    data_.set(themeKey(theme, "Score"), data_.get(themeKey(theme, "Score")).number() + points);
    if (puzzle == kPuzzlesPerTheme) data_.set(themeKey(theme, "IsCompleted"), true);
    commit();
    updateThemesCompleted();
    updateScore();
    submitScore();
}

void Settings::loadLevel(int level) {
    // The addition runs in double and is clamped afterwards, so a huge stored count cannot
    // overflow. A level with all 40 solved selects 41, one past its last puzzle.
    puzzleNumber = wholeNumber(data_.get(levelKey(level, "PuzzlesCompleted")).number() + 1);
    levelNumber = level;
    themeNumber.reset();
}

void Settings::loadTheme(int theme) {
    puzzleNumber = wholeNumber(data_.get(themeKey(theme, "PuzzlesCompleted")).number() + 1);
    levelNumber.reset();
    themeNumber = theme;
}

// Gives the raw stored count: a completed level that was reset shows 0 here, although
// `updatePuzzlesCompleted` still counts it as 40.
std::pair<int, int> Settings::getLevelInfo(int level) const {
    return {storedNumber(levelKey(level, "PuzzlesCompleted")),
            storedNumber(levelKey(level, "Score"))};
}

std::pair<int, int> Settings::getThemeInfo(int theme) const {
    return {storedNumber(themeKey(theme, "PuzzlesCompleted")),
            storedNumber(themeKey(theme, "Score"))};
}

void Settings::addCoins(int amount) {
    // Added in double because an int sum could overflow, which is undefined; the result stops at
    // the largest int instead.
    coins_ = wholeNumber(static_cast<double>(coins_) + amount);
    store("coins", coins_);
}

void Settings::useCoins(int amount) {
    // A balance of 50 less 100 is kept and stored as -50, hence the price checks in `buyLevel` and
    // `buyTheme`.
    coins_ = wholeNumber(static_cast<double>(coins_) - amount);
    store("coins", coins_);
}

bool Settings::isLevelUnlocked(int level) const {
    return storedFlag(levelKey(level, "IsUnlocked"));
}

bool Settings::isThemeUnlocked(int theme) const {
    return storedFlag(themeKey(theme, "IsUnlocked"));
}

// Takes no coins; `buyLevel` is the paid way.
void Settings::unlockLevel(int level) {
    store(levelKey(level, "IsUnlocked"), true);
    logUnlock("LEVEL_UNLOCKED");
}

void Settings::unlockTheme(int theme) {
    store(themeKey(theme, "IsUnlocked"), true);
    logUnlock("THEME_UNLOCKED");
}

bool Settings::buyLevel(int level) {
    // A balance equal to the price is enough: 500 coins buy a 500 pack and leave 0, while 499 are
    // refused.
    if (coins_ < packPrice) return false;
    {
        // The braces end the group, and so trigger the save, before the unlock is logged. Calling
        // `unlockLevel` here instead would log while the save is still pending.
        const SaveGroup group(*this);
        useCoins(packPrice);
        store(levelKey(level, "IsUnlocked"), true);
    }
    logUnlock("LEVEL_UNLOCKED");
    return true;
}

bool Settings::buyTheme(int theme) {
    if (coins_ < themePrice) return false;
    {
        const SaveGroup group(*this);
        useCoins(themePrice);
        store(themeKey(theme, "IsUnlocked"), true);
    }
    logUnlock("THEME_UNLOCKED");
    return true;
}

// The recomputed total is not sent to the leaderboard; the next solve does that.
void Settings::resetLevel(int level) {
    data_.set(levelKey(level, "PuzzlesCompleted"), 0);
    data_.set(levelKey(level, "Score"), 0);
    commit();
    levelNumber = level;
    // No puzzle has number 0, so `levelPuzzle` answers nullptr until a real one is selected.
    puzzleNumber = 0;
    updatePuzzlesCompleted();
    updateScore();
}

void Settings::resetTheme(int theme) {
    data_.set(themeKey(theme, "PuzzlesCompleted"), 0);
    data_.set(themeKey(theme, "Score"), 0);
    commit();
    themeNumber = theme;
    puzzleNumber = 0;
    updateThemesCompleted();
    updateScore();
}

bool Settings::getIsCompleted(int level) const {
    return storedFlag(levelKey(level, "IsCompleted"));
}

bool Settings::getIsThemeCompleted(int theme) const {
    return storedFlag(themeKey(theme, "IsCompleted"));
}

platform::Value Settings::getShowedContinue() const {
    // Handed out as stored, not as a flag, so that a caller can tell absent from false.
    return data_.get("showedContinue");
}

void Settings::setShowedContinue(const platform::Value& value) {
    store("showedContinue", value);
}

bool Settings::canShowAds() const {
    return storedFlag("showAds");
}

int Settings::getNumWins() const {
    return storedNumber("numWins");
}

void Settings::incNumWins() {
    incrementStored("numWins", 1);
}

int Settings::getTotalTime() const {
    return storedNumber("totalTime");
}

void Settings::incTotalTime(int seconds) {
    incrementStored("totalTime", seconds);
}

int Settings::getHintsUsed() const {
    return storedNumber("hintsUsed");
}

void Settings::incHintsUsed() {
    incrementStored("hintsUsed", 1);
}

bool Settings::getDidReview() const {
    return storedFlag("didReview");
}

void Settings::setReviewed() {
    store("didReview", true);
}

bool Settings::didSubmitNewsletter() const {
    return storedFlag("submittedNewsletter");
}

void Settings::submittedNewsletter() {
    store("submittedNewsletter", true);
}

int Settings::getNumNews() const {
    return storedNumber("numNews");
}

void Settings::setNumNews(int count) {
    store("numNews", count);
}

std::string Settings::getNewsTag() const {
    return data_.get("newsTag").string();
}

void Settings::setNewsTag(const std::string& tag) {
    store("newsTag", tag);
}

int Settings::getNumOpens() const {
    return storedNumber("numOpens");
}

void Settings::incNumOpens() {
    incrementStored("numOpens", 1);
}

bool Settings::getSound() const {
    return storedFlag("sound");
}

void Settings::setSound(bool on) {
    store("sound", on);
    sound_.setVolume(on ? 1 : 0);
    sound_.canPlaySound = on;
}

bool Settings::didShowTutorial() const {
    return storedFlag("showedTutorial");
}

void Settings::showedTutorial() {
    store("showedTutorial", true);
}

int Settings::getNumAds() const {
    return storedNumber("numAds");
}

void Settings::incNumAds() {
    incrementStored("numAds", 1);
}

int Settings::getVungleDay() const {
    return storedNumber("vungleDay");
}

void Settings::setVungleDay(int day) {
    store("vungleDay", day);
}

int Settings::getVungleCount() const {
    return storedNumber("vungleCount");
}

void Settings::setVungleCount(int count) {
    store("vungleCount", count);
}

void Settings::incVungleCount() {
    incrementStored("vungleCount", 1);
}

// The sums run in double, as the store keeps numbers, so that no stored value can overflow them.
void Settings::updatePuzzlesCompleted() {
    double total = 0;
    // The completed mark outranks the stored count: a completed level reset to 0 and another at 12
    // give 40 + 12 = 52.
    for (int l = 1; l <= totalLevels; ++l)
        total += getIsCompleted(l) ? kPuzzlesPerLevel
                                   : data_.get(levelKey(l, "PuzzlesCompleted")).number();
    puzzlesCompleted = wholeNumber(total);
}

// Despite the name, the result counts puzzles, not themes: one completed theme and another at 7
// give 50 + 7 = 57.
void Settings::updateThemesCompleted() {
    double total = 0;
    for (int t = 1; t <= totalThemes; ++t)
        total += getIsThemeCompleted(t) ? kPuzzlesPerTheme
                                        : data_.get(themeKey(t, "PuzzlesCompleted")).number();
    themesCompleted = wholeNumber(total);
}

// Completion plays no part here, so a level that was reset adds 0 even when it is marked
// completed.
void Settings::updateScore() {
    double total = 0;
    for (int l = 1; l <= totalLevels; ++l)
        total += data_.get(levelKey(l, "Score")).number();
    for (int t = 1; t <= totalThemes; ++t)
        total += data_.get(themeKey(t, "Score")).number();
    score = wholeNumber(total);
}

// The pointer leads into `levels` and is good only while that vector is left unchanged.
const Puzzle* Settings::levelPuzzle(int level, int puzzle) const {
    // Checked while still signed: after the cast to `std::size_t` a negative index would become a
    // huge one.
    if (level < 1 || level > static_cast<int>(levels.size())) return nullptr;
    const LevelRecord& record = levels[static_cast<std::size_t>(level - 1)];
    if (puzzle < 1 || puzzle > static_cast<int>(record.size())) return nullptr;
    return &record[static_cast<std::size_t>(puzzle - 1)];
}

const Puzzle* Settings::themePuzzle(int theme, int puzzle) const {
    if (theme < 1 || theme > static_cast<int>(themes.size())) return nullptr;
    // The record's `levels` are the theme's puzzles, not game levels.
    const std::vector<Puzzle>& record = themes[static_cast<std::size_t>(theme - 1)].levels;
    if (puzzle < 1 || puzzle > static_cast<int>(record.size())) return nullptr;
    return &record[static_cast<std::size_t>(puzzle - 1)];
}

int Settings::storedNumber(const std::string& key) const {
    // Clamping happens on reading, so an out-of-range value in the store is left as it is there.
    return wholeNumber(data_.get(key).number());
}

bool Settings::storedFlag(const std::string& key) const {
    // Even a stored 0 counts as set, so a flag has to be switched off with `false`.
    return data_.get(key).isSet();
}

void Settings::incrementStored(const std::string& key, int amount) {
    // The sum is stored unclamped as a double; the getters bring it into int range.
    store(key, data_.get(key).number() + amount);
}

void Settings::store(const std::string& key, const platform::Value& value) {
    data_.set(key, value);
    commit();
}

void Settings::submitScore() {
    if (!isApple_) return;
    // The score goes out once it is saved.
    if (openGroups_ > 0) {
        // Only the wish is noted; the group's end sends whatever `score` is by then.
        scorePending_ = true;
        return;
    }
    // The result is not awaited: a failed submission changes nothing here.
    leaderboard_.submitScore(std::string(buildsettings::kLeaderboardCategory), score);
}

void Settings::logUnlock(const std::string& event) {
    // Whole minutes and tens, rounded down, from the counters as stored at this moment.
    const auto stored = [this](const char* key, double by) {
        // With 3725 seconds, 19 wins and 9 hints the event carries 62, 1 and 0.
        return static_cast<long long>(wholeNumber(std::floor(data_.get(key).number() / by)));
    };
    analytics_.logEvent(event, AnalyticsParams{
                                   {"totalTimeMinutes", stored("totalTime", 60)},
                                   {"numWinsInTens", stored("numWins", 10)},
                                   {"hintsUsedInTens", stored("hintsUsed", 10)},
                               });
}

}  // namespace tessary
