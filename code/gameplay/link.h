#pragma once

#include <memory>

#include "platform/text.h"

namespace tessary {
class Services;
}

namespace tessary::gameplay {

// What a win's late effects reach once the screen that won may be gone: the coin award and the
// prompts fire on the application's clock and find, through this, the application's services and
// the coin counter of whichever puzzle screen is shown then. The application owns it, so a
// callback that can still lock it may use the services.
class ScreenLink {
  public:
    explicit ScreenLink(Services& services) : services_(services) {}
    ScreenLink(const ScreenLink&) = delete;
    ScreenLink& operator=(const ScreenLink&) = delete;

    Services& services() const { return services_; }
    // A puzzle screen sets its counter when it is built; it goes with the screen.
    void setCoinCounter(const std::shared_ptr<platform::Text>& counter) { counter_ = counter; }
    // Shows the balance on the current puzzle screen's counter, if a puzzle screen is shown.
    void refreshCoinCounter() const;

  private:
    Services& services_;
    std::weak_ptr<platform::Text> counter_;
};

}  // namespace tessary::gameplay
