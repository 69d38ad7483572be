/*
 * Draws its numbers from one shared engine with a fixed starting seed, so an unseeded run repeats
 * its sequence.
 */
#include "engine/base/Random.h"

namespace eng {

std::mt19937& Random::engine() {
    static std::mt19937 e{std::mt19937::default_seed};
    return e;
}

void Random::seed(uint32_t s) {
    engine().seed(s);
}

int Random::intInRange(int lo, int hi) {
    if (hi < lo) std::swap(lo, hi);
    return std::uniform_int_distribution<int>(lo, hi)(engine());
}

float Random::floatInRange(float lo, float hi) {
    // Equal, reversed or NaN bounds return lo without using up a number.
    if (!(hi > lo)) return lo;
    return std::uniform_real_distribution<float>(lo, hi)(engine());
}

} // namespace eng
