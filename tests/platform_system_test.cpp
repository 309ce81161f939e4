// Opening addresses on the desktop: only web addresses are handed to the desktop's opener; store
// and app links, local files and scripts are refused and said so in the trace, so that the
// caller can offer the web page instead. And what the recorded services write in the trace.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/sdl/desktop_system.h"
#include "platform/services.h"
#include "platform/system.h"
#include "platform/trace.h"

namespace tessary {
namespace {

using Json = nlohmann::json;

struct UrlCase {
    const char* name;
    std::string url;
    bool openable;
};

std::ostream& operator<<(std::ostream& os, const UrlCase& c) {
    return os << c.name;
}

// The trace lines written so far.
std::vector<Json> lines(const platform::Trace& trace) {
    std::vector<Json> out;
    std::istringstream in(trace.recent());
    for (std::string line; std::getline(in, line);)
        out.push_back(Json::parse(line));
    return out;
}

class DesktopOpenUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(DesktopOpenUrl, OpensOnlyWebAddresses) {
    const UrlCase& c = GetParam();
    EXPECT_EQ(platform::isOpenableUrl(c.url), c.openable);

    // Headless: a request the desktop would pass on is traced, never carried out.
    platform::VirtualClock clock(0);
    platform::Trace trace(clock);
    trace.keepInMemory(true);
    trace.setConsole(false);
    const auto system = platform::sdl::makeDesktopSystem(trace, false, nullptr);
    EXPECT_EQ(system->openUrl(c.url), c.openable);

    const std::vector<Json> seen = lines(trace);
    ASSERT_EQ(seen.size(), 1U) << trace.recent();
    if (c.openable) {
        EXPECT_EQ(seen[0], (Json{{"t", 0}, {"ev", "open-url"}, {"url", c.url}}));
    } else {
        EXPECT_EQ(seen[0].at("ev"), "log");
        EXPECT_EQ(seen[0].value("text", "").rfind("refused to open '", 0), 0U) << seen[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, DesktopOpenUrl,
    ::testing::Values(UrlCase{"Http", "http://example.com/tessary", true},
                      UrlCase{"Https", "https://example.com/a?b=c#d", true},
                      UrlCase{"SchemeInCapitals", "HTTP://x", true},
                      UrlCase{"SchemeInMixedCase", "hTtPs://x", true},
                      // Store and app links: nothing on a desktop a player wants opens them.
                      UrlCase{"AndroidStore", "market://details?id=x", false},
                      UrlCase{"AppleStore", "itms-apps://itunes.apple.com/app/id1", false},
                      UrlCase{"AmazonStore", "amzn://apps/android?p=x", false},
                      UrlCase{"FacebookApp", "fb://profile/1", false},
                      UrlCase{"TwitterApp", "twitter://user?screen_name=x", false},
                      // Addresses that run or read something on the player's machine.
                      UrlCase{"Script", "javascript:alert(1)", false},
                      UrlCase{"LocalFile", "file:///etc/passwd", false},
                      UrlCase{"NoScheme", "example.com", false},
                      UrlCase{"SchemeWithoutSlashes", "https:example.com", false},
                      UrlCase{"SchemeInsideTheAddress", " https://x", false},
                      // A web address later in the text does not make the whole one a web
                      // address: the scheme is the one it starts with.
                      UrlCase{"ScriptQuotingAnAddress", "javascript:alert('http://x')", false},
                      UrlCase{"FileWithAnAddressInItsPath", "file:///x/https://y", false},
                      UrlCase{"StoreLinkToAWebAddress", "market://x?u=https://y", false},
                      // The scheme alone names nothing.
                      UrlCase{"HttpsAlone", "https://", false},
                      UrlCase{"HttpAlone", "HTTP://", false}, UrlCase{"Empty", "", false},
                      // Blanks and control characters never reach the opener.
                      UrlCase{"Space", "https://example.com/a b", false},
                      UrlCase{"Tab", "https://example.com/\tb", false},
                      UrlCase{"Newline", "https://example.com/\n--flag", false},
                      UrlCase{"Nul", std::string("https://example.com/\0x", 22), false},
                      UrlCase{"Delete", "https://example.com/\x7f", false}),
    [](const ::testing::TestParamInfo<UrlCase>& info) { return info.param.name; });

// Counts, delays and scores are whole numbers, and the trace writes them as such: "259200", never
// "259200.0", so that a trace compared as text or read by a service wanting integers sees them.
TEST(RecordedServices, WriteWholeNumbersAsIntegers) {
    platform::VirtualClock clock(0);
    platform::Trace trace(clock);
    trace.keepInMemory(true);
    trace.setConsole(false);
    platform::Analytics(trace).logEvent("puzzleCompleted",
                                        {{"hintsUsed", 2}, {"totalTimeSeconds", 3025}});
    platform::Leaderboard(trace).submitScore("topscores", 4075);
    platform::sdl::makeDesktopSystem(trace, false, nullptr)
        ->scheduleNotification({259200, "Come back!", "sounds/right.wav"});
    EXPECT_EQ(trace.recent(),
              "{\"t\":0,\"ev\":\"analytics\",\"name\":\"puzzleCompleted\","
              "\"params\":{\"hintsUsed\":2,\"totalTimeSeconds\":3025}}\n"
              "{\"t\":0,\"ev\":\"leaderboard\",\"op\":\"submit\",\"score\":4075,"
              "\"category\":\"topscores\"}\n"
              "{\"t\":0,\"ev\":\"notify\",\"text\":\"Come back!\",\"delay\":259200,"
              "\"sound\":\"sounds/right.wav\"}\n");
}

}  // namespace
}  // namespace tessary
