/*
 * Changes scenes in two steps: a request just stores a name, and flush later closes the old scene,
 * builds the new one from its factory and runs its entry notifications.
 */
#include "platform/scenes.h"

namespace tessary::platform {

SceneManager::~SceneManager() {
    closeCurrent();
}

void SceneManager::add(const std::string& name, Factory factory) {
    factories_[name] = std::move(factory);
}

void SceneManager::gotoScene(const std::string& name) {
    pending_ = name;
}

void SceneManager::reloadScene() {
    if (!currentName_.empty()) pending_ = currentName_;
}

void SceneManager::closeCurrent() {
    if (!current_) return;
    // Emptied first, so current() is null during the exit notifications and a nested call returns
    // at once.
    std::unique_ptr<Scene> old = std::move(current_);
    old->willExit();
    old->exited();
    old->motion_.reset();
    old->destroyed();
    old->view().removeSelf();
    currentName_.clear();
}

bool SceneManager::flush() {
    bool changed = false;
    // A scene that asks for another while it is being built is honoured after it.
    while (!pending_.empty()) {
        const std::string name = std::move(pending_);
        pending_.clear();
        auto factory = factories_.find(name);
        // An unknown name is dropped before anything closes, so the current scene stays.
        if (factory == factories_.end()) {
            if (unknown_) unknown_(name);
            continue;
        }
        closeCurrent();
        current_ = factory->second();
        // Set only after the factory returns, so a scene's constructor must not call motion().
        current_->motion_ = std::make_unique<MotionScope>(motion_);
        currentName_ = name;
        layer_.insert(current_->viewPointer());
        current_->created();
        current_->willEnter();
        current_->entered();
        if (entered_) entered_(name);
        changed = true;
    }
    return changed;
}

}  // namespace tessary::platform
