#include "platform/target.h"

#include <array>
#include <utility>

namespace tessary::platform {

namespace {

constexpr std::array<std::pair<Target, std::string_view>, 6> kNames{{
    {Target::Apple, "apple"},
    {Target::Google, "google"},
    {Target::Amazon, "amazon"},
    {Target::Nook, "nook"},
    {Target::Windows, "windows"},
    {Target::None, "none"},
}};

}  // namespace

std::string_view targetName(Target target) {
    for (const auto& [t, name] : kNames)
        if (t == target) return name;
    return "none";
}

std::optional<Target> parseTarget(std::string_view name) {
    for (const auto& [t, n] : kNames)
        if (n == name) return t;
    return std::nullopt;
}

}  // namespace tessary::platform
