// The progress model: the keys `init` writes, write-through, the derived totals, the selection,
// and the leaderboard, analytics and sound effects of its operations.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "code/content.h"
#include "code/kvanalytics.h"
#include "code/kvdata.h"
#include "code/kvsound.h"
#include "code/settings.h"
#include "fakes.h"
#include "files.h"
#include "tests/content_fixture.h"

namespace tessary {
namespace {

using platform::Value;

// A box in memory that remembers the order of `setIfNew` calls and what each save wrote.
class RecordingStore final : public platform::MemoryBoxStore {
  public:
    // The key is noted before the base class decides whether to store it, so the list holds calls,
    // not effects: a key that is already in the box is listed too, and a second `init` on the same
    // box appends all its keys again.
    void setIfNew(const std::string& key, const Value& value) override {
        setIfNewKeys.push_back(key);
        MemoryBoxStore::setIfNew(key, value);
    }
    // The copy of the entries is taken at the moment of the save. A value set afterwards is in
    // `entries()` but not in `saved`, and that difference is how the tests tell a change that was
    // saved from one that was merely set.
    platform::Status save() override {
        saved = entries_;
        return MemoryBoxStore::save();
    }
    // Stands for what a previous run left in the box.
    void preload(const std::string& key, const Value& value) { entries_[key] = value; }

    std::vector<std::string> setIfNewKeys;
    std::map<std::string, Value> saved;  // the entries as of the last save
};

// Pads numbers below 10 with one zero and leaves the others alone: 7 gives "07", 40 gives "40".
// The expected keys are built here and not with `levelKey` or `themeKey`, so a mistake in those
// can't slip into both sides of a comparison.
std::string twoDigits(int n) {
    std::string digits = std::to_string(n);
    if (n < 10) digits.insert(digits.begin(), '0');
    return digits;
}

// Every key an empty store holds after `init`, with its default, in the order it is written.
std::vector<std::pair<std::string, Value>> expectedDefaults() {
    // These 18 keys come before the numbered ones. `showedContinue` is left out on purpose: `init`
    // must not write it, since its absence has a meaning of its own.
    std::vector<std::pair<std::string, Value>> keys{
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
    };
    // All levels come first, then all themes, and each number contributes its four keys together.
    // The order matters, because the list is compared with the recorded order of the calls.
    for (const char* stem : {"level", "theme"}) {
        // The comparison goes through `std::string` because `==` on two `const char*` would
        // compare addresses, not text.
        const int count = std::string(stem) == "level" ? kLevelCount : kThemeCount;
        for (int n = 1; n <= count; ++n) {
            const std::string prefix = stem + twoDigits(n);
            keys.emplace_back(prefix + "PuzzlesCompleted", 0);
            keys.emplace_back(prefix + "Score", 0);
            keys.emplace_back(prefix + "IsUnlocked", false);
            keys.emplace_back(prefix + "IsCompleted", false);
        }
    }
    return keys;
}

// The trace lines of one kind, without their time.
std::vector<nlohmann::json> traced(platform::Runtime& runtime, const std::string& ev) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(runtime.trace().recent());
    for (std::string line; std::getline(in, line);) {
        // A line that is not valid JSON makes `parse` throw, which fails the calling test instead
        // of quietly shortening the result.
        nlohmann::json j = nlohmann::json::parse(line);
        if (j["ev"] != ev) continue;
        // The time differs from run to run, and the kind is the same for all lines kept here. With
        // both gone, the rest can be compared with a literal.
        j.erase("t");
        j.erase("ev");
        lines.push_back(j);
    }
    return lines;
}

// The progress model of one target on a recording store in memory.
struct Model {
    // With no box given, the model makes a RecordingStore, keeps a plain pointer to it for the
    // tests and hands the ownership to `data`. The members are initialised in the order of their
    // declaration, so `store` has to stay before `data`: it tests `box`, which is empty once
    // `data` has moved from it.
    explicit Model(const std::string& target = "none",
                   std::unique_ptr<platform::BoxStore> box = nullptr)
        : rt(platform::DeviceInfo{testing::targetNamed(target)}),
          store(box ? nullptr : new RecordingStore),
          data(box ? std::move(box) : std::unique_ptr<platform::BoxStore>(store), "box",
               rt.runtime.trace()),
          sound(rt.runtime.target(), rt.runtime.mixer(), rt.runtime.eventSounds()),
          analytics(rt.runtime.target(), rt.runtime.analytics()),
          settings(rt.runtime.target(), data, sound, analytics, rt.runtime.leaderboard()) {}

    // A second run on what this one stored.
    std::unique_ptr<Settings> again() {
        // The new object shares the box and the wrappers with the first but has fields of its own,
        // so whatever it knows of the earlier run must come out of the box. The caller still has
        // to call `init` on it.
        return std::make_unique<Settings>(rt.runtime.target(), data, sound, analytics,
                                          rt.runtime.leaderboard());
    }
    // A failed ASSERT leaves this helper, not the test that called it, so the test runs on after
    // the failure has been reported.
    void initOk() { ASSERT_TRUE(settings.init(testing::validContent()).isOk()); }

