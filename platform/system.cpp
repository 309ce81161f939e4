#include "platform/system.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tessary::platform {

const char* appEventName(AppEvent event) {
    switch (event) {
        case AppEvent::Start:
            return "start";
        case AppEvent::Suspend:
            return "suspend";
        case AppEvent::Resume:
            return "resume";
        case AppEvent::Exit:
            return "exit";
    }
    return "?";
}

bool isOpenableUrl(const std::string& url) {
    static constexpr std::array<const char*, 7> kSchemes{
        "http://", "https://", "itms-apps://", "market://", "amzn://", "fb://", "twitter://"};
    const auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    // Control characters never belong in an address handed to another program.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        return false;
    const std::string head = lower(url.substr(0, 16));
    return std::any_of(kSchemes.begin(), kSchemes.end(), [&](const char* scheme) {
        const std::string s(scheme);
        return head.rfind(s, 0) == 0 && url.size() > s.size();
    });
}

}  // namespace tessary::platform
