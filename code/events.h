#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace tessary {

namespace platform {
class Trace;
}

// The application-wide event channel: a module announces something by name, whoever cares has
// subscribed to that name, and every announcement is written to the trace ("event", name).
class EventChannel {
  public:
    using Handler = std::function<void()>;
    using Id = std::uint64_t;

    explicit EventChannel(platform::Trace& trace) : trace_(trace) {}
    EventChannel(const EventChannel&) = delete;
    EventChannel& operator=(const EventChannel&) = delete;

    Id subscribe(std::string name, Handler handler);
    // Unknown ids are ignored.
    void unsubscribe(Id id);
    // Traces the event, then calls its subscribers in the order they subscribed. A handler may
    // subscribe or unsubscribe; the change applies from the next dispatch.
    void dispatch(const std::string& name);

  private:
    struct Subscription {
        std::string name;
        Handler handler;
    };
    platform::Trace& trace_;
    std::map<Id, Subscription> subscriptions_;
    Id nextId_ = 1;
};

}  // namespace tessary
