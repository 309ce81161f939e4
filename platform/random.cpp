#include "platform/random.h"

namespace tessary::platform {

int Random::random(int m) {
    if (m <= 1) return 1;
    // Rejection keeps every outcome equally likely; the distribution classes of the standard
    // library differ between implementations, this does not.
    const std::uint32_t range = static_cast<std::uint32_t>(m);
    const std::uint32_t limit = 0xFFFFFFFFu - (0xFFFFFFFFu % range);
    std::uint32_t draw = 0;
    do {
        draw = static_cast<std::uint32_t>(engine_());
    } while (draw >= limit);
    return static_cast<int>(draw % range) + 1;
}

}  // namespace tessary::platform
