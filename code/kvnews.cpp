#include "code/kvnews.h"

#include <cstddef>
#include <limits>

#include "code/buildsettings.h"
#include "code/settings.h"
#include "code/targets.h"
#include "platform/runtime.h"

namespace tessary {

namespace {

constexpr std::size_t kMinimumLines = 4;
constexpr const char* kShowButton = "SHOWBUTTON";
constexpr const char* kDismiss = "Dismiss";
// A count from this on retires the bulletin; its button stores it at once.
constexpr int kRetiredCount = 4;

// Whether a body can be a bulletin at all: well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF) without NUL bytes. Anything else is binary or a broken file, and an
// alert would show it as garbage.
bool isCleanText(std::string_view body) {
    std::size_t i = 0;
    while (i < body.size()) {
        const auto c = static_cast<unsigned char>(body[i]);
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned lowest = 0x80;   // the smallest allowed second byte
        unsigned highest = 0xBF;  // the largest
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) lowest = 0xA0;   // overlong
            if (c == 0xED) highest = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) lowest = 0x90;   // overlong
            if (c == 0xF4) highest = 0x8F;  // past U+10FFFF
        } else {
            return false;
        }
        if (body.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(body[i + k]);
            const unsigned low = k == 1 ? lowest : 0x80;
            const unsigned high = k == 1 ? highest : 0xBF;
            if (next < low || next > high) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

KvNews::KvNews(platform::Runtime& runtime, Settings& settings)
    : runtime_(runtime),
      settings_(settings),
      host_(buildsettings::kNewsHost),
      self_(std::make_shared<KvNews*>(this)) {}

std::string KvNews::address() const {
    const std::string_view path = targetProfile(runtime_.target()).bulletinPath;
    if (path.empty() || host_.empty()) return {};
    return host_ + (host_.back() == '/' ? "" : "/") + std::string(path);
}

std::vector<std::string> KvNews::splitLines(std::string_view body) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lf = body.find('\n'); lf != std::string_view::npos;
         lf = body.find('\n', start)) {
        std::size_t end = lf;
        if (end > start && body[end - 1] == '\r') --end;
        lines.emplace_back(body.substr(start, end - start));
        start = lf + 1;
    }
    lines.emplace_back(body.substr(start));
    return lines;
}

void KvNews::initialize() {
    const std::string file = address();
    if (file.empty()) return;
    // The answer may come at any time, even after the game has begun to close: the completion
    // holds only the checked handle on the bulletin.
    std::weak_ptr<KvNews*> weak = self_;
    runtime_.http().get(file, [weak](const platform::HttpResponse& response) {
        if (const auto self = weak.lock()) (*self)->receive(response);
    });
}

void KvNews::receive(const platform::HttpResponse& response) {
    if (response.isError) return;
    // The file comes from outside: anything that cannot be a short text is dropped like a failed
    // request.
    if (response.body.size() > platform::HttpClient::kMaxBody || !isCleanText(response.body)) {
        runtime_.trace().log("kvnews: the bulletin file is not plain text; ignored");
        return;
    }
    const std::vector<std::string> lines = splitLines(response.body);
    if (lines.size() < kMinimumLines) return;
    loaded = true;
    id = lines[0];
    text = lines[1];
    url = lines[2];
    buttontext = lines[3];
    showbutton = lines.size() > kMinimumLines && lines[kMinimumLines] == kShowButton;
    // A button that could not open its address would do nothing; the bulletin goes without it.
    if (showbutton && !platform::isOpenableUrl(url)) {
        runtime_.trace().log(
            "kvnews: the bulletin's address is not an http or https address; "
            "no button");
        showbutton = false;
    }
}

void KvNews::run() {
    // An alert of this bulletin still waiting for its answer is not counted or shown again.
    if (!loaded || settings_.getNumOpens() <= 1 || shown || alertOpen_) return;
    int count = 1;
    if (settings_.getNewsTag() != id) {
        settings_.setNewsTag(id);
        settings_.setNumNews(count);
    } else {
        // A count at the largest int stays there: it is long past retiring the bulletin.
        const int stored = settings_.getNumNews();
        count = stored < std::numeric_limits<int>::max() ? stored + 1 : stored;
        settings_.setNumNews(count);
    }
    if (count >= kRetiredCount) {
        shown = true;
        return;
    }
    std::vector<std::string> buttons{kDismiss};
    if (showbutton) buttons.push_back(buttontext);
    alertOpen_ = true;
    std::weak_ptr<KvNews*> weak = self_;
    runtime_.alerts().show("", text, std::move(buttons), [weak](int button) {
        if (const auto self = weak.lock()) (*self)->answer(button);
    });
}

void KvNews::answer(int button) {
    alertOpen_ = false;
    // Closed without a button: the next build of the main menu counts and shows it again.
    if (button == 0) return;
    shown = true;
    if (button != 2) return;
    // Only a web address is opened, and never through a shell; the bulletin retires either way.
    if (platform::isOpenableUrl(url))
        runtime_.system().openUrl(url);
    else
        runtime_.trace().log(
            "kvnews: the bulletin's address is not an http or https address; "
            "not opened");
    settings_.setNumNews(kRetiredCount);
}

}  // namespace tessary
