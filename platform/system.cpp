/*
 * Handles the parts of the device services that need nothing from a back-end. An address goes
 * through isOpenableUrl first and reaches the derived class's launch only if it passes.
 * Notifications are stored and traced but not timed here, so they stay pending until they are
 * cancelled.
 */
#include "platform/system.h"

#include <algorithm>
#include <string_view>

#include "platform/http.h"
#include "platform/trace.h"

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
    // The scheme alone names nothing: something must follow it.
    const auto startsWithScheme = [&](std::string_view scheme) {
        return url.size() > scheme.size() && hasScheme(url, scheme);
    };
    return startsWithScheme("http://") || startsWithScheme("https://");
}

bool RecordingSystem::openUrl(const std::string& url) {
    if (!isOpenableUrl(url)) {
        trace_.log("refused to open '" + url + "': not an http or https address");
        return false;
    }
    // Traced before launch, so the request is on record even when launch answers false.
    trace_.write("open-url", {{"url", url}});
    return launch(url);
}

void RecordingSystem::requestExit() {
    trace_.write("exit-request");
    // The callback may be empty, and calling an empty std::function would throw.
    if (onExit_) onExit_();
}

void RecordingSystem::scheduleNotification(const Notification& n) {
    pending_.push_back(n);
    trace_.write("notify", {{"text", n.text}, {"delay", n.delaySeconds}, {"sound", n.sound}});
}

void RecordingSystem::cancelAllNotifications() {
    pending_.clear();
    trace_.write("notify-cancel-all");
}

}  // namespace tessary::platform
