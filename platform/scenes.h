#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/motion.h"

namespace tessary::platform {

// A screen. It builds its objects into `view()` and owns them; leaving destroys all of it,
// and every tween, timer and frame callback started through `motion()` stops when it exits.
class Scene {
  public:
    Scene() : view_(std::make_shared<Group>()) {}
    virtual ~Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Group& view() { return *view_; }
    const std::shared_ptr<Group>& viewPointer() const { return view_; }

    // The six notifications, in the order a scene lives through them.
    virtual void created() {}
    virtual void willEnter() {}
    virtual void entered() {}
    virtual void willExit() {}
    virtual void exited() {}
    virtual void destroyed() {}
    // A device key while this scene is shown and no dialog is open; answers whether it was
    // handled. Names are the window's key names ("A", "Backspace", "Return", "Up", "PageDown")
    // and "back" for the device back key.
    virtual bool key(const KeyEvent&) { return false; }
    // The mouse wheel: positive `notches` scroll the content up (the wheel turned away).
    virtual bool wheel(double /*notches*/) { return false; }
    // Brings `node` into sight where the screen scrolls (a screen reader's focus is on it);
    // answers whether it did.
    virtual bool reveal(const DisplayObject& /*node*/) { return false; }

    // Motion owned by this screen: available from `created()` until it has exited.
    MotionScope& motion() { return *motion_; }

  private:
    friend class SceneManager;
    std::shared_ptr<Group> view_;
    std::unique_ptr<MotionScope> motion_;
};

// Goes to scenes by name. A change asked for during an event takes effect when the event is
// over (`flush`), so that a scene is never destroyed while its own handler runs. The scene that
// is replaced is always discarded and built afresh on its next entry.
class SceneManager {
  public:
    using Factory = std::function<std::unique_ptr<Scene>()>;
    // Called with the name of each scene entered.
    using EnteredHook = std::function<void(const std::string&)>;

    // Hears the name of a scene asked for that was never added.
    using UnknownHook = std::function<void(const std::string&)>;

    SceneManager(Group& layer, Motion& motion) : layer_(layer), motion_(motion) {}
    ~SceneManager();

    void add(const std::string& name, Factory factory);
    bool has(const std::string& name) const { return factories_.count(name) != 0; }
    void gotoScene(const std::string& name);
    void reloadScene();
    const std::string& currentName() const { return currentName_; }
    Scene* current() { return current_.get(); }
    bool changePending() const { return !pending_.empty(); }
    void onEntered(EnteredHook hook) { entered_ = std::move(hook); }
    void onUnknown(UnknownHook hook) { unknown_ = std::move(hook); }

    // Performs a pending change; answers whether one happened.
    bool flush();
    // Tears the current scene down (at exit).
    void closeCurrent();

  private:
    Group& layer_;
    Motion& motion_;
    std::map<std::string, Factory> factories_;
    std::unique_ptr<Scene> current_;
    std::string currentName_;
    std::string pending_;
    EnteredHook entered_;
    UnknownHook unknown_;
};

}  // namespace tessary::platform
