/*
 * Routes one finger's touch events to handlers and settles how keys are named. dispatch() carries
 * the state of the current touch: Began records the start point and clears the focus, and Ended or
 * Cancelled closes the touch. Each event passes the interceptor, then the focus holder, or failing
 * one the tree and then the screen listeners. Handlers may destroy objects, replace themselves or
 * drop listeners while they run, so objects are held weakly and lists are copied before delivery.
 */
#include "platform/input.h"

#include <algorithm>

namespace tessary::platform {

const char* touchPhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Cancelled:
            return "cancelled";
    }
    return "?";
}

const std::vector<std::string>& keyNames() {
    // Built on the first call and kept for the life of the program, so callers may hold the
    // returned reference.
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names{kBackKey, kEscapeKey, kReturnKey, "Space",   "Backspace",
                                       "Up",     "Down",     "PageUp",   "PageDown"};
        for (char c = 'A'; c <= 'Z'; ++c)
            names.emplace_back(1, c);
        return names;
    }();
    return kNames;
}

std::string canonicalKeyName(std::string_view name) {
    // Folds ASCII letters only, whatever the locale, so the bytes of a non-ASCII key name are
    // compared as they are.
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // Sizes are compared first because std::equal reads as many characters of `name` as `known`
    // has. "ESCAPE" gives "Escape" and "a" gives "A", while "F1" matches nothing and is returned
    // unchanged.
    for (const std::string& known : keyNames())
        if (known.size() == name.size() &&
            std::equal(known.begin(), known.end(), name.begin(),
                       [&](char a, char b) { return lower(a) == lower(b); }))
            return known;
    return std::string(name);
}

bool hitTest(const DisplayObject& object, Point point) {
    if (!object.effectivelyVisible()) return false;
    if (object.effectiveAlpha() <= 0 && !object.hitTestable) return false;
    // A clipped group shows nothing outside its clip, so it takes nothing there either, not even
    // with a handler of its own (the scroll list's rows scrolled out of its window).
    if (object.kind() == NodeKind::Group) {
        // The kind check above is what makes this cast valid.
        const auto& group = static_cast<const Group&>(object);
        if (group.clip && !group.clip->contains(point)) return false;
    }
    // Starts at the parent, as the object's own clip was tested above. Clips and bounds are
    // compared with the same point, so all of them are in content units.
    for (const Group* p = object.parent(); p != nullptr; p = p->parent())
        if (p->clip && !p->clip->contains(point)) return false;
    return object.contentBounds().contains(point);
}

void TouchDispatcher::dispatch(TouchPhase phase, Point point) {
    if (phase == TouchPhase::Began) {
        start_ = point;
        touching_ = true;
        focus_.reset();
    } else if (!touching_) {
        return;  // moves without a finger down mean nothing
    }
    // The target stays null until a receiver is chosen, so the interceptor and the screen
    // listeners see none.
    TouchEvent event{phase, point, start_, nullptr};
    const bool last = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;

    if (interceptor_ && interceptor_(event)) {
        // A dialog that opened during the touch takes the rest of it: the object holding the
        // touch hears it cancelled, so that a pressed control does not stay pressed.
        if (auto focused = focus_.lock()) {
            // Dropped before the handler runs, so the next swallowed event does not cancel the
            // same object again.
            focus_.reset();
            const TouchEvent cancel{TouchPhase::Cancelled, point, start_, focused.get()};
            if (focused->touchHandler()) focused->touchHandler()(cancel);
        }
        if (last) touching_ = false;
        return;
    }
    // The locked pointer keeps the object alive through its own handler. A focus holder without a
    // handler still absorbs the event: the tree and the listeners are not tried.
    if (auto focused = focus_.lock()) {
        event.target = focused.get();
        if (focused->touchHandler()) focused->touchHandler()(event);
    } else if (!deliverToTree(event)) {
        deliverToListeners(event);
    }
    // Cleared after delivery, so the focus holder still hears the end of its touch.
    if (last) {
        touching_ = false;
        focus_.reset();
    }
}

DisplayObject* TouchDispatcher::firstTargetAt(Point point) const {
    DisplayObject* first = nullptr;
    forEachTopmostFirst(root_, [&](DisplayObject& node) {
        // The visitor's answer tells the walk whether to go on, so it stops at the first hit.
        if (node.touchHandler() && hitTest(node, point)) first = &node;
        return first == nullptr;
    });
    return first;
}

bool TouchDispatcher::deliverToTree(const TouchEvent& event) {
    // Collect first: handlers may change the tree while we deliver.
    std::vector<std::weak_ptr<DisplayObject>> candidates;
    forEachTopmostFirst(root_, [&](DisplayObject& node) {
        if (node.touchHandler() && hitTest(node, event.point))
            candidates.push_back(node.weak_from_this());
        return true;
    });
    for (auto& weak : candidates) {
        auto node = weak.lock();
        // An earlier candidate's handler may have destroyed this object or taken its handler away.
        if (!node || !node->touchHandler()) continue;
        TouchEvent forNode = event;
        forNode.target = node.get();
        // Copy the handler: it may replace itself while it runs.
        TouchHandler handler = node->touchHandler();
        if (handler(forNode)) return true;
    }
    return false;
}

void TouchDispatcher::deliverToListeners(const TouchEvent& event) {
    // Walks a copy, since a listener may add or remove others. One added now waits for the next
    // event; one removed meanwhile is skipped by looking its id up in the live list.
    const auto listeners = listeners_;
    for (const auto& listener : listeners) {
        const bool stillRegistered =
            std::any_of(listeners_.begin(), listeners_.end(),
                        [&](const Listener& l) { return l.id == listener.id; });
        if (stillRegistered && listener.handler(event)) return;
    }
}

void TouchDispatcher::setFocus(DisplayObject& object) {
    focus_ = object.weak_from_this();
}

void TouchDispatcher::releaseFocus() {
    focus_.reset();
}

TouchDispatcher::ListenerId TouchDispatcher::addScreenListener(TouchHandler listener) {
    // Ids count up and are not handed out again, so removing with an old id cannot hit a newer
    // listener.
    const ListenerId id = nextListener_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void TouchDispatcher::removeScreenListener(ListenerId id) {
    std::erase_if(listeners_, [&](const Listener& l) { return l.id == id; });
}

}  // namespace tessary::platform
