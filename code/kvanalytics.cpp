/*
 * Passes analytics calls on to the platform service, or drops them, according to a flag set once
 * at construction from the target's profile.
 */
#include "code/kvanalytics.h"

#include "code/targets.h"

namespace tessary {

KvAnalytics::KvAnalytics(platform::Target target, platform::Analytics& analytics)
    : enabled_(targetProfile(target).analytics != AnalyticsMode::Absent), analytics_(analytics) {}

void KvAnalytics::init(const std::string& key) {
    if (enabled_) analytics_.init(key);
}

void KvAnalytics::logEvent(const std::optional<std::string>& name,
                           const std::optional<AnalyticsParams>& params) {
    if (!enabled_) return;
    const std::string event = name.value_or("none");
    // An empty list takes the same path as a missing one.
    if (!params || params->empty()) {
        analytics_.logEvent(event);
        return;
    }
    std::vector<std::pair<std::string, std::int64_t>> values;
    values.reserve(params->size());
    // Order and repeated names are kept; only the value's integer type changes.
    for (const auto& [key, value] : *params)
        values.emplace_back(key, static_cast<std::int64_t>(value));
    analytics_.logEvent(event, values);
}

}  // namespace tessary
