#include "voice/random_unit.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

namespace dsp::sampler {

namespace {

std::mt19937& generator() noexcept {
    // Constructed on a thread's first draw: 2.5 KB of state and no allocation.
    thread_local std::mt19937 state(fresh_random_seed());
    return state;
}

// SplitMix64's finaliser: every input bit reaches every output bit.
uint64_t mixed(uint64_t x) noexcept {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

double random_unit() noexcept { return double(generator()()) * (1.0 / 4294967296.0); }

void random_seed(uint32_t seed) noexcept { generator().seed(seed); }

uint32_t fresh_random_seed() noexcept {
    static std::atomic<uint64_t> count{0};
    const auto now = uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    const auto thread = uint64_t(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    const uint64_t x = mixed(now ^ mixed(thread ^ mixed(count.fetch_add(1, std::memory_order_relaxed))));
    return uint32_t(x ^ (x >> 32));
}

void random_touch_on_construction() noexcept { random_seed(fresh_random_seed()); }

} // namespace dsp::sampler
