#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tessary::platform {

class Trace;

enum class AppEvent { Start, Suspend, Resume, Exit };
const char* appEventName(AppEvent event);

struct Notification {
    std::int64_t delaySeconds = 0;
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

// The device services every back-end shares: addresses are checked and traced before the
// back-end's own `launch` opens them, the exit request goes to `onExit`, and notifications are
// recorded in the trace (no back-end here has a scheduler for them).
class RecordingSystem : public System {
  public:
    RecordingSystem(Trace& trace, std::function<void()> onExit)
        : trace_(trace), onExit_(std::move(onExit)) {}

    bool openUrl(const std::string& url) final;
    void requestExit() final;
    void hideStatusBar() final {}
    void scheduleNotification(const Notification& notification) final;
    void cancelAllNotifications() final;
    const std::vector<Notification>& pendingNotifications() const final { return pending_; }

  protected:
    // Hands an address that passed the check to the system; false, with a log line, on failure.
    virtual bool launch(const std::string& url) = 0;
    Trace& trace() { return trace_; }

  private:
    Trace& trace_;
    std::function<void()> onExit_;
    std::vector<Notification> pending_;
};

// Whether openUrl may hand `url` on: "http://" or "https://" (the scheme in any case) and
// something after it, with no blanks or control characters anywhere.
bool isOpenableUrl(const std::string& url);

}  // namespace tessary::platform
