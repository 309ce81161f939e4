// The advertising manager: which networks each target starts, the interstitial cadence across
// runs, the daily cap of rewarded videos, paying a video (and asking again after a failed start),
// and the local day clock the cap counts days with, across daylight-saving changes.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "code/events.h"
#include "code/kvads.h"
#include "code/kvanalytics.h"
#include "code/kvdata.h"
#include "code/kventerprise.h"
#include "code/kvsound.h"
#include "code/settings.h"
#include "code/utility.h"
#include "fakes.h"
#include "files.h"
#include "tests/content_fixture.h"

namespace tessary {
namespace {

using nlohmann::json;
using platform::Target;
using platform::VideoAds;

// The trace's lines of one kind, without their time.
std::vector<json> linesOf(const std::string& trace, const std::string& ev) {
    std::vector<json> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        json j = json::parse(line);
        if (j["ev"] != ev) continue;
        j.erase("t");
        j.erase("ev");
        lines.push_back(j);
    }
    return lines;
}

using testing::LocalZone;

// One run of the game's advertising, on a recording platform and a store in memory that a later
// run (`nextRun`) can pick up, as a relaunch would.
struct Ads {
    explicit Ads(const std::string& target, std::int64_t epoch = 1'700'000'000)
        : rt(platform::DeviceInfo{testing::targetNamed(target)}, epoch),
          data(std::make_unique<platform::MemoryBoxStore>(), "box", rt.runtime.trace()),
          sound(rt.runtime.target(), rt.runtime.mixer(), rt.runtime.eventSounds()),
          analytics(rt.runtime.target(), rt.runtime.analytics()),
          events(rt.runtime.trace()),
          enterprise(rt.runtime.interstitials()) {
        sounds = loadSoundCatalogue(sound, rt.runtime);
        nextRun();
    }

    // Builds the progress model and the manager afresh on what the store holds.
    void nextRun() {
        ads.reset();
        settings = std::make_unique<Settings>(rt.runtime.target(), data, sound, analytics,
                                              rt.runtime.leaderboard());
        ASSERT_TRUE(settings->init(testing::validContent()).isOk());
        ads = std::make_unique<KvAds>(rt.runtime, *settings, sound, sounds, enterprise);
        ads->setEventChannel(events);
    }

    std::vector<json> lines(const std::string& ev) {
        return linesOf(rt.runtime.trace().recent(), ev);
    }
    int interstitialShows() {
        int shows = 0;
        for (const json& line : lines("ad"))
            if (line["network"] == "chartboost" && line["op"] == "show") ++shows;
        return shows;
    }
    int videoShows() {
        int shows = 0;
        for (const json& line : lines("ad"))
            if (line["network"] == "vungle" && line["op"] == "show") ++shows;
        return shows;
    }
    int coinSounds() {
        const auto& played =
            rt.runtime.target() == Target::Google || rt.runtime.target() == Target::Amazon
                ? rt.eventSounds->played
                : rt.sounds->played;
        int n = 0;
        for (const std::string& file : played)
            if (file.ends_with("sounds/coins.wav")) ++n;
        return n;
    }

    testing::TestRuntime rt;
    KvData data;
    KvSound sound;
    KvAnalytics analytics;
    EventChannel events;
    KvEnterprise enterprise;
    SoundCatalogue sounds;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<KvAds> ads;
};

TEST(KvAdsStart, EachTargetStartsItsOwnNetworks) {
    const json startApple = {{"network", "chartboost"},
                             {"op", "startSession"},
                             {"appId", "0000000000000000000a0001"},
                             {"signed", true}};
    const json startAmazon = {{"network", "chartboost"},
                              {"op", "startSession"},
                              {"appId", "0000000000000000000a0002"},
                              {"signed", true}};
    const json startGoogle = {{"network", "chartboost"},
                              {"op", "startSession"},
                              {"appId", "0000000000000000000a0003"},
                              {"signed", true}};
    const json splash = {{"network", "chartboost"},
                         {"op", "cache"},
                         {"type", "interstitial"},
                         {"location", "splash"}};
    const json preload = {{"network", "chartboost"},
                          {"op", "cache"},
                          {"type", "interstitial"},
                          {"location", "default"}};
    const auto video = [](const char* appId) {
        return json{{"network", "vungle"}, {"op", "init"}, {"appId", appId}};
    };
    struct Case {
        const char* target;
        bool useEnterprise;
        std::vector<json> initialize;
        std::vector<json> resume;
    };
    const Case cases[] = {
        {"apple", true, {startApple, splash, preload, video("000000001")}, {startApple}},
        {"google",
         true,
         {startGoogle, splash, preload, video("0000000000000000000b0003")},
         {startGoogle}},
        {"amazon", true, {startAmazon, splash, preload}, {startAmazon}},
        {"nook", true, {}, {}},
        {"windows", true, {}, {}},
        {"none", true, {}, {}},
        // With the switch off the interstitial network is neither started nor restarted; the
        // video network does not depend on it.
        {"apple", false, {video("000000001")}, {}},
        {"amazon", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + (c.useEnterprise ? "" : " without the switch"));
        Ads a(c.target);
        a.enterprise.useEnterprise = c.useEnterprise;
        a.ads->initialize();
        EXPECT_EQ(a.lines("ad"), c.initialize);
        a.ads->resume();
        std::vector<json> both = c.initialize;
        both.insert(both.end(), c.resume.begin(), c.resume.end());
        EXPECT_EQ(a.lines("ad"), both);
    }
}

TEST(KvAdsRun, ShowsAnInterstitialOnEveryThirdVisitOrFourthOnAmazonAcrossRuns) {
    struct Case {
        const char* target;
        std::vector<int> showsAfterVisit;  // shows so far after visit 1, 2, ...
    };
    const std::vector<int> third{0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4};
    const std::vector<int> fourth{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3};
    const Case cases[] = {{"apple", third}, {"google", third},  {"amazon", fourth},
                          {"nook", third},  {"windows", third}, {"none", third}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Ads a(c.target);
        a.ads->initialize();
        for (std::size_t visit = 1; visit <= c.showsAfterVisit.size(); ++visit) {
            // The count is stored: a relaunch after every fifth visit carries it on.
            if (visit % 5 == 1 && visit > 1) a.nextRun();
            a.ads->run();
            EXPECT_EQ(a.interstitialShows(), c.showsAfterVisit[visit - 1]) << "visit " << visit;
        }
        EXPECT_EQ(a.settings->getNumAds(), static_cast<int>(c.showsAfterVisit.size()));
        // Each show asks for the next interstitial right after it.
        const std::vector<json> ads = a.lines("ad");
        for (std::size_t i = 0; i < ads.size(); ++i) {
            if (ads[i]["op"] != "show") continue;
            ASSERT_LT(i + 1, ads.size());
            EXPECT_EQ(ads[i + 1]["op"], "cache");
            EXPECT_EQ(ads[i + 1]["location"], "default");
        }
    }
}

TEST(KvAdsRun, CountsNothingWhileAdsAreOff) {
    Ads a("apple");
    a.data.set("showAds", false);
    for (int visit = 0; visit < 6; ++visit)
        a.ads->run();
    EXPECT_EQ(a.settings->getNumAds(), 0);
    EXPECT_EQ(a.interstitialShows(), 0);
}

TEST(KvAdsRun, WithoutTheSwitchOnlyTheDesktopRunSaysWhatItWouldShow) {
    for (const char* target : {"none", "apple"}) {
        SCOPED_TRACE(target);
        Ads a(target);
        a.enterprise.useEnterprise = false;
        for (int visit = 0; visit < 7; ++visit)
            a.ads->run();
        int said = 0;
        for (const json& line : a.lines("log"))
            if (line["text"] == "kvads: an interstitial would be shown now") ++said;
        EXPECT_EQ(said, std::string(target) == "none" ? 2 : 0);
        EXPECT_EQ(a.interstitialShows(), 0);
    }
}

TEST(KvAdsVideo, OfferedOnlyWhereTheTargetHasTheNetwork) {
    struct Case {
        const char* target;
        bool offered;
        bool availableWhenReady;
    };
    // The library is absent on windows: no video is ever available there.
    const Case cases[] = {{"apple", true, true}, {"google", true, true},    {"amazon", false, true},
                          {"nook", false, true}, {"windows", false, false}, {"none", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Ads a(c.target);
        a.ads->initialize();
        EXPECT_EQ(a.ads->canShowVungle(), c.offered);
        a.rt.runtime.videoAds().setAvailable(true);
        EXPECT_EQ(a.ads->isVungleAdAvailable(), c.availableWhenReady);
        a.rt.runtime.videoAds().setAvailable(false);
        // The desktop run pays at once and needs no network.
        EXPECT_EQ(a.ads->isVungleAdAvailable(), std::string(c.target) == "none");
    }
}

TEST(KvAdsVideo, TheDailyCapResetsOnANewDayAndRefusesAtTenOrAStoredDayAhead) {
    Ads probe("apple");
    const int today = static_cast<int>(currentDay(probe.rt.clock));
    struct Case {
        const char* name;
        int storedDay;
        int storedCount;
        bool canPlay;
        int dayAfter;
        int countAfter;
    };
    const Case cases[] = {
        {"fresh install", 0, 0, true, today, 0},
        {"yesterday, capped", today - 1, 10, true, today, 0},
        {"today, 9 watched", today, 9, true, today, 9},
        {"today, 10 watched", today, 10, false, today, 10},
        {"today, 11 watched", today, 11, false, today, 11},
        {"today, none watched", today, 0, true, today, 0},
        {"stored day ahead (clock set back)", today + 1, 0, false, today + 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ads a("apple");
        a.settings->setVungleDay(c.storedDay);
        a.settings->setVungleCount(c.storedCount);
        EXPECT_EQ(a.ads->canPlayVungleToday(), c.canPlay);
        EXPECT_EQ(a.settings->getVungleDay(), c.dayAfter);
        EXPECT_EQ(a.settings->getVungleCount(), c.countAfter);
    }
}

TEST(KvAdsVideo, TheDesktopRunPaysAtOnceWithSoundAndAlert) {
    Ads a("none");
    a.ads->playVungle();
    EXPECT_EQ(a.settings->coins(), 50);
    EXPECT_EQ(a.settings->getVungleCount(), 1);
    EXPECT_EQ(a.coinSounds(), 1);
    EXPECT_EQ(a.videoShows(), 0);
    const std::vector<json> alerts{{{"title", "Thanks for watching!"},
                                    {"message", "Here are your 50 free coins!"},
                                    {"buttons", {"Ok"}}}};
    EXPECT_EQ(a.lines("alert"), alerts);
    ASSERT_TRUE(a.rt.runtime.alerts().press(1));
    EXPECT_EQ(a.settings->coins(), 50);
}

TEST(KvAdsVideo, TheVideoStartsAfterItsWaitAndItsEndPays) {
    for (const char* target : {"apple", "google"}) {
        SCOPED_TRACE(target);
        Ads a(target);
        a.ads->initialize();
        a.ads->playVungle();
        a.rt.wait(990);
        EXPECT_EQ(a.videoShows(), 0);
        EXPECT_EQ(a.settings->coins(), 0);
        a.rt.wait(20);
        ASSERT_EQ(a.videoShows(), 1);
        const json show = a.lines("ad").back();
        EXPECT_EQ(show["type"], "incentivized");
        EXPECT_EQ(show["closeButtonHidden"], true);
        EXPECT_EQ(show["animated"], false);
        // The recording network plays it through at once.
        EXPECT_EQ(a.settings->coins(), 50);
        EXPECT_EQ(a.settings->getVungleCount(), 1);
        EXPECT_EQ(a.coinSounds(), 1);
        EXPECT_EQ(a.lines("alert").size(), 1u);
    }
}

TEST(KvAdsVideo, WindowsWaitsAndShowsNothing) {
    Ads a("windows");
    a.ads->playVungle();
    a.rt.wait(3000);
    EXPECT_EQ(a.videoShows(), 0);
    EXPECT_EQ(a.settings->coins(), 0);
}

TEST(KvAdsVideo, AFailedStartAsksAgainAfterTheWaitUntilOneStarts) {
    Ads a("apple");
    a.ads->initialize();
    // Two starts fail; only the third video plays.
    for (int failure = 1; failure <= 2; ++failure) {
        a.ads->onVideoEvent({VideoAds::EventType::AdStart, /*isError=*/true});
        a.rt.wait(990);
        EXPECT_EQ(a.videoShows(), failure - 1);
        a.rt.wait(20);
        EXPECT_EQ(a.videoShows(), failure);
        a.rt.runtime.alerts().press(1);
    }
    // Each of those asks played through on the recording network and paid once.
    EXPECT_EQ(a.settings->coins(), 100);
    // A start without an error, and an end with one, are told apart by their type alone.
    a.ads->onVideoEvent({VideoAds::EventType::AdStart, false});
    a.rt.wait(2000);
    EXPECT_EQ(a.videoShows(), 2);
    a.ads->onVideoEvent({VideoAds::EventType::AdEnd, true});
    EXPECT_EQ(a.settings->coins(), 150);
}

TEST(KvAdsVideo, TheWaitEndsQuietlyWhenTheManagerIsGone) {
    Ads a("apple");
    a.ads->initialize();
    a.ads->playVungle();
    a.ads.reset();
    a.rt.wait(2000);
    EXPECT_EQ(a.videoShows(), 0);
    // The library keeps its listener for the run; an event for a manager that is gone is dropped.
    a.rt.runtime.videoAds().show("incentivized", true, false);
    EXPECT_EQ(a.settings->coins(), 0);
}

TEST(KvAdsVideo, TheTenthRewardOfTheDayIsAnnouncedOnce) {
    Ads a("none");
    int heard = 0;
    a.events.subscribe("VungleMaxWatched", [&] { ++heard; });
    a.settings->setVungleDay(static_cast<int>(currentDay(a.rt.clock)));
    a.settings->setVungleCount(8);
    ASSERT_TRUE(a.ads->canPlayVungleToday());
    a.ads->playVungle();  // 9
    EXPECT_EQ(heard, 0);
    ASSERT_TRUE(a.ads->canPlayVungleToday());
    a.ads->playVungle();  // 10
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(a.ads->canPlayVungleToday());
    // Two videos after one offer take the count past the cap: the reward is paid, and no
    // second announcement follows.
    a.ads->playVungle();  // 11
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(a.settings->getVungleCount(), 11);
    EXPECT_EQ(a.settings->coins(), 150);
    const std::vector<json> events{{{"name", "VungleMaxWatched"}}};
    EXPECT_EQ(a.lines("event"), events);
}

TEST(KvAdsVideo, AVideoEndingAfterMidnightCountsOnTheStoredDayUntilTheNextOffer) {
    const LocalZone zone("UTC");
    Ads a("apple", 1'700'006'370);  // 2023-11-14 23:59:30
    a.ads->initialize();
    const int day = static_cast<int>(currentDay(a.rt.clock));
    ASSERT_TRUE(a.ads->canPlayVungleToday());
    a.ads->playVungle();
    a.rt.wait(60'000);  // the video ends in the new day
    EXPECT_EQ(a.settings->getVungleDay(), day);
    EXPECT_EQ(a.settings->getVungleCount(), 1);
    EXPECT_EQ(currentDay(a.rt.clock), day + 1);
    EXPECT_TRUE(a.ads->canPlayVungleToday());
    EXPECT_EQ(a.settings->getVungleDay(), day + 1);
    EXPECT_EQ(a.settings->getVungleCount(), 0);
}

struct ClockCase {
    const char* zone;
    const char* local;  // what the zone's clock shows, for the reader
    std::int64_t epochSeconds;
    std::int64_t day;         // days from 1970-01-01 to the local date
    std::int64_t wallSecond;  // the local clock's second of the day
};

std::ostream& operator<<(std::ostream& os, const ClockCase& c) {
    return os << c.zone << " " << c.local;
}

class DayClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(DayClock, CountsLocalDatesAndReadsTheLocalClock) {
    const ClockCase& c = GetParam();
    // An unknown zone silently reads as UTC, which would make the case meaningless.
    ASSERT_TRUE(std::filesystem::exists(std::string("/usr/share/zoneinfo/") + c.zone))
        << "no zone data for " << c.zone << " (install tzdata)";
    const LocalZone zone(c.zone);
    const platform::VirtualClock clock(c.epochSeconds);
    EXPECT_EQ(currentDay(clock), c.day);
    EXPECT_EQ(now(clock), c.day * kDayLength + c.wallSecond);
}

// Each day with a change of the clocks: its first and last second, both sides of the change and
// both showings of a time the clocks go back over. London, whose clocks stood an hour ahead all
// through 1970, and Lord Howe, whose shift is half an hour and whose standard offset has changed
// since 1970, are where a fixed offset taken at 1970 plus an hour for summer time goes wrong.
INSTANTIATE_TEST_SUITE_P(
    Zones, DayClock,
    ::testing::Values(
        ClockCase{"Europe/Berlin", "2024-03-30 23:59:59", 1711839599, 19812, 86399},
        ClockCase{"Europe/Berlin", "2024-03-31 00:00:00", 1711839600, 19813, 0},
        ClockCase{"Europe/Berlin", "2024-03-31 01:59:59 CET", 1711846799, 19813, 7199},
        ClockCase{"Europe/Berlin", "2024-03-31 03:00:00 CEST", 1711846800, 19813, 10800},
        ClockCase{"Europe/Berlin", "2024-03-31 23:59:59", 1711922399, 19813, 86399},
        ClockCase{"Europe/Berlin", "2024-04-01 00:00:00", 1711922400, 19814, 0},
        ClockCase{"Europe/Berlin", "2024-10-27 00:00:00", 1729980000, 20023, 0},
        ClockCase{"Europe/Berlin", "2024-10-27 02:30:00 CEST", 1729989000, 20023, 9000},
        ClockCase{"Europe/Berlin", "2024-10-27 02:30:00 CET", 1729992600, 20023, 9000},
        ClockCase{"Europe/Berlin", "2024-10-27 23:59:59", 1730069999, 20023, 86399},
        ClockCase{"Europe/Berlin", "2024-10-28 00:00:00", 1730070000, 20024, 0},
        ClockCase{"America/New_York", "2024-03-10 00:00:00", 1710046800, 19792, 0},
        ClockCase{"America/New_York", "2024-03-10 01:59:59 EST", 1710053999, 19792, 7199},
        ClockCase{"America/New_York", "2024-03-10 03:00:00 EDT", 1710054000, 19792, 10800},
        ClockCase{"America/New_York", "2024-03-10 23:59:59", 1710129599, 19792, 86399},
        ClockCase{"America/New_York", "2024-03-11 00:00:00", 1710129600, 19793, 0},
        ClockCase{"America/New_York", "2024-11-03 00:00:00", 1730606400, 20030, 0},
        ClockCase{"America/New_York", "2024-11-03 01:30:00 EDT", 1730611800, 20030, 5400},
        ClockCase{"America/New_York", "2024-11-03 01:30:00 EST", 1730615400, 20030, 5400},
        ClockCase{"America/New_York", "2024-11-03 23:59:59", 1730696399, 20030, 86399},
        ClockCase{"America/New_York", "2024-11-04 00:00:00", 1730696400, 20031, 0},
        ClockCase{"Australia/Lord_Howe", "2024-04-07 00:00:00", 1712408400, 19820, 0},
        ClockCase{"Australia/Lord_Howe", "2024-04-07 01:45:00 +11", 1712414700, 19820, 6300},
        ClockCase{"Australia/Lord_Howe", "2024-04-07 01:45:00 +1030", 1712416500, 19820, 6300},
        ClockCase{"Australia/Lord_Howe", "2024-04-07 23:59:59", 1712496599, 19820, 86399},
        ClockCase{"Australia/Lord_Howe", "2024-04-08 00:00:00", 1712496600, 19821, 0},
        ClockCase{"Australia/Lord_Howe", "2024-06-15 00:15:00", 1718372700, 19889, 900},
        ClockCase{"Australia/Lord_Howe", "2024-10-06 00:00:00", 1728135000, 20002, 0},
        ClockCase{"Australia/Lord_Howe", "2024-10-06 01:59:59 +1030", 1728142199, 20002, 7199},
        ClockCase{"Australia/Lord_Howe", "2024-10-06 02:30:00 +11", 1728142200, 20002, 9000},
        ClockCase{"Australia/Lord_Howe", "2024-10-06 23:59:59", 1728219599, 20002, 86399},
        ClockCase{"Australia/Lord_Howe", "2024-10-07 00:00:00", 1728219600, 20003, 0},
        ClockCase{"Europe/London", "2024-01-15 23:30:00 GMT", 1705361400, 19737, 84600},
        ClockCase{"Europe/London", "2024-01-16 00:00:00 GMT", 1705363200, 19738, 0},
        ClockCase{"Europe/London", "2024-07-01 00:30:00 BST", 1719790200, 19905, 1800},
        ClockCase{"UTC", "1970-01-01 00:00:00", 0, 0, 0},
        ClockCase{"UTC", "1969-12-31 23:59:59", -1, -1, 86399}));

}  // namespace
}  // namespace tessary
