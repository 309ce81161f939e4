#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessary::platform {

// The store a build is made for. A handful of behaviours depend on it; everything else is the
// same on every target. `None` is a build for no store (a desktop test run). `None` stays the
// last enumerator: it closes the list that `kTargets` is made from.
enum class Target { Apple, Google, Amazon, Nook, Windows, None };

// Where a target keeps the player's progress: the typed box store, or one JSON file.
enum class StoreKind { Box, File };

// What the platform itself knows of a target: its name and the device and store it runs on.
// The game's own per-target choices are a table of the game's.
struct TargetFacts {
    std::string_view name;  // on the command line and in the trace: "apple", "google", ...
    StoreKind store;
    bool backKey;  // its devices have a back key that the game handles (the Android stores)
};

// One row per target. A target added to the enumeration without its row does not compile (the
// switch has no default); a value outside the enumeration is read as `None`, the build for no
// store.
constexpr TargetFacts targetFacts(Target target) {
    switch (target) {
        case Target::Apple:
            return {"apple", StoreKind::Box, false};
        case Target::Google:
            return {"google", StoreKind::Box, true};
        case Target::Amazon:
            return {"amazon", StoreKind::Box, true};
        case Target::Nook:
            return {"nook", StoreKind::Box, false};
        case Target::Windows:
            return {"windows", StoreKind::File, false};
        case Target::None:
            break;
    }
    return {"none", StoreKind::Box, false};
}

inline constexpr std::size_t kTargetCount = static_cast<std::size_t>(Target::None) + 1;

// Every target, in the order of the enumeration.
inline constexpr std::array<Target, kTargetCount> kTargets = [] {
    std::array<Target, kTargetCount> all{};
    for (std::size_t i = 0; i < kTargetCount; ++i)
        all[i] = static_cast<Target>(i);
    return all;
}();

// The name used on the command line and in the trace.
constexpr std::string_view targetName(Target target) {
    return targetFacts(target).name;
}
// The target of that name; nothing for a name that is not one of them.
std::optional<Target> parseTarget(std::string_view name);
// The names for a message: "apple, google, ... or none".
std::string targetNameList();

constexpr bool hasBackKey(Target target) {
    return targetFacts(target).backKey;
}
constexpr StoreKind storeKind(Target target) {
    return targetFacts(target).store;
}

}  // namespace tessary::platform
