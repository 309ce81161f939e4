#include "platform/sdl/desktop_system.h"

#include <SDL.h>

#include "platform/trace.h"

namespace tessary::platform::sdl {

namespace {

class DesktopSystem final : public System {
  public:
    DesktopSystem(Trace& trace, bool openForReal, std::function<void()> onExit)
        : trace_(trace), openForReal_(openForReal), onExit_(std::move(onExit)) {}

    bool openUrl(const std::string& url) override {
        if (!isOpenableUrl(url)) {
            trace_.log("refused to open '" + url + "': not an http or https address");
            return false;
        }
        trace_.write("open-url", {{"url", url}});
        // SDL hands the address to the desktop's opener directly, without a shell.
        if (openForReal_ && SDL_OpenURL(url.c_str()) != 0) {
            trace_.log("could not open " + url + ": " + SDL_GetError());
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
    bool openForReal_;
    std::function<void()> onExit_;
    std::vector<Notification> pending_;
};

}  // namespace

std::unique_ptr<System> makeDesktopSystem(Trace& trace, bool openForReal,
                                          std::function<void()> onExit) {
    return std::make_unique<DesktopSystem>(trace, openForReal, std::move(onExit));
}

}  // namespace tessary::platform::sdl
