#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tessary::platform {

class Trace;

// Outside services that cannot run on this machine. The implementations here record every call
// in the trace and on the console, and send nothing anywhere.

class Analytics {
  public:
    explicit Analytics(Trace& trace) : trace_(trace) {}
    void init(const std::string& key);
    // Logs by name alone when `params` is empty. Every value is a whole number.
    void logEvent(const std::string& name,
                  const std::vector<std::pair<std::string, std::int64_t>>& params = {});

  private:
    Trace& trace_;
};

// The rewarded-video network reached through the advertising library (provider "vungle").
class VideoAds {
  public:
    enum class EventType { AdStart, AdEnd };
    struct Event {
        EventType type;
        bool isError = false;
    };
    using Listener = std::function<void(const Event&)>;

    explicit VideoAds(Trace& trace) : trace_(trace) {}
    void init(const std::string& provider, const std::string& appId, Listener listener);
    bool isAdAvailable() const { return available_; }
    // The recorded network "plays" a video at once: the listener hears start and end.
    void show(const std::string& adType, bool closeButtonHidden, bool animated);
    void setAvailable(bool available) { available_ = available; }

  private:
    Trace& trace_;
    Listener listener_;
    bool available_ = true;
};

// The interstitial network's plug-in.
class InterstitialAds {
  public:
    explicit InterstitialAds(Trace& trace) : trace_(trace) {}
    void startSession(const std::string& appId, const std::string& appSignature);
    void cache(const std::string& type, const std::string& location);
    void show(const std::string& type, const std::string& location);
    void showMoreApps();

  private:
    Trace& trace_;
};

// The leaderboard service (Game Center on one target).
class Leaderboard {
  public:
    explicit Leaderboard(Trace& trace) : trace_(trace) {}
    void init(const std::string& provider, const std::function<void(bool ok)>& done);
    void submitScore(const std::string& category, std::int64_t score);
    void showLeaderboards();

  private:
    Trace& trace_;
};

// The store's rate-this-app popup: it opens the rating page of the app that the store details
// name, in the stores listed (any store when none is). Details left empty are not given.
class RatingPopup {
  public:
    struct Request {
        std::string iosAppId;
        std::string nookAppEAN;
        std::string androidAppPackageName;
        std::vector<std::string> supportedAndroidStores;
    };

    explicit RatingPopup(Trace& trace) : trace_(trace) {}
    void show(const Request& request);

  private:
    Trace& trace_;
};

}  // namespace tessary::platform