    testing::TestRuntime rt;
    RecordingStore* store;  // owned by `data`; null when the model runs on a given box
    KvData data;
    KvSound sound;
    KvAnalytics analytics;
    Settings settings;
};

// The first half takes the empty box through `init` and compares keys, order, values and the saved
// copy. The second half changes some values and runs `init` on a fresh Settings, which must leave
// the box as it was.
TEST(SettingsInit, WritesExactlyTheDefaultsInOrderAndASecondRunChangesNothing) {
    Model m;
    m.initOk();
    const auto expected = expectedDefaults();
    // 18 single keys and four for each of the 40 levels and 6 themes: 18 + 46 * 4 = 202. The
    // literal guards the list itself, which would otherwise follow any change of `kLevelCount` or
    // `kThemeCount` unnoticed.
    ASSERT_EQ(expected.size(), 202u);

    std::vector<std::string> order;
    std::map<std::string, Value> values;
    for (const auto& [key, value] : expected) {
        order.push_back(key);
        values[key] = value;
    }
    // This has to stand before the second `init` below, which would add its own calls to the
    // recorded keys.
    EXPECT_EQ(m.store->setIfNewKeys, order);
    EXPECT_EQ(m.store->entries(), values);
    EXPECT_EQ(m.store->saved, values);  // saved, not only set
    EXPECT_FALSE(m.settings.getShowedContinue().isSet());
    EXPECT_EQ(m.settings.totalLevels, 40);
    EXPECT_EQ(m.settings.totalThemes, 6);

    // The player plays; the next run must keep every value.
    m.settings.addCoins(120);
    m.settings.savePuzzle(3, 1, 97);
    m.settings.setSound(false);
    m.settings.setReviewed();
    m.settings.setShowedContinue(1);
    const std::map<std::string, Value> before = m.store->entries();
    auto next = m.again();
    ASSERT_TRUE(next->init(testing::validContent()).isOk());
    EXPECT_EQ(m.store->entries(), before);
    EXPECT_EQ(next->coins(), 120);
    // The score is not among the stored defaults as a total. The fresh object gets its 97 from
    // level 3, the one level with a score in the box.
    EXPECT_EQ(next->score, 97);
}

// Validation has to come before the first write. If `init` stored its defaults first, the box
// would not be empty here and a save would have been counted. The sound switch stays off as well,
// since it is applied by a successful `init`.
TEST(SettingsInit, ContentThatFailsValidationWritesNothing) {
    Model m;
    LoadedContent content = testing::validContent();
    // Twelve letters, one more than the limit of 11. The indexes count from 0 and the message from
    // 1, so `themes[3].levels[8]` is reported as theme 4, puzzle 9. Entry 0 of a puzzle is its
    // answer.
    content.themes[3].levels[8][0] = "abcdefghijkl";
    const platform::Status status = m.settings.init(std::move(content));
    EXPECT_EQ(status.message(), "Theme 4, puzzle 9 answer is > 11 letters.");
    EXPECT_TRUE(m.store->entries().empty());
    EXPECT_EQ(m.store->saves(), 0);
    EXPECT_FALSE(m.sound.canPlaySound);
}

TEST(SettingsInit, LoadsTheBalanceAndTheTotalsFromThePreviousRun) {
    Model m;
    m.store->preload("coins", 730);
    m.store->preload("level01IsCompleted", true);  // completed, then reset: still counts 40
    m.store->preload("level01PuzzlesCompleted", 0);
    m.store->preload("level01Score", 120);
    m.store->preload("level02PuzzlesCompleted", 12);
    m.store->preload("level02Score", 1100);
    m.store->preload("theme03IsCompleted", true);
    m.store->preload("theme03PuzzlesCompleted", 50);
    m.store->preload("theme03Score", 4900);
    m.store->preload("theme06PuzzlesCompleted", 7);
    m.store->preload("theme06Score", 650);
    m.initOk();
    EXPECT_EQ(m.settings.coins(), 730);
    // Level 1 has its completed flag set and a stored count of 0, and gives 40. Level 2 is not
    // completed and gives its count, 12. The sum is 52.
    EXPECT_EQ(m.settings.puzzlesCompleted, 40 + 12);
    // Despite its name this counts puzzles solved in themes, not themes: 50 for the completed
    // theme 3 and 7 for theme 6, which makes 57.
    EXPECT_EQ(m.settings.themesCompleted, 50 + 7);
    EXPECT_EQ(m.settings.score, 120 + 1100 + 4900 + 650);
    // Each preloaded key is also one of the defaults, so `init` fills in the others around them
    // and the total stays at 202.
    EXPECT_EQ(m.store->entries().size(), 202u);
}

TEST(SettingsSound, InitAppliesTheStoredSwitchToTheSoundWrapper) {
    struct Case {
        const char* target;
        std::optional<Value> stored;  // none: a first run
        bool on;
    };
    const Case cases[] = {
        {"none", std::nullopt, true},  {"apple", Value(false), false},
        {"google", Value(true), true}, {"amazon", Value(false), false},
        {"windows", Value(0), true},  // a flag: 0 is set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Model m(c.target);
        if (c.stored) m.store->preload("sound", *c.stored);
        const platform::SoundHandle click = m.sound.loadSound("sounds/click.wav");
        // Targets `google` and `amazon` play through the event sounds, the other targets in the
        // table through the mixer's sounds. The reference picks the fake that has to hear the
        // click, so a wrapper that used the wrong one would leave it silent.
        testing::FakeSounds& backEnd =
            std::string(c.target) == "google" || std::string(c.target) == "amazon"
                ? *m.rt.eventSounds
                : *m.rt.sounds;
        backEnd.volume = 0.5;  // neither value, so that init must set it
        m.sound.playSound(click);
        EXPECT_TRUE(backEnd.played.empty()) << "heard before init";

        m.initOk();
        EXPECT_EQ(m.sound.canPlaySound, c.on);
        EXPECT_EQ(backEnd.volume, c.on ? 1 : 0);
        // In the `windows` row the box held the number 0, yet the saved value is compared with
        // `true`: what is stored after `init` is the switch as the flag rule reads it.
        EXPECT_EQ(m.store->saved.at("sound"), Value(c.on));
        m.sound.playSound(click);
        EXPECT_EQ(backEnd.played.size(), c.on ? 1u : 0u);

        // The switch flips both ways with the next play.
        m.settings.setSound(!c.on);
        EXPECT_EQ(m.settings.getSound(), !c.on);
        EXPECT_EQ(backEnd.volume, c.on ? 0 : 1);
        m.sound.playSound(click);
        // The count is 1 in both directions. Starting on, the first click was heard and the one
        // after the flip is not (1 + 0). Starting off, it is the other way round (0 + 1).
        EXPECT_EQ(backEnd.played.size(), 1u);
    }
}

// Every changing operation has stored its effect and saved it before it returns.
TEST(SettingsWriteThrough, EveryChangeIsSavedBeforeTheOperationReturns) {
    struct Case {
        const char* what;
        std::function<void(Settings&)> change;
        const char* key;
        Value stored;
    };
    // The expected values follow from the preloads below. With 500 coins, adding 50 gives 550 and
    // using 700 gives -200, as `useCoins` has no floor. `savePuzzle(7, 13, 98)` stores the puzzle
    // number 13 as the count, not the old 12 plus one by addition, and adds its points to the
    // score: 300 + 98 = 398. Theme 5 has no preloaded score, so it ends at 100.
    const Case cases[] = {
        {"addCoins", [](Settings& s) { s.addCoins(50); }, "coins", 550},
        {"useCoins", [](Settings& s) { s.useCoins(100); }, "coins", 400},
        {"useCoins below zero", [](Settings& s) { s.useCoins(700); }, "coins", -200},
        {"incNumWins", [](Settings& s) { s.incNumWins(); }, "numWins", 4},
        {"incTotalTime", [](Settings& s) { s.incTotalTime(95); }, "totalTime", 195},
        {"incHintsUsed", [](Settings& s) { s.incHintsUsed(); }, "hintsUsed", 1},
        {"setReviewed", [](Settings& s) { s.setReviewed(); }, "didReview", true},
        {"submittedNewsletter", [](Settings& s) { s.submittedNewsletter(); }, "submittedNewsletter",
         true},
        {"setNumNews", [](Settings& s) { s.setNumNews(4); }, "numNews", 4},
        {"setNewsTag", [](Settings& s) { s.setNewsTag("b17"); }, "newsTag", "b17"},
        {"incNumOpens", [](Settings& s) { s.incNumOpens(); }, "numOpens", 1},
        {"setSound", [](Settings& s) { s.setSound(false); }, "sound", false},
        {"showedTutorial", [](Settings& s) { s.showedTutorial(); }, "showedTutorial", true},
        {"incNumAds", [](Settings& s) { s.incNumAds(); }, "numAds", 1},
        {"setVungleDay", [](Settings& s) { s.setVungleDay(19723); }, "vungleDay", 19723},
        {"setVungleCount", [](Settings& s) { s.setVungleCount(6); }, "vungleCount", 6},
        {"incVungleCount", [](Settings& s) { s.incVungleCount(); }, "vungleCount", 1},
        {"setShowedContinue", [](Settings& s) { s.setShowedContinue(1); }, "showedContinue", 1},
        {"unlockLevel", [](Settings& s) { s.unlockLevel(9); }, "level09IsUnlocked", true},
        {"unlockTheme", [](Settings& s) { s.unlockTheme(2); }, "theme02IsUnlocked", true},
        {"savePuzzle count", [](Settings& s) { s.savePuzzle(7, 13, 98); },
         "level07PuzzlesCompleted", 13},
        {"savePuzzle score", [](Settings& s) { s.savePuzzle(7, 13, 98); }, "level07Score", 398},
        {"savePuzzle 40", [](Settings& s) { s.savePuzzle(7, 40, 98); }, "level07IsCompleted", true},
        {"saveTheme count", [](Settings& s) { s.saveTheme(5, 22, 100); }, "theme05PuzzlesCompleted",
         22},
        {"saveTheme score", [](Settings& s) { s.saveTheme(5, 22, 100); }, "theme05Score", 100},
        {"saveTheme 50", [](Settings& s) { s.saveTheme(5, 50, 100); }, "theme05IsCompleted", true},
        {"resetLevel count", [](Settings& s) { s.resetLevel(7); }, "level07PuzzlesCompleted", 0},
        {"resetLevel score", [](Settings& s) { s.resetLevel(7); }, "level07Score", 0},
        {"resetTheme count", [](Settings& s) { s.resetTheme(5); }, "theme05PuzzlesCompleted", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a model and a box of its own, so no row depends on what the one before it
        // changed.
        Model m;
        m.store->preload("coins", 500);
        m.store->preload("numWins", 3);
        m.store->preload("totalTime", 100);
        m.store->preload("level07PuzzlesCompleted", 12);
        m.store->preload("level07Score", 300);
        m.store->preload("theme05PuzzlesCompleted", 21);
        m.initOk();
        // Read after `init`, which saves too. Only the operation under test may add to the count
        // from here.
        const int savesBefore = m.store->saves();
        c.change(m.settings);
        // Exactly one more, also for `savePuzzle` and `saveTheme`, which change a count, a score
        // and sometimes a completed flag in one call.
        EXPECT_EQ(m.store->saves(), savesBefore + 1);
        // Stops the test with a clear failure if the key was not saved. The `at` below would throw
        // instead.
        ASSERT_TRUE(m.store->saved.count(c.key));
        EXPECT_EQ(m.store->saved.at(c.key), c.stored);
        // The balance is held by the model as well as by the box. The two must agree after each
        // operation, including those that have nothing to do with coins.
        EXPECT_EQ(m.settings.coins(), m.store->saved.at("coins").number());
    }
}

// An operation that changes several keys saves once, after all of them: a crash can then keep
// either everything or nothing of it, never the price without the goods.
TEST(SettingsOneSave, CompoundOperationsSaveOnceAfterAllTheirKeys) {
    struct Case {
        const char* what;
        std::function<void(Settings&)> operation;
        std::map<std::string, Value> saved;  // in the one save
    };
    // Every row starts with 600 coins. Both purchases leave 100, so a level and a theme each cost
    // 500 here.
    const Case cases[] = {
        {"buyLevel",
         [](Settings& s) { EXPECT_TRUE(s.buyLevel(9)); },
         {{"coins", 100}, {"level09IsUnlocked", true}}},
        {"buyTheme",
         [](Settings& s) { EXPECT_TRUE(s.buyTheme(2)); },
         {{"coins", 100}, {"theme02IsUnlocked", true}}},
        {"a paid hint in a group",
         [](Settings& s) {
             // The save happens when the group is destroyed, at the end of the scope. It needs a
             // name: an unnamed temporary would end with its own statement, and each call after it
             // would save for itself.
             const Settings::SaveGroup group(s);
             s.useCoins(300);
             s.incHintsUsed();
         },
         {{"coins", 300}, {"hintsUsed", 1}}},
        {"groups inside a group save once, at the outermost end",
         [](Settings& s) {
             const Settings::SaveGroup outer(s);
             {
                 // This group ends while `outer` is still open, so its end must not save. If it
                 // did, the count below would be 2, and the first save would lack the coins and
                 // the win.
                 const Settings::SaveGroup inner(s);
                 s.savePuzzle(3, 5, 90);
             }
             s.addCoins(10);
             s.incNumWins();
         },
         {{"level03PuzzlesCompleted", 5}, {"coins", 610}, {"numWins", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model m;
        m.store->preload("coins", 600);
        m.initOk();
        const int before = m.store->saves();
        c.operation(m.settings);
        // As there is one save in all, the values looked up next must have been written by the
        // same save.
        EXPECT_EQ(m.store->saves(), before + 1);
        for (const auto& [key, value] : c.saved)
            EXPECT_EQ(m.store->saved.at(key), value) << key;
    }

    // A group in which nothing changed saves nothing.
    Model idle;
    idle.initOk();
    const int before = idle.store->saves();
    { const Settings::SaveGroup group(idle.settings); }
    EXPECT_EQ(idle.store->saves(), before);
}

// The balance of 499 is one coin below the price of 500. A refused purchase must come back before
// anything happens: no save, no coins taken, no unlock flag and no analytics event.
TEST(SettingsOneSave, ABuyThatTheBalanceDoesNotCoverChangesNothing) {
    Model m;
    m.store->preload("coins", 499);
    m.initOk();
    const int before = m.store->saves();
    EXPECT_FALSE(m.settings.buyLevel(2));
    EXPECT_FALSE(m.settings.buyTheme(1));
    EXPECT_EQ(m.store->saves(), before);
    EXPECT_EQ(m.settings.coins(), 499);
    EXPECT_FALSE(m.settings.isLevelUnlocked(2));
    EXPECT_FALSE(m.settings.isThemeUnlocked(1));
    EXPECT_TRUE(traced(m.rt.runtime, "analytics").empty());
}

// On `apple` the new total goes to the leaderboard once the solve is saved, also inside a group.
TEST(SettingsOneSave, TheScoreIsSubmittedAfterTheGroupHasSaved) {
    Model m("apple");
    m.initOk();
    m.rt.runtime.trace().keepInMemory(true);
    // The length of the trace so far serves as an offset, so that the lines written by `init` are
    // cut off below. That works only while the recent text keeps its beginning, which is why
    // keeping it in memory is turned on first.
    const std::size_t from = m.rt.runtime.trace().recent().size();
    {
        const Settings::SaveGroup group(m.settings);
        m.settings.savePuzzle(1, 1, 100);
        m.settings.addCoins(10);
    }
    std::vector<std::string> order;
    std::istringstream in(m.rt.runtime.trace().recent().substr(from));
    for (std::string line; std::getline(in, line);)
        order.push_back(nlohmann::json::parse(line)["ev"]);
    // All events after the offset are compared, not just the two kinds of interest. Although
    // `savePuzzle` runs first and `addCoins` after it, the score goes out once the group has
    // closed and saved.
    EXPECT_EQ(order, (std::vector<std::string>{"save", "leaderboard"}));
}

// Getters answer what the store holds now, read by the flag rule where they answer a flag.
TEST(SettingsGetters, ReadTheStoreOnEveryCall) {
    Model m;
    m.initOk();
    struct Number {
        const char* key;
        std::function<int(const Settings&)> get;
    };
    const Number numbers[] = {
        {"numWins", [](const Settings& s) { return s.getNumWins(); }},
        {"totalTime", [](const Settings& s) { return s.getTotalTime(); }},
        {"hintsUsed", [](const Settings& s) { return s.getHintsUsed(); }},
        {"numNews", [](const Settings& s) { return s.getNumNews(); }},
        {"numOpens", [](const Settings& s) { return s.getNumOpens(); }},
        {"numAds", [](const Settings& s) { return s.getNumAds(); }},
        {"vungleDay", [](const Settings& s) { return s.getVungleDay(); }},
        {"vungleCount", [](const Settings& s) { return s.getVungleCount(); }},
        {"level05PuzzlesCompleted", [](const Settings& s) { return s.getLevelInfo(5).first; }},
        {"level05Score", [](const Settings& s) { return s.getLevelInfo(5).second; }},
        {"theme06PuzzlesCompleted", [](const Settings& s) { return s.getThemeInfo(6).first; }},
        {"theme06Score", [](const Settings& s) { return s.getThemeInfo(6).second; }},
    };
    for (const Number& n : numbers) {
        SCOPED_TRACE(n.key);
        EXPECT_EQ(n.get(m.settings), 0);
        // The value is set through `data`, behind the model's back. A getter that kept a copy
        // would still answer 0. Going down from 17 to 3 afterwards would also expose one that kept
        // the highest value.
        m.data.set(n.key, 17);
        EXPECT_EQ(n.get(m.settings), 17);
        m.data.set(n.key, 3);
        EXPECT_EQ(n.get(m.settings), 3);
    }
    m.data.set("newsTag", "b2");
    EXPECT_EQ(m.settings.getNewsTag(), "b2");

    struct Flag {
        const char* key;
        std::function<bool(const Settings&)> get;
    };
    const Flag flags[] = {
        {"sound", [](const Settings& s) { return s.getSound(); }},
        {"showAds", [](const Settings& s) { return s.canShowAds(); }},
        {"didReview", [](const Settings& s) { return s.getDidReview(); }},
        {"submittedNewsletter", [](const Settings& s) { return s.didSubmitNewsletter(); }},
        {"showedTutorial", [](const Settings& s) { return s.didShowTutorial(); }},
        {"level12IsUnlocked", [](const Settings& s) { return s.isLevelUnlocked(12); }},
        {"level12IsCompleted", [](const Settings& s) { return s.getIsCompleted(12); }},
        {"theme04IsUnlocked", [](const Settings& s) { return s.isThemeUnlocked(4); }},
        {"theme04IsCompleted", [](const Settings& s) { return s.getIsThemeCompleted(4); }},
    };
    // Absent and false are not set; everything else is, 0 and "" included.
    const std::pair<Value, bool> rule[] = {{Value(), false}, {false, false}, {true, true},
                                           {0, true},        {"", true},     {"no", true}};
    // Nine flags times six stored values, each read through its own getter, so a getter that
    // converted the value by a rule of its own would differ on 0, "" or "no".
    for (const Flag& f : flags) {
        for (const auto& [value, set] : rule) {
            SCOPED_TRACE(std::string(f.key) + " = " + nlohmann::json(set).dump());
            m.data.set(f.key, value);
            EXPECT_EQ(f.get(m.settings), set);
        }
    }
}

// The content ends at level 40 and theme 6, so `init` writes no keys for level 41 or theme 7.
// Their flags are absent, and absent reads as not set.
TEST(SettingsGetters, ShowedContinueIsAbsentUntilSetAndKeysBeyondTheContentAreNotSet) {
    Model m;
    m.initOk();
    EXPECT_TRUE(m.settings.getShowedContinue().isAbsent());
    m.settings.setShowedContinue(1);
    EXPECT_EQ(m.settings.getShowedContinue(), Value(1));
    EXPECT_FALSE(m.settings.isLevelUnlocked(41));
    EXPECT_FALSE(m.settings.getIsCompleted(41));
    EXPECT_FALSE(m.settings.isThemeUnlocked(7));
    EXPECT_FALSE(m.settings.getIsThemeCompleted(7));
}

// The next puzzle is the stored count plus one: 12 solved gives 13, 49 gives 50, none gives 1. A
// level and a theme are never selected together in these cases, so loading one must empty the
// other's number.
TEST(SettingsSelection, LoadMakesTheLevelOrThemeCurrentAtItsNextPuzzle) {
    Model m;
    m.store->preload("level04PuzzlesCompleted", 12);
    m.store->preload("theme02PuzzlesCompleted", 49);
    m.initOk();
    EXPECT_EQ(m.settings.levelNumber, 1);
    EXPECT_EQ(m.settings.themeNumber, std::nullopt);
    EXPECT_EQ(m.settings.puzzleNumber, 1);

    struct Case {
        const char* what;
        std::function<void(Settings&)> load;
        std::optional<int> level, theme;
        int puzzle;
    };
    const Case cases[] = {
        {"level with 12 solved", [](Settings& s) { s.loadLevel(4); }, 4, std::nullopt, 13},
        {"level never played", [](Settings& s) { s.loadLevel(9); }, 9, std::nullopt, 1},
        {"theme with 49 solved", [](Settings& s) { s.loadTheme(2); }, std::nullopt, 2, 50},
        {"theme never played", [](Settings& s) { s.loadTheme(6); }, std::nullopt, 6, 1},
        {"back to a level", [](Settings& s) { s.loadLevel(4); }, 4, std::nullopt, 13},
    };
    const int saves = m.store->saves();
    // All cases run on the same model, and their order counts: the step from level to theme and
    // the one back to a level show that the earlier selection is cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.load(m.settings);
        EXPECT_EQ(m.settings.levelNumber, c.level);
        EXPECT_EQ(m.settings.themeNumber, c.theme);
        EXPECT_EQ(m.settings.puzzleNumber, c.puzzle);
    }
    EXPECT_EQ(m.store->saves(), saves);  // selecting changes nothing stored
}

TEST(SettingsProgress, ACompletedLevelCountsFortyThroughItsReset) {
    Model m;
    m.initOk();
    for (int p = 1; p <= 39; ++p)
        m.settings.savePuzzle(6, p, 100);
    EXPECT_FALSE(m.settings.getIsCompleted(6));
    EXPECT_EQ(m.settings.puzzlesCompleted, 39);
    m.settings.savePuzzle(6, 40, 95);
    EXPECT_TRUE(m.settings.getIsCompleted(6));
    EXPECT_EQ(m.settings.puzzlesCompleted, 40);
    // The score adds up over the calls: 39 * 100 + 95 = 3995. The count is the last puzzle number
    // saved.
    EXPECT_EQ(m.settings.getLevelInfo(6), std::make_pair(40, 3995));
    m.settings.savePuzzle(2, 5, 80);  // a level played out of order stores its puzzle number
    EXPECT_EQ(m.settings.puzzlesCompleted, 45);
    EXPECT_EQ(m.settings.score, 4075);
    m.settings.unlockLevel(6);

    // Selects a theme and no level, so that the level number expected after the reset can only
    // have come from `resetLevel`.
    m.settings.levelNumber.reset();
    m.settings.themeNumber = 3;
    m.settings.resetLevel(6);
    EXPECT_EQ(m.settings.getLevelInfo(6), std::make_pair(0, 0));
    EXPECT_TRUE(m.settings.getIsCompleted(6));
    EXPECT_TRUE(m.settings.isLevelUnlocked(6));
    // The reset emptied the count of level 6 but not its completed flag, so the level still gives
    // 40, and level 2 gives its 5.
    EXPECT_EQ(m.settings.puzzlesCompleted, 45);
    // The score does not outlive the reset as the completion does: 4075 - 3995 leaves the 80 of
    // level 2.
    EXPECT_EQ(m.settings.score, 80);
    EXPECT_EQ(m.settings.levelNumber, 6);
    // A reset leaves the puzzle number at 0, where `loadLevel` on an unplayed level gives 1. Code
    // that goes on from here can't treat the two as the same state.
    EXPECT_EQ(m.settings.puzzleNumber, 0);

    // Replaying counts again without taking the completion back.
    m.settings.savePuzzle(6, 1, 100);
    EXPECT_EQ(m.settings.getLevelInfo(6), std::make_pair(1, 100));
    EXPECT_TRUE(m.settings.getIsCompleted(6));
    EXPECT_EQ(m.settings.puzzlesCompleted, 45);
    EXPECT_EQ(m.settings.score, 180);
}

// The counterpart for themes, with 50 puzzles instead of 40. Theme and level puzzles go into
// separate totals but share one score: 190 from the theme and 70 from the level make 260, and the
// reset takes the 190 away again.
TEST(SettingsProgress, ACompletedThemeCountsFiftyThroughItsReset) {
    Model m;
    m.initOk();
    m.settings.saveTheme(4, 40, 100);  // 40 completes a level, not a theme
    EXPECT_FALSE(m.settings.getIsThemeCompleted(4));
    EXPECT_EQ(m.settings.themesCompleted, 40);
    m.settings.saveTheme(4, 50, 90);
    EXPECT_TRUE(m.settings.getIsThemeCompleted(4));
    EXPECT_EQ(m.settings.themesCompleted, 50);
    EXPECT_EQ(m.settings.getThemeInfo(4), std::make_pair(50, 190));
    m.settings.savePuzzle(1, 3, 70);
    EXPECT_EQ(m.settings.score, 260);
    EXPECT_EQ(m.settings.puzzlesCompleted, 3);

    m.settings.resetTheme(4);
    EXPECT_EQ(m.settings.getThemeInfo(4), std::make_pair(0, 0));
    EXPECT_TRUE(m.settings.getIsThemeCompleted(4));
    EXPECT_EQ(m.settings.themesCompleted, 50);
    EXPECT_EQ(m.settings.score, 70);
    EXPECT_EQ(m.settings.themeNumber, 4);
    EXPECT_EQ(m.settings.puzzleNumber, 0);
}

// The counters are sent in whole units with the remainder dropped: 3599 seconds are 59 minutes, 19
// wins are 1 ten, 10 hints are 1 ten. The preloads sit at the edges, so one more second before the
// second unlock makes it 60 minutes. Rounding instead of cutting would show at once.
TEST(SettingsUnlock, LogsTheEventWithTheStoredCountersAndOpensNothingElse) {
    Model m;
    m.store->preload("totalTime", 3599);
    m.store->preload("numWins", 19);
    m.store->preload("hintsUsed", 10);
    m.initOk();
    m.settings.savePuzzle(1, 8, 100);
    m.settings.unlockLevel(3);
    EXPECT_TRUE(m.settings.isLevelUnlocked(3));
    EXPECT_EQ(m.settings.puzzlesCompleted, 8);
    EXPECT_EQ(m.settings.getLevelInfo(3), std::make_pair(0, 0));
    m.settings.incTotalTime(1);
    m.settings.unlockTheme(5);
    EXPECT_TRUE(m.settings.isThemeUnlocked(5));
    EXPECT_EQ(m.settings.themesCompleted, 0);

    const nlohmann::json level = {
        {"totalTimeMinutes", 59}, {"numWinsInTens", 1}, {"hintsUsedInTens", 1}};
    const nlohmann::json theme = {
        {"totalTimeMinutes", 60}, {"numWinsInTens", 1}, {"hintsUsedInTens", 1}};
    const std::vector<nlohmann::json> expected{
        {{"name", "LEVEL_UNLOCKED"}, {"params", level}},
        {{"name", "THEME_UNLOCKED"}, {"params", theme}},
    };
    // The whole list is compared, so the `savePuzzle` and `incTotalTime` calls above must not have
    // logged events of their own.
    EXPECT_EQ(traced(m.rt.runtime, "analytics"), expected);
    // Parameters keep their order.
    EXPECT_EQ(traced(m.rt.runtime, "analytics")[0]["params"].begin().key(), "hintsUsedInTens")
        << "the trace sorts keys; order is checked on the wrapper's own tests";
}

// The unlock itself must still be stored on this target. It is just the event that is left out.
TEST(SettingsUnlock, WindowsLogsNothing) {
    Model m("windows");
    m.initOk();
    m.settings.unlockLevel(2);
    m.settings.unlockTheme(1);
    EXPECT_TRUE(m.settings.isLevelUnlocked(2));
    EXPECT_TRUE(traced(m.rt.runtime, "analytics").empty());
}

// The submitted number is the total over levels and themes, not the points of the solve: the
// stored 400 plus 100 gives 500, and the theme's 95 makes it 595. For the other targets the
// expected list stays empty.
TEST(SettingsLeaderboard, OnlyAppleSubmitsTheNewTotalAfterEachSolve) {
    for (const char* target : {"apple", "google", "amazon", "nook", "windows", "none"}) {
        SCOPED_TRACE(target);
        Model m(target);
        m.store->preload("level02Score", 400);
        m.initOk();
        m.settings.savePuzzle(1, 1, 100);
        m.settings.saveTheme(2, 1, 95);
        std::vector<nlohmann::json> expected;
        if (std::string(target) == "apple") {
            const std::string category = "com.korvane.tessary.topscores";
            expected = {{{"op", "submit"}, {"score", 500}, {"category", category}},
                        {{"op", "submit"}, {"score", 595}, {"category", category}}};
        }
        EXPECT_EQ(traced(m.rt.runtime, "leaderboard"), expected);
    }
}

// A damaged file leaves the store without a table for the run: every getter answers 0, so every
// flag reads as set, and nothing is kept. The model must run on regardless.
TEST(SettingsMissingTable, RunsOnAStoreThatAnswersZero) {
    const testing::TempDir tmp("tessary-settings-");
    const std::filesystem::path& dir = tmp.path();
    // The text breaks off inside a key, so it can't be parsed as JSON. The stream is a temporary
    // and closes at the end of this statement, so the file is complete before the store opens it.
    std::ofstream(dir / "userSettings.json") << "{\"coins\": 12, \"numW";
    testing::TestRuntime rt;
    platform::RealFileSystem files;
    // The model runs on the given box here, so `m.store` is null and must not be used in this
    // test. `rt` and `files` are declared before the model and thus outlive it.
    Model m("windows", openJsonFileStore(dir, files, rt.runtime.trace()));
    m.initOk();
    EXPECT_EQ(m.settings.coins(), 0);
    EXPECT_EQ(m.settings.getNumWins(), 0);
    EXPECT_EQ(m.settings.getLevelInfo(1), std::make_pair(0, 0));
    EXPECT_TRUE(m.settings.getSound());
    EXPECT_TRUE(m.sound.canPlaySound);
    EXPECT_TRUE(m.settings.getIsCompleted(1));
    // The completed flag of each level answers 0, which counts as set, so all 40 levels give their
    // full 40 puzzles: 1600. The 6 themes give 300 in the same way, while the scores are plain
    // numbers and add up to 0.
    EXPECT_EQ(m.settings.puzzlesCompleted, 40 * 40);
    EXPECT_EQ(m.settings.themesCompleted, 6 * 50);
    EXPECT_EQ(m.settings.score, 0);
    EXPECT_EQ(m.settings.getNewsTag(), "");
    EXPECT_TRUE(m.settings.getShowedContinue().isSet());
    m.settings.incNumWins();
    m.settings.savePuzzle(1, 1, 100);
    m.settings.loadLevel(2);
    EXPECT_EQ(m.settings.puzzleNumber, 1);
    // The win counted above was dropped, as there is no table to hold it. The point is that the
    // calls return and leave the model usable.
    EXPECT_EQ(m.settings.getNumWins(), 0);
}

// Numbers start at 1 and the content's vectors at 0, so level 40, puzzle 40 is `levels[39][39]`.
// The last entries are marked because a shift by one would miss them or run past the end.
TEST(SettingsContent, PuzzlesAreReachedByTheirNumbers) {
    Model m;
    LoadedContent content = testing::validContent();
    content.levels[39][39] = {"last", "a", "b", "c", "d"};
    content.themes[5].levels[49] = {"final", "e", "f", "g", "h"};
    ASSERT_TRUE(m.settings.init(std::move(content)).isOk());
    // Has to be an ASSERT: with a null pointer the next line would crash the whole test program.
    ASSERT_NE(m.settings.levelPuzzle(40, 40), nullptr);
    EXPECT_EQ(m.settings.levelPuzzle(40, 40)->front(), "last");
    ASSERT_NE(m.settings.themePuzzle(6, 50), nullptr);
    EXPECT_EQ(m.settings.themePuzzle(6, 50)->front(), "final");
    EXPECT_EQ(m.settings.themes[5].name, "Theme 6");
    // One step outside on each side, for the level and for the puzzle. The answer must be null,
    // not a neighbouring puzzle. Themes below differ in their limits: 6 themes with 50 puzzles
    // each, so 7 and 51 are the first numbers outside.
    for (auto [level, puzzle] : {std::pair{0, 1}, {41, 1}, {1, 0}, {1, 41}})
        EXPECT_EQ(m.settings.levelPuzzle(level, puzzle), nullptr) << level << "/" << puzzle;
    for (auto [theme, puzzle] : {std::pair{0, 1}, {7, 1}, {1, 0}, {1, 51}})
        EXPECT_EQ(m.settings.themePuzzle(theme, puzzle), nullptr) << theme << "/" << puzzle;
}

// Stored progress is found by these exact names. A change of the padding or of a suffix would make
// the values of earlier runs unreachable.
TEST(SettingsKeys, CarryTwoDigitNumbers) {
    EXPECT_EQ(levelKey(7, "Score"), "level07Score");
    EXPECT_EQ(levelKey(40, "IsUnlocked"), "level40IsUnlocked");
    EXPECT_EQ(themeKey(3, "IsCompleted"), "theme03IsCompleted");
}

}  // namespace
}  // namespace tessary
