#pragma once

#include <string>

#include "platform/services.h"

namespace tessary {

// A thin wrapper over the interstitial network's plug-in. While `useEnterprise` is off every
// operation does nothing, and the advertising manager neither starts nor restarts the network.
class KvEnterprise {
  public:
    explicit KvEnterprise(platform::InterstitialAds& network) : network_(network) {}

    // A build switch, on in every build.
    bool useEnterprise = true;

    // Starts the network, then pre-loads an interstitial for "splash" and one for the default
    // location.
    void chartboostStartSession(const std::string& appId, const std::string& appSignature);
    // Shows an interstitial at the default location and pre-loads the next one.
    void chartboostShowInterstitial();
    // Shows the network's page of more apps.
    void chartboostMoreGames();
    // Starts the session again after the application comes back; nothing is pre-loaded.
    void chartboostResume(const std::string& appId, const std::string& appSignature);

  private:
    platform::InterstitialAds& network_;
};

}  // namespace tessary
