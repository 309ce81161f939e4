#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

namespace tessary::platform {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    Point point;  // where the finger is, in content units
    Point start;  // where this touch began
    // The object whose handler receives the event; null for whole-screen listeners.
    DisplayObject* target = nullptr;
};

const char* touchPhaseName(TouchPhase phase);

// A device key, by the keyboard's name for it ("Escape", "Return", "A", "Up"...); "back" is the
// hardware back key, which the Escape key stands for on the targets whose devices have one.
struct KeyEvent {
    std::string name;
    bool down = true;  // phase "down", else "up"
};

inline constexpr const char* kBackKey = "back";
inline constexpr const char* kEscapeKey = "Escape";
inline constexpr const char* kReturnKey = "Return";

// The names the game knows a key by, in their own spelling: "back", "Escape", "Return", "Space",
// "Backspace", "Up", "Down", "PageUp", "PageDown" and the letters "A" to "Z".
const std::vector<std::string>& keyNames();
// `name` in that spelling when it is one of them in any case ("escape", "return", "s"); any
// other name as it is.
std::string canonicalKeyName(std::string_view name);

// Routes a single finger's events: to the object holding focus, else to the objects under the
// finger topmost first until one consumes it, else to the whole-screen listeners.
class TouchDispatcher {
  public:
    using ListenerId = std::uint64_t;
    // Sees every event before the display tree; answers true to swallow it (open alerts do).
    using Interceptor = std::function<bool(const TouchEvent&)>;

    explicit TouchDispatcher(Group& root) : root_(root) {}

    void dispatch(TouchPhase phase, Point point);

    // Every further event of the current touch goes to `object`, wherever the finger is.
    void setFocus(DisplayObject& object);
    void releaseFocus();
    bool hasFocus() const { return !focus_.expired(); }

    ListenerId addScreenListener(TouchHandler listener);
    void removeScreenListener(ListenerId id);
    void setInterceptor(Interceptor interceptor) { interceptor_ = std::move(interceptor); }

    bool touching() const { return touching_; }
    // The object a touch at `point` would be offered to first (the topmost shown one with a
    // handler that takes it there), or null; dialogs are not asked.
    DisplayObject* firstTargetAt(Point point) const;

  private:
    bool deliverToTree(const TouchEvent& event);
    void deliverToListeners(const TouchEvent& event);

    Group& root_;
    std::weak_ptr<DisplayObject> focus_;
    Point start_;
    bool touching_ = false;
    Interceptor interceptor_;
    struct Listener {
        ListenerId id;
        TouchHandler handler;
    };
    std::vector<Listener> listeners_;
    ListenerId nextListener_ = 1;
};

// Whether the object would take a touch at `point`: shown, not fully transparent (unless it is
// hit-testable), inside its own clip and that of every ancestor, and inside its on-screen box.
bool hitTest(const DisplayObject& object, Point point);

}  // namespace tessary::platform
