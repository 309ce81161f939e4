#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services.h"
#include "platform/target.h"

namespace tessary {

// An event's parameters in the order they are given: name and whole-number value.
using AnalyticsParams = std::vector<std::pair<std::string, long long>>;

// Starts the platform's analytics service and logs named events. On a target without an
// analytics service both operations do nothing.
class KvAnalytics {
  public:
    KvAnalytics(platform::Target target, platform::Analytics& analytics);

    // Starts the service with the target's key.
    void init(const std::string& key);
    // Logs the event; a missing name is logged as "none", and an event without parameters by its
    // name alone. The service's answer is not examined.
    void logEvent(const std::optional<std::string>& name,
                  const std::optional<AnalyticsParams>& params = std::nullopt);

  private:
    bool enabled_;
    platform::Analytics& analytics_;
};

}  // namespace tessary
