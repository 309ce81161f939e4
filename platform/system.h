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
    // Opens an http, https or app-link address in the browser or the app that owns it; any other
    // scheme is refused. Answers whether the request was made.
    virtual bool openUrl(const std::string& url) = 0;
    virtual void requestExit() = 0;
    virtual void hideStatusBar() = 0;
    virtual void scheduleNotification(const Notification& notification) = 0;
    virtual void cancelAllNotifications() = 0;
    virtual const std::vector<Notification>& pendingNotifications() const = 0;
};

// The schemes openUrl accepts: the web, and the store and social apps the game links to.
bool isOpenableUrl(const std::string& url);

}  // namespace tessary::platform
