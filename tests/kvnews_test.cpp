// The news bulletin: the address of each target, cutting the file into lines, what makes a
// bulletin, the counts across runs and the alert's answers, files that must be refused, and the
// fetch through the real HTTP client from a server on 127.0.0.1.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "code/kvanalytics.h"
#include "code/kvdata.h"
#include "code/kvnews.h"
#include "code/kvsound.h"
#include "code/settings.h"
#include "fakes.h"
#include "platform/curl/curl_http.h"
#include "tests/content_fixture.h"
#include "tests/files.h"
#include "tests/local_http_server.h"

namespace tessary {
namespace {

using nlohmann::json;
using platform::HttpResponse;

// Drives KvNews and checks the alerts it leaves in the trace, the tag and count it keeps in
// Settings, and the requests it sends. News plays successive launches of one installation: nextRun
// rebuilds Settings and KvNews over a single store, initialize sends the request, rt.wait lets the
// answer arrive, and run then decides whether to show an alert. That order matters, since a run
// before the answer shows nothing. LiveNews replaces the recorded HTTP answers with the curl
// client and a local server, and the last test starts the built game five times on one data
// folder.
constexpr const char* kHost = "http://news.test/";

// Parses each trace line on its own, so a malformed line throws and fails the test. With `t` and
// `ev` erased, only the alert's own fields remain, and a whole object can be compared with
// bulletinAlert.
std::vector<json> alertsIn(const std::string& trace) {
    std::vector<json> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        json j = json::parse(line);
        // A line without `ev` reads as null here, so it is skipped like any other event.
        if (j["ev"] != "alert") continue;
        j.erase("t");
        j.erase("ev");
        lines.push_back(j);
    }
    return lines;
}

// The bulletin of one run on a recording platform, over a store in memory that later runs
// (`nextRun`) pick up, with `numOpens` counted as start-up counts it.
struct News {
    explicit News(const std::string& target = "apple")
        : rt(platform::DeviceInfo{testing::targetNamed(target)}),
          data(std::make_unique<platform::MemoryBoxStore>(), "box", rt.runtime.trace()),
          sound(rt.runtime.target(), rt.runtime.mixer(), rt.runtime.eventSounds()),
          analytics(rt.runtime.target(), rt.runtime.analytics()) {}

    // A new run: the model and the bulletin afresh, one more open, the file (when given) served
    // at the target's address, and the fetch answered.
    void nextRun(const std::optional<std::string>& file) {
        // The old bulletin goes first because it was built on the Settings that the next line
        // destroys. The store, the runtime and its trace stay, so the tag and counts carry over,
        // and alerts() adds up over all the runs so far.
        news.reset();
        settings = std::make_unique<Settings>(rt.runtime.target(), data, sound, analytics,
                                              rt.runtime.leaderboard());
        ASSERT_TRUE(settings->init(testing::validContent()).isOk());
        settings->incNumOpens();
        news = std::make_unique<KvNews>(rt.runtime, *settings);
        // The host must be set before the file is registered: the response is keyed by address(),
        // which is built from the host.
        news->setHost(kHost);
        // Without this, a run given no file would still be served the one from an earlier run.
        rt.http->responses.clear();
        if (file) rt.http->responses[news->address()] = HttpResponse{false, 200, *file, ""};
        news->initialize();
        rt.wait(20);
    }
    // The first launch counts one open; a bulletin is due from the second on.
    void secondRun(const std::string& file) {
        nextRun(std::nullopt);
        nextRun(file);
    }

    std::vector<json> alerts() { return alertsIn(rt.runtime.trace().recent()); }

