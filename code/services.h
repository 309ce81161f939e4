#pragma once

#include <memory>

#include "code/animate.h"
#include "code/kvads.h"
#include "code/kvanalytics.h"
#include "code/kventerprise.h"
#include "code/kvnews.h"
#include "code/kvsound.h"
#include "code/settings.h"
#include "platform/runtime.h"

namespace tessary {

namespace gameplay {
class ScreenLink;
}

// What a screen, and whatever a screen leaves running, may use of the application: the shared
// game modules and the platform's services. The application root provides it; screens see this
// and nothing of the root's start-up, events or ownership.
class Services {
  public:
    virtual ~Services() = default;
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;
    Services(Services&&) = delete;
    Services& operator=(Services&&) = delete;
    virtual platform::Runtime& runtime() = 0;
    // The player's dialogs.
    virtual platform::Alerts& dialogs() = 0;
    virtual platform::SceneManager& scenes() = 0;
    virtual platform::Clock& clock() = 0;
    virtual Settings& settings() = 0;
    virtual KvSound& sound() = 0;
    virtual const SoundCatalogue& sounds() const = 0;
    virtual KvAnalytics& analytics() = 0;
    virtual KvAds& ads() = 0;
    virtual KvNews& news() = 0;
    virtual KvEnterprise& enterprise() = 0;
    virtual Animate& animate() = 0;
    // What a puzzle screen's late effects (the coin award, the prompts) reach after it is gone.
    virtual const std::shared_ptr<gameplay::ScreenLink>& gameplayLink() const = 0;

  protected:
    Services() = default;
};

}  // namespace tessary
