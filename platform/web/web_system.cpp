#include "platform/web/web_system.h"

#include <utility>
#include <vector>

#include "platform/trace.h"
#include "platform/web/page.h"

namespace tessary::platform::web {

namespace {

class WebSystem final : public System {
  public:
    WebSystem(Trace& trace, std::function<void()> onExit)
        : trace_(trace), onExit_(std::move(onExit)) {}

    bool openUrl(const std::string& url) override {
        if (!isOpenableUrl(url)) {
            trace_.log("refused to open '" + url + "': not an http or https address");
            return false;
        }
        trace_.write("open-url", {{"url", url}});
        if (tessary_web_open_url(url.c_str()) == 0) {
            trace_.log("the browser did not open " + url + " (a pop-up blocker?)");
            return false;
        }
        return true;
    }

    void requestExit() override {
        trace_.write("exit-request");
        if (onExit_) onExit_();
    }

    void hideStatusBar() override {}

    void scheduleNotification(const Notification& n) override {
        pending_.push_back(n);
        trace_.write("notify", {{"text", n.text}, {"delay", n.delaySeconds}, {"sound", n.sound}});
    }

    void cancelAllNotifications() override {
        pending_.clear();
        trace_.write("notify-cancel-all");
    }

    const std::vector<Notification>& pendingNotifications() const override { return pending_; }

  private:
    Trace& trace_;
    std::function<void()> onExit_;
    std::vector<Notification> pending_;
};

}  // namespace

std::unique_ptr<System> makeWebSystem(Trace& trace, std::function<void()> onExit) {
    return std::make_unique<WebSystem>(trace, std::move(onExit));
}

}  // namespace tessary::platform::web
