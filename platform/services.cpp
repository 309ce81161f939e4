/*
 * Turns the game's calls to analytics, advertising, leaderboard and rating services into trace
 * records, some with a log line as well. The classes share no state but the Trace each was given,
 * held by reference, so it must outlive them. Two calls answer back: a video's show, through the
 * listener that init stored, and the leaderboard's init, through its own callback. Both answer
 * before they return, so the caller must be ready to be called from inside its own call.
 */
#include "platform/services.h"

#include "platform/trace.h"

namespace tessary::platform {

void Analytics::init(const std::string& key) {
    trace_.write("analytics-init", {{"key", key}});
    trace_.log("analytics: started (recorded, nothing sent)");
}

void Analytics::logEvent(const std::string& name,
                         const std::vector<std::pair<std::string, std::int64_t>>& params) {
    Trace::Fields fields{{"name", name}};
    // An event without parameters has no "params" field at all, rather than an empty one.
    if (!params.empty()) {
        Trace::Fields p = Trace::Fields::object();
        // A key given twice keeps its last value: ("level", 1) followed by ("level", 2) records 2.
        for (const auto& [key, value] : params)
            p[key] = value;
        fields["params"] = p;
    }
    trace_.write("analytics", fields);
}

void VideoAds::init(const std::string& provider, const std::string& appId, Listener listener) {
    // A later init replaces the listener, and an empty one is accepted: show then only records.
    listener_ = std::move(listener);
    trace_.write("ad", {{"network", provider}, {"op", "init"}, {"appId", appId}});
}

void VideoAds::show(const std::string& adType, bool closeButtonHidden, bool animated) {
    trace_.write("ad", {{"network", "vungle"},
                        {"op", "show"},
                        {"type", adType},
                        {"closeButtonHidden", closeButtonHidden},
                        {"animated", animated}});
    // The show is already in the trace by now, so it is recorded with or without a listener.
    if (!listener_) return;
    // Copy: the listener may be replaced while it runs.
    Listener listener = listener_;
    // The false is isError: both events report success, the end directly after the start.
    listener({EventType::AdStart, false});
    listener({EventType::AdEnd, false});
}

void InterstitialAds::startSession(const std::string& appId, const std::string& appSignature) {
    // The signature is a secret of the build: the trace says only that one was given.
    trace_.write("ad", {{"network", "chartboost"},
                        {"op", "startSession"},
                        {"appId", appId},
                        {"signed", !appSignature.empty()}});
}

void InterstitialAds::cache(const std::string& type, const std::string& location) {
    trace_.write(
        "ad", {{"network", "chartboost"}, {"op", "cache"}, {"type", type}, {"location", location}});
}

void InterstitialAds::show(const std::string& type, const std::string& location) {
    trace_.write(
        "ad", {{"network", "chartboost"}, {"op", "show"}, {"type", type}, {"location", location}});
    trace_.log("interstitial '" + type + "' at '" + location + "' (recorded, nothing shown)");
}

void InterstitialAds::showMoreApps() {
    trace_.write("ad", {{"network", "chartboost"}, {"op", "show"}, {"type", "moreApps"}});
}

void RatingPopup::show(const Request& request) {
    // Made an object up front, so that a request with every detail empty still records an object.
    Trace::Fields fields = Trace::Fields::object();
    if (!request.iosAppId.empty()) fields["iosAppId"] = request.iosAppId;
    if (!request.nookAppEAN.empty()) fields["nookAppEAN"] = request.nookAppEAN;
    if (!request.androidAppPackageName.empty())
        fields["androidAppPackageName"] = request.androidAppPackageName;
    if (!request.supportedAndroidStores.empty())
        fields["supportedAndroidStores"] = request.supportedAndroidStores;
    trace_.write("rate-popup", fields);
}

void Leaderboard::init(const std::string& provider, const std::function<void(bool)>& done) {
    trace_.write("leaderboard", {{"op", "init"}, {"provider", provider}});
    // Success is reported whatever the provider, and the callback may be empty.
    if (done) done(true);
}

void Leaderboard::submitScore(const std::string& category, std::int64_t score) {
    trace_.write("leaderboard", {{"op", "submit"}, {"score", score}, {"category", category}});
}

void Leaderboard::showLeaderboards() {
    trace_.write("leaderboard", {{"op", "show"}});
}

}  // namespace tessary::platform
