/*
 * Converts between targets and their names by walking kTargets, so a new enumerator is covered
 * without a change here.
 */
#include "platform/target.h"

namespace tessary::platform {

namespace {

// Two targets of one name could never both be chosen.
constexpr bool namesAreDistinct() {
    for (std::size_t i = 0; i < kTargetCount; ++i)
        for (std::size_t j = i + 1; j < kTargetCount; ++j)
            if (targetName(kTargets[i]) == targetName(kTargets[j])) return false;
    return true;
}
static_assert(namesAreDistinct(), "every target has a name of its own");

}  // namespace

std::optional<Target> parseTarget(std::string_view name) {
    // The match is exact and case-sensitive: "Apple" finds nothing.
    for (const Target target : kTargets)
        if (targetName(target) == name) return target;
    return std::nullopt;
}

std::string targetNameList() {
    std::string list;
    for (std::size_t i = 0; i < kTargetCount; ++i) {
        // With six targets, indexes 1 to 4 are preceded by a comma and index 5 by " or ".
        if (i > 0) list += i + 1 == kTargetCount ? " or " : ", ";
        list += targetName(kTargets[i]);
    }
    return list;
}

}  // namespace tessary::platform
