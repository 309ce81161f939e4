#include "platform/system.h"

#include <algorithm>
#include <string_view>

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
    // Blanks and control characters never belong in an address handed to another program.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; }))
        return false;
    const auto startsWithScheme = [&](std::string_view scheme) {
        return url.size() > scheme.size() &&
               std::equal(scheme.begin(), scheme.end(), url.begin(), [](char s, char u) {
                   return s == (u >= 'A' && u <= 'Z' ? static_cast<char>(u - 'A' + 'a') : u);
               });
    };
    return startsWithScheme("http://") || startsWithScheme("https://");
}

}  // namespace tessary::platform
