#include "fx/core/lfo_phase.h"

#include <atomic>

namespace dsp {

namespace {

// splitmix64: spreads consecutive counter values over the whole state space.
uint64_t mix(uint64_t x) noexcept {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

std::atomic<uint64_t> next_seed{0x5eed};

} // namespace

lfo_random::lfo_random() noexcept : state_(mix(next_seed.fetch_add(1, std::memory_order_relaxed))) {}

uint32_t lfo_random::next() noexcept {
    // xorshift64* with the top 31 bits of the product; a zero state would stay zero.
    if (state_ == 0) state_ = 0x9e3779b97f4a7c15ull;
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return uint32_t((state_ * 0x2545f4914f6cdd1dull) >> 33);
}

void lfo_phase::init(double frequency_hz, double rate, double start_phase) noexcept {
    frequency = frequency_hz;
    sample_rate = rate;
    increment = rate > 0.0 ? frequency_hz / rate : 0.0;
    phase = start_phase;
    wrap_marker = -1.0;
    random_value = random.level();
    smoothing = 0.0;
    smoothing_step = rate > 0.0 ? 200.0 / rate : 0.0;
    smoothing_2 = 0.0;
    chunk_done = 0;
    sine_carried = false;
    lfo_random_step(*this);
}

} // namespace dsp
