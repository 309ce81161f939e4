#pragma once

#include <cstdint>
#include <random>

namespace tessary::platform {

// The game's one pseudo-random generator. random(m) gives 1..m with equal chance; seeding
// restarts the sequence, so the same seed always gives the same numbers on every machine.
class Random {
  public:
    explicit Random(std::uint64_t seed = 0) { this->seed(seed); }
    void seed(std::uint64_t seed) { engine_.seed(static_cast<std::mt19937::result_type>(seed)); }
    // 1..m; m below 1 gives 1.
    int random(int m);

  private:
    std::mt19937 engine_;
};

}  // namespace tessary::platform
