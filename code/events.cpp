/*
 * Keeps named handlers in a map ordered by rising id, so that walking it for a dispatch meets them
 * in the order they subscribed.
 */
#include "code/events.h"

#include <vector>

#include "platform/trace.h"

namespace tessary {

EventChannel::Id EventChannel::subscribe(std::string name, Handler handler) {
    const Id id = nextId_++;
    subscriptions_.emplace(id, Subscription{std::move(name), std::move(handler)});
    return id;
}

void EventChannel::unsubscribe(Id id) {
    subscriptions_.erase(id);
}

void EventChannel::dispatch(const std::string& name) {
    trace_.write("event", {{"name", name}});
    // Copies: a handler may change the subscriptions while they are being walked.
    std::vector<Handler> handlers;
    // Copying the handler itself also lets one unsubscribe itself: erasing its entry leaves the
    // running copy intact.
    for (const auto& [id, subscription] : subscriptions_)
        if (subscription.name == name && subscription.handler)
            handlers.push_back(subscription.handler);
    for (const Handler& handler : handlers)
        handler();
}

}  // namespace tessary
