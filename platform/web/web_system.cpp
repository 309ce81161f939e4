/*
 * Opens web addresses through the page and leaves the other system behaviour, including the exit
 * callback, to RecordingSystem.
 */
#include "platform/web/web_system.h"

#include <utility>

#include "platform/trace.h"
#include "platform/web/page.h"

namespace tessary::platform::web {

namespace {

class WebSystem final : public RecordingSystem {
  public:
    WebSystem(Trace& trace, std::function<void()> onExit)
        : RecordingSystem(trace, std::move(onExit)) {}

  private:
    bool launch(const std::string& url) override {
        // Zero means the page opened nothing; the caller gets false and the trace keeps the
        // address.
        if (tessary_web_open_url(url.c_str()) == 0) {
            trace().log("the browser did not open " + url + " (a pop-up blocker?)");
            return false;
        }
        return true;
    }
};

}  // namespace

std::unique_ptr<System> makeWebSystem(Trace& trace, std::function<void()> onExit) {
    return std::make_unique<WebSystem>(trace, std::move(onExit));
}

}  // namespace tessary::platform::web
