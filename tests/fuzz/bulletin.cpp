// The news bulletin on an arbitrary body from the file host: receiving and showing it never
// crashes, the lines read back as the body they were cut from, and a bulletin is loaded only
// from four lines or more, its fields taken from them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code/kvanalytics.h"
#include "code/kvdata.h"
#include "code/kvnews.h"
#include "code/kvsound.h"
#include "code/settings.h"
#include "tests/content_fixture.h"
#include "tests/fakes.h"
#include "tests/fuzz/check.h"

namespace {

using namespace tessary;

// The body with every CR LF as LF: what joining the lines with LF must give back.
std::string withoutCarriageReturns(const std::string& body) {
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i)
        if (!(body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n')) out += body[i];
    return out;
}

// One game's modules on a recording platform, built once: each input is a run's bulletin.
struct Game {
    Game()
        : rt(platform::DeviceInfo{platform::Target::Apple}),
          data(std::make_unique<platform::MemoryBoxStore>(), "box", rt.runtime.trace()),
          sound(rt.runtime.target(), rt.runtime.mixer(), rt.runtime.eventSounds()),
          analytics(rt.runtime.target(), rt.runtime.analytics()),
          settings(rt.runtime.target(), data, sound, analytics, rt.runtime.leaderboard()) {
        rt.runtime.trace().setConsole(false);
        rt.runtime.trace().keepInMemory(false);
        FUZZ_CHECK(settings.init(testing::validContent()).isOk());
        // A bulletin is due from the second open on.
        settings.incNumOpens();
        settings.incNumOpens();
    }
    testing::TestRuntime rt;
    KvData data;
    KvSound sound;
    KvAnalytics analytics;
    Settings settings;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static Game game;
    const std::string body(reinterpret_cast<const char*>(bytes), size);

    const std::vector<std::string> lines = KvNews::splitLines(body);
    FUZZ_CHECK(!lines.empty());
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK(lines[i].find('\n') == std::string::npos);
        joined += (i == 0 ? "" : "\n") + lines[i];
    }
    FUZZ_CHECK(joined == withoutCarriageReturns(body));

    KvNews news(game.rt.runtime, game.settings);
    news.setHost("http://news.test/");
    game.rt.http->responses.clear();
    game.rt.http->responses[news.address()] = platform::HttpResponse{false, 200, body, ""};
    news.initialize();
    game.rt.wait(20);
    if (lines.size() < 4) FUZZ_CHECK(!news.loaded);
    if (news.loaded) {
        FUZZ_CHECK(news.id == lines[0] && news.text == lines[1] && news.url == lines[2] &&
                   news.buttontext == lines[3]);
        if (news.showbutton) FUZZ_CHECK(lines.size() > 4 && lines[4] == "SHOWBUTTON");
    }
    // Shown (or retired) as the stored count says; the alert's answer is whatever comes.
    news.run();
    game.rt.wait(20);
    return 0;
}
