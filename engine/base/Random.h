// The shared random engine: one Mersenne Twister for the whole game.
#pragma once

#include <cstdint>
#include <random>

namespace eng {

class Random {
  public:
    static std::mt19937& engine();
    static void seed(uint32_t seed);
    // Uniform integer in [lo, hi], both ends included.
    static int intInRange(int lo, int hi);
    // Uniform float in [lo, hi).
    static float floatInRange(float lo, float hi);
};

} // namespace eng
