#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessary::platform {

enum class AppEvent { Start, Suspend, Resume, Exit };
const char* appEventName(AppEvent event);

struct Notification {
    double delaySeconds = 0;
    std::string text;
    std::string sound;
};

// The device: opening addresses, leaving, the status bar and local notifications.
class System {
  public:
    virtual ~System() = default;
    // Opens a web address (http or https) in the browser. Anything else, a store or app link
    // included, is refused with false: on a desktop no program a player wants owns those, so a
    // caller offers the web page instead. Answers whether the request was made.
    virtual bool openUrl(const std::string& url) = 0;
    virtual void requestExit() = 0;
    virtual void hideStatusBar() = 0;
    virtual void scheduleNotification(const Notification& notification) = 0;
    virtual void cancelAllNotifications() = 0;
    virtual const std::vector<Notification>& pendingNotifications() const = 0;
};

// Whether openUrl may hand `url` on: "http://" or "https://" (the scheme in any case) and
// something after it, with no blanks or control characters anywhere.
bool isOpenableUrl(const std::string& url);

}  // namespace tessary::platform