    // The order of these members counts. Later ones are built from earlier ones, and destruction
    // runs backwards, so the bulletin goes before its Settings, and both go before the data,
    // sound, analytics and runtime.
    testing::TestRuntime rt;
    KvData data;
    KvSound sound;
    KvAnalytics analytics;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<KvNews> news;
};

// The whole alert as expected, empty title included, so an extra button or field fails the
// comparison. Presses count buttons from 1: Dismiss is 1, and the bulletin's own button, when
// there is one, is 2.
json bulletinAlert(const std::string& text, std::vector<std::string> buttons = {"Dismiss"}) {
    return {{"title", ""}, {"message", text}, {"buttons", buttons}};
}

TEST(KvNewsAddress, EachTargetHasItsFileAndTheDesktopRunFetchesNothing) {
    struct Case {
        const char* target;
        const char* address;
    };
    const Case cases[] = {
        {"apple", "http://news.test/appnews/ios-tx.txt"},
        {"amazon", "http://news.test/appnews/amazon-tx.txt"},
        {"nook", "http://news.test/appnews/nook-tx.txt"},
        {"google", "http://news.test/appnews/google-tx.txt"},
        {"windows", "http://news.test/appnews/wp8-tx.txt"},
        {"none", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        News n(c.target);
        // One open is enough here: the request goes out on the first launch too, although no
        // bulletin is shown until the second.
        n.nextRun(std::nullopt);
        EXPECT_EQ(n.news->address(), c.address);
        // An empty address means no request at all. Comparing the whole list also catches a file
        // that is asked for twice.
        const std::vector<std::string> requested =
            *c.address ? std::vector<std::string>{c.address} : std::vector<std::string>{};
        EXPECT_EQ(n.rt.http->requested, requested);
    }
    // The build's host unless the runner names one; a host without its final "/" gets it.
    News n("apple");
    n.nextRun(std::nullopt);
    // The fixture has already set a host on its own bulletin, so the default can only be seen on a
    // second one.
    KvNews fresh(n.rt.runtime, *n.settings);
    EXPECT_TRUE(fresh.address().starts_with("https://files.korvane.example/appnews/"));
    fresh.setHost("http://127.0.0.1:8000");
    EXPECT_EQ(fresh.address(), "http://127.0.0.1:8000/appnews/ios-tx.txt");
}

TEST(KvNewsLines, CutAtLineFeedsWithTheirCarriageReturns) {
    struct Case {
        const char* body;
        std::vector<std::string> lines;
    };
    // A body with n line feeds gives n + 1 entries, so an empty body gives one empty line and
    // "one\n" gives two. Only the single CR directly before an LF is dropped: "a\r\r\nb" keeps its
    // first CR, and "c\r" at the end of the body keeps its CR because no LF follows.
    const Case cases[] = {
        {"", {""}},
        {"one", {"one"}},
        {"one\n", {"one", ""}},
        {"a\nb\r\nc", {"a", "b", "c"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b", ""}},
        {"a\rb\nc\r", {"a\rb", "c\r"}},
        {"a\r\r\nb", {"a\r", "b"}},
        {"\n\n", {"", "", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KvNews::splitLines(c.body), c.lines) << json(c.body).dump();
}

TEST(KvNewsParse, FourLinesMakeABulletinAndAnExactFifthShowsTheButton) {
    struct Case {
        const char* name;
        std::string body;
        bool loaded;
        std::string buttontext;
        bool showbutton;
    };
    const std::string four = "n1\nHello there\nhttps://korvane.example/new\nSee it";
    const Case cases[] = {
        {"four lines", four, true, "See it", false},
        {"four lines and a final LF", four + "\n", true, "See it", false},
        {"three lines and a final LF", "n1\nHello\nhttps://k.example/\n", true, "", false},
        {"three lines", "n1\nHello\nhttps://k.example/", false, "", false},
        {"SHOWBUTTON", four + "\nSHOWBUTTON", true, "See it", true},
        {"SHOWBUTTON and CR LF", four + "\r\nSHOWBUTTON\r\n", true, "See it", true},
        {"SHOWBUTTON and a last CR", four + "\nSHOWBUTTON\r", true, "See it", false},
        {"lower case", four + "\nshowbutton", true, "See it", false},
        {"more after it", four + "\nSHOWBUTTON\nsixth\nseventh", true, "See it", true},
        {"CR LF throughout", "n1\r\nHello there\r\nhttps://k.example/\r\nSee it\r\n", true,
         "See it", false},
        {"empty", "", false, "", false},
        {"a two-line error page", "<h1>Not Found</h1>\n</html>", false, "", false},
        {"a NUL byte", std::string("n1\nHel") + '\0' + "lo\nhttps://k.example/\nGo\n", false, "",
         false},
        {"not UTF-8", "n1\nCaf\xe9\nhttps://k.example/\nGo\n", false, "", false},
        {"a UTF-16 surrogate in UTF-8", "n1\n\xed\xa0\x80\nhttps://k.example/\nGo\n", false, "",
         false},
        {"UTF-8", "n1\nCaf\xc3\xa9 \xe2\x98\x95\nhttps://k.example/\nGo\n", true, "Go", false},
        {"over 1 MiB", four + "\nSHOWBUTTON\n" + std::string(1024 * 1024, 'x'), false, "", false},
        // A button that could not open its address is left off; the bulletin itself stands.
        {"javascript: address", "n1\nHi\njavascript:alert(1)\nGo\nSHOWBUTTON", true, "Go", false},
        {"file: address", "n1\nHi\nfile:///etc/passwd\nGo\nSHOWBUTTON", true, "Go", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case, so no tag or count passes from one body to the next. The
        // single run is a first launch, which loads the file without showing it.
        News n;
        n.nextRun(c.body);
        EXPECT_EQ(n.news->loaded, c.loaded);
        EXPECT_EQ(n.news->buttontext, c.buttontext);
        EXPECT_EQ(n.news->showbutton, c.showbutton);
        // A refused body may have fewer than three entries, so indexing its lines below would run
        // past the end. Its button text and flag were still checked above, and must be empty and
        // false.
        if (!c.loaded) continue;
        const auto lines = KvNews::splitLines(c.body);
        EXPECT_EQ(n.news->id, lines[0]);
        EXPECT_EQ(n.news->text, lines[1]);
        EXPECT_EQ(n.news->url, lines[2]);
    }
}

TEST(KvNewsParse, AFailedRequestLoadsNothingWhateverItsBody) {
    News n;
    // Two runs bring the opens to two, so a bulletin would be due. The missing alert at the end is
    // then down to the failed request and not to the first-launch rule.
    n.nextRun(std::nullopt);
    n.nextRun(std::nullopt);
    // The body has enough lines to load by itself; the failure flag and the 404 are what must stop
    // it.
    n.rt.http->responses[n.news->address()] =
        HttpResponse{true, 404, "n1\nHello\nhttps://k.example/\nGo\n", "HTTP status 404"};
    KvNews again(n.rt.runtime, *n.settings);
    again.setHost(kHost);
    again.initialize();
    n.rt.wait(20);
    EXPECT_FALSE(again.loaded);
    again.run();
    EXPECT_TRUE(n.alerts().empty());
}

// The count goes up once per run, even after retirement, and the alert shows while it is at most
// 3. The first launch leaves the tag at "none", so the five runs that follow count 1 to 5 and
// alert on the first three. A different id then puts the count back to 1. The file has no
// SHOWBUTTON line, so "Read" never appears as a button.
TEST(KvNewsRun, ShownOnThreeRunsThenRetired) {
    const std::string file = "spring\nNew puzzles are out!\nhttps://korvane.example/\nRead";
    News n;
    n.nextRun(file);  // the first launch: nothing, and nothing counted
    n.news->run();
    EXPECT_TRUE(n.alerts().empty());
    EXPECT_EQ(n.settings->getNewsTag(), "none");
    const struct {
        int count;
        bool shown;
    } runs[] = {{1, true}, {2, true}, {3, true}, {4, false}, {5, false}};
    // The trace is shared by all the runs, so this is a running total: 1, 2, 3, and then still 3
    // for counts 4 and 5.
    std::size_t alerts = 0;
    for (const auto& r : runs) {
        SCOPED_TRACE("count " + std::to_string(r.count));
        n.nextRun(file);
        n.news->run();
        EXPECT_EQ(n.settings->getNewsTag(), "spring");
        EXPECT_EQ(n.settings->getNumNews(), r.count);
        if (r.shown) ++alerts;
        ASSERT_EQ(n.alerts().size(), alerts);
        if (r.shown) {
            EXPECT_EQ(n.alerts().back(), bulletinAlert("New puzzles are out!"));
            ASSERT_TRUE(n.rt.runtime.alerts().press(1));
        }
        // Holds for the retired runs as well: `shown` means the bulletin is finished with for this
        // run, not that an alert appeared.
        EXPECT_TRUE(n.news->shown);
        // Once answered or retired, later builds of the menu in the same run do nothing.
        n.news->run();
        EXPECT_EQ(n.settings->getNumNews(), r.count);
    }
    // A new bulletin starts over.
    n.nextRun("summer\nMore!\nhttps://korvane.example/\nRead");
    n.news->run();
    EXPECT_EQ(n.settings->getNewsTag(), "summer");
    EXPECT_EQ(n.settings->getNumNews(), 1);
    EXPECT_EQ(n.alerts().back(), bulletinAlert("More!"));
}

// A count stored at the largest int (an edited or damaged store) stays retired: counting on past
// it must not wrap round to a count that shows the bulletin again.
TEST(KvNewsRun, ACountAtTheLargestIntStaysRetired) {
    const std::string file = "spring\nNew puzzles are out!\nhttps://korvane.example/\nRead";
    News n;
    n.secondRun(file);
    // The stored tag must equal the file's id. With another tag the bulletin would be taken as new
    // and its count would start again at 1, and the limit would not be tested.
    n.settings->setNewsTag("spring");
    n.settings->setNumNews(std::numeric_limits<int>::max());
    n.news->run();
    EXPECT_TRUE(n.alerts().empty());
    EXPECT_TRUE(n.news->shown);
    EXPECT_EQ(n.settings->getNumNews(), std::numeric_limits<int>::max());
}

// "none" is also the tag a fresh store reports, so the tag alone cannot tell this bulletin from
// nothing stored. It must still be counted once and shown.
TEST(KvNewsRun, ABulletinNamedNoneIsNewOnAFreshInstall) {
    News n;
    n.secondRun("none\nHi\nhttps://korvane.example/\nRead");
    n.news->run();
    EXPECT_EQ(n.settings->getNumNews(), 1);
    EXPECT_EQ(n.alerts(), std::vector<json>{bulletinAlert("Hi")});
}

TEST(KvNewsRun, TheButtonOpensTheAddressAndRetiresTheBulletin) {
    const std::string file = "n1\nA new game!\nhttps://korvane.example/game\nGet it\nSHOWBUTTON\n";
    News n;
    n.secondRun(file);
    n.news->run();
    EXPECT_EQ(n.alerts().back(), bulletinAlert("A new game!", {"Dismiss", "Get it"}));
    ASSERT_TRUE(n.rt.runtime.alerts().press(2));
    EXPECT_EQ(n.rt.system->opened, std::vector<std::string>{"https://korvane.example/game"});
    // Showing the alert made the count 1; the button moves it to 4, past the last count that
    // shows. The next run therefore counts 5 and adds no alert.
    EXPECT_EQ(n.settings->getNumNews(), 4);
    EXPECT_TRUE(n.news->shown);
    n.nextRun(file);
    n.news->run();
    EXPECT_EQ(n.settings->getNumNews(), 5);
    EXPECT_EQ(n.alerts().size(), 1u);
}

TEST(KvNewsRun, AnAddressThatIsNoWebPageIsNeverOpened) {
    // The last two have no forbidden scheme: one is an https address with a space in it, the other
    // has no scheme at all.
    for (const char* address : {"javascript:alert(1)", "file:///etc/passwd",
                                "https://korvane.example/a b", "open -a Calculator"}) {
        SCOPED_TRACE(address);
        News n;
        n.secondRun(std::string("n1\nHi\n") + address + "\nGo\nSHOWBUTTON");
        n.news->run();
        // The alert goes without the button; a press on a second one (there is none) is refused.
        EXPECT_EQ(n.alerts().back(), bulletinAlert("Hi"));
        // A refused press leaves the alert open, which is why the press on Dismiss just after it
        // still succeeds.
        EXPECT_FALSE(n.rt.runtime.alerts().press(2));
        ASSERT_TRUE(n.rt.runtime.alerts().press(1));
        EXPECT_TRUE(n.rt.system->opened.empty());
        // Dismissing does not retire the bulletin: the count stays at 1 and does not jump to 4 as
        // it does when the button opens an address.
        EXPECT_EQ(n.settings->getNumNews(), 1);
    }
}

TEST(KvNewsRun, AnAlertClosedWithoutAnAnswerComesBackOnTheNextMenu) {
    News n;
    n.secondRun("n1\nHi\nhttps://korvane.example/\nGo");
    n.news->run();
    // The menu is built again while the alert still waits: no second alert, no second count.
    n.news->run();
    EXPECT_EQ(n.alerts().size(), 1u);
    EXPECT_EQ(n.settings->getNumNews(), 1);
    ASSERT_TRUE(n.rt.runtime.alerts().closeWithoutButton());
    // Closing without a button leaves `shown` false, so the next run() shows the alert again and
    // counts it again. A bulletin can thus use up two of its three showings in one launch.
    EXPECT_FALSE(n.news->shown);
    n.news->run();
    EXPECT_EQ(n.alerts().size(), 2u);
    EXPECT_EQ(n.settings->getNumNews(), 2);
    ASSERT_TRUE(n.rt.runtime.alerts().press(1));
    EXPECT_TRUE(n.news->shown);
}

TEST(KvNewsRun, AMenuBeforeTheAnswerShowsNothingAndALaterOneDoes) {
    News n;
    n.nextRun(std::nullopt);
    // The second open, without a new run. The bulletin is now due, so only the missing answer can
    // hold it back.
    n.settings->incNumOpens();
    KvNews news(n.rt.runtime, *n.settings);
    news.setHost(kHost);
    n.rt.http->responses[news.address()] =
        HttpResponse{false, 200, "n1\nLate news\nhttps://korvane.example/\nGo", ""};
    news.initialize();
    news.run();  // the answer has not come yet
    EXPECT_TRUE(n.alerts().empty());
    // A menu built too early must not use up one of the three showings.
    EXPECT_EQ(n.settings->getNumNews(), 0);
    n.rt.wait(20);
    news.run();
    EXPECT_EQ(n.alerts(), std::vector<json>{bulletinAlert("Late news")});
}

TEST(KvNewsRun, AnAnswerForABulletinThatIsGoneIsDropped) {
    News n;
    n.nextRun(std::nullopt);
    {
        // The inner block destroys the bulletin while its request is still unanswered, so the wait
        // below delivers the answer after its receiver has gone.
        KvNews news(n.rt.runtime, *n.settings);
        news.setHost(kHost);
        n.rt.http->responses[news.address()] =
            HttpResponse{false, 200, "n1\nGone\nhttps://korvane.example/\nGo", ""};
        news.initialize();
    }
    n.rt.wait(20);  // delivered to nobody
    EXPECT_TRUE(n.alerts().empty());
}

// The bulletin fetched by the real HTTP client from a server of the test's own.
struct LiveNews {
    // The mixer and event sounds belong to the backend, so it is attached before KvSound is built
    // from them. Settings is never initialised with content: these tests only load a bulletin and
    // do not call run().
    explicit LiveNews(long timeoutMs)
        : clock(1'700'000'000),
          runtime(platform::DeviceInfo{platform::Target::Google}, clock, TESSARY_SOURCE_DIR) {
        runtime.trace().keepInMemory(true);
        runtime.trace().setConsole(false);
        platform::Backend backend;
        backend.mixer = std::make_unique<testing::FakeSounds>();
        backend.eventSounds = std::make_unique<testing::FakeSounds>();
        backend.system = std::make_unique<testing::FakeSystem>();
        backend.http = platform::makeCurlHttpClient(runtime.trace(), {},
                                                    platform::CurlHttpSettings{timeoutMs, {}});
        backend.files = std::make_unique<platform::RealFileSystem>();
        backend.boxes = platform::makeSqliteBoxStores();
        runtime.attach(std::move(backend));
        data = std::make_unique<KvData>(std::make_unique<platform::MemoryBoxStore>(), "box",
                                        runtime.trace());
        sound = std::make_unique<KvSound>(runtime.target(), runtime.mixer(), runtime.eventSounds());
        analytics = std::make_unique<KvAnalytics>(runtime.target(), runtime.analytics());
        settings = std::make_unique<Settings>(runtime.target(), *data, *sound, *analytics,
                                              runtime.leaderboard());
    }

    // Fetches from `host` and waits for the answer in real time, as the headless runner does.
    void fetch(const std::string& host) {
        news = std::make_unique<KvNews>(runtime, *settings);
        news->setHost(host);
        news->initialize();
        // The client's own timeout ends this loop when a server never answers; each wait lasts at
        // most about 100 ms before `pending` is asked again. Virtual time moves on only
        // afterwards, and the callers read the bulletin's fields straight after that.
        while (runtime.http().pending())
            runtime.http().waitForAny(100);
        runtime.advanceTo(16);
    }

    platform::VirtualClock clock;
    platform::Runtime runtime;
    std::unique_ptr<KvData> data;
    std::unique_ptr<KvSound> sound;
    std::unique_ptr<KvAnalytics> analytics;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<KvNews> news;
};

TEST(KvNewsLive, FetchesFromAServerThroughTheRealClient) {
    const std::string path = "/appnews/google-tx.txt";
    struct Case {
        const char* name;
        std::optional<std::string> response;  // nothing: the server never answers
        bool loaded;
        std::string text;
        bool showbutton;
    };
    using testing::LocalHttpServer;
    // The 404 page has five lines and the huge body starts with four good ones, so their status
    // and size must refuse them, not their line count.
    const Case cases[] = {
        {"good", LocalHttpServer::ok("g1\nGood news\nhttps://korvane.example/\nGo\nSHOWBUTTON\n"),
         true, "Good news", true},
        {"CR LF", LocalHttpServer::ok("c1\r\nWindows news\r\nhttps://korvane.example/\r\nGo\r\n"),
         true, "Windows news", false},
        {"short", LocalHttpServer::ok("only\ntwo lines\n"), false, "", false},
        {"a 404 page", LocalHttpServer::status(404, "Not Found", "a\nb\nc\nd\ne\n"), false, "",
         false},
        {"huge",
         LocalHttpServer::okUntilClose("h1\nHuge\nhttps://korvane.example/\nGo\n" +
                                       std::string(2 * 1024 * 1024, 'x')),
         false, "", false},
        {"NUL bytes",
         LocalHttpServer::ok(std::string("n1\nNul") + '\0' + "\nhttps://korvane.example/\nGo\n"),
         false, "", false},
        {"hanging", std::nullopt, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::LocalHttpServer one;
        if (c.response)
            one.answer(path, *c.response);
        else
            one.hang(path);
        LiveNews live(1000);
        const auto start = std::chrono::steady_clock::now();
        live.fetch(one.url("/"));
        // The client gives up after 1000 ms, so even the hanging server ends well inside five
        // seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // Exactly one request, in the failing cases too: a refused or unanswered fetch is not
        // tried again.
        EXPECT_EQ(one.requests(), 1);
        EXPECT_EQ(live.news->loaded, c.loaded);
        EXPECT_EQ(live.news->text, c.text);
        EXPECT_EQ(live.news->showbutton, c.showbutton);
    }
    // Nobody listening at all.
    int port = 0;
    {
        // Taking a port from a server that is then destroyed gives a number that was just free to
        // use and no longer has a listener.
        testing::LocalHttpServer gone;
        port = gone.port();
    }
    LiveNews live(1000);
    live.fetch("http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_FALSE(live.news->loaded);
}

// The game itself, run again and again on one data folder against a bulletin host on
// 127.0.0.1: the main menu asks for the bulletin after each build.
TEST(KvNewsScenario, TheGameShowsABulletinOnItsSecondToFourthRuns) {
    testing::LocalHttpServer host;
    host.answer("/appnews/amazon-tx.txt",
                testing::LocalHttpServer::ok(
                    "weekly-1\nFresh puzzles!\nhttps://korvane.example/news\nRead\nSHOWBUTTON\n"));
    const testing::TempDir dir("tessary-news-");
    const auto script = dir / "script.txt";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the game reads it.
    std::ofstream(script) << "wait 2000\n";
    const auto trace = dir / "trace.jsonl";
    const json bulletin = bulletinAlert("Fresh puzzles!", {"Dismiss", "Read"});
    for (int run = 1; run <= 5; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string command = std::string(TESSARY_BINARY) +
                                    " --headless --target amazon --news-host " + host.url("/") +
                                    " --data-dir " + (dir / "data").string() + " --script " +
                                    script.string() + " --trace " + trace.string() + " 2>/dev/null";
        const int status = std::system(command.c_str());
        // Later runs depend on the opens and counts stored by earlier ones, so a failed run stops
        // the test here.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        int shown = 0;
        // Every run writes to the same trace path, and at most one bulletin is expected each time,
        // so the game must start the file anew: appended traces would give two in run 3. Comparing
        // whole alerts leaves out any other dialog the game shows.
        for (const json& alert : alertsIn(testing::readFile(trace)))
            if (alert == bulletin) ++shown;
        EXPECT_EQ(shown, run >= 2 && run <= 4 ? 1 : 0);
    }
    // One fetch per run, including the first and the fifth, which show nothing.
    EXPECT_EQ(host.requests(), 5);
}

}  // namespace
}  // namespace tessary
