#pragma once

#include <nlohmann/json.hpp>

#include "platform/runtime.h"

namespace tessary::platform {

// The display tree as JSON: scene, content size, open dialogs and every node with its
// automation name, id, text, image, transform, opacity, visibility and on-screen bounds.
nlohmann::ordered_json dumpState(Runtime& runtime);

// The topmost shown object with that automation name, or null.
DisplayObject* findByName(Runtime& runtime, const std::string& name);

}  // namespace tessary::platform
