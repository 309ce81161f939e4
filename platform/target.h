#pragma once

#include <optional>
#include <string_view>

namespace tessary::platform {

// The store a build is made for. A handful of behaviours depend on it; everything else is the
// same on every target. `None` is a build for no store (a desktop test run).
enum class Target { Apple, Google, Amazon, Nook, Windows, None };

// The name used on the command line and in the trace: "apple", "google", ...
std::string_view targetName(Target target);
// The target of that name; nothing for a name that is not one of the six.
std::optional<Target> parseTarget(std::string_view name);

// The Android stores: their devices have a back key that the game handles.
constexpr bool hasBackKey(Target target) {
    return target == Target::Google || target == Target::Amazon;
}

}  // namespace tessary::platform
