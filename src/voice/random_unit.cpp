#include "voice/random_unit.h"

#include <atomic>
#include <ctime>
#include <random>

namespace dsp::sampler {

namespace {

std::mt19937& generator() noexcept {
    // Constructed on a thread's first draw: 2.5 KB of state and no allocation.
    thread_local std::mt19937 state(5489u);
    return state;
}

std::atomic<bool> constructed_before{false};

} // namespace

double random_unit() noexcept { return double(generator()()) * (1.0 / 4294967296.0); }

void random_seed(uint32_t seed) noexcept { generator().seed(seed); }

void random_touch_on_construction() noexcept {
    if (!constructed_before.exchange(true, std::memory_order_acq_rel))
        random_seed(5489u);
    else
        random_seed(uint32_t(std::time(nullptr)));
}

} // namespace dsp::sampler
