#include "base/tools/random.h"

#include <chrono>
#include <random>

#include "sys/spin_lock.h"

namespace tools {

namespace {

constexpr int state_words = 624;
constexpr int shift_words = 397;

class mt_state {
public:
    mt_state() noexcept { seed(random_default_seed); }

    void seed(uint32_t value) noexcept {
        words_[0] = value;
        for (int i = 1; i < state_words; ++i)
            words_[i] = 1812433253u * (words_[i - 1] ^ (words_[i - 1] >> 30)) + uint32_t(i);
        index_ = state_words;
    }

    void regenerate() noexcept {
        for (int i = 0; i < state_words; ++i) {
            const uint32_t y = (words_[i] & 0x80000000u) | (words_[(i + 1) % state_words] & 0x7fffffffu);
            words_[i] = words_[(i + shift_words) % state_words] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
        }
        index_ = 0;
    }

    uint32_t next() noexcept {
        if (index_ >= state_words) regenerate();
        uint32_t y = words_[index_++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        return y;
    }

    platform::sys::spin_lock lock;

private:
    uint32_t words_[state_words];
    int index_ = state_words;
};

mt_state& shared_state() noexcept {
    static mt_state state;
    return state;
}

} // namespace

void random_seed(uint32_t seed) noexcept {
    mt_state& s = shared_state();
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(s.lock);
    s.seed(seed);
}

void random_regenerate() noexcept {
    mt_state& s = shared_state();
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(s.lock);
    s.regenerate();
}

uint32_t random_next() noexcept {
    mt_state& s = shared_state();
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(s.lock);
    return s.next();
}

uint32_t unshared_seed() noexcept {
    const auto now = uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
    uint32_t entropy = 0;
    try {
        entropy = std::random_device()();
    } catch (...) {
        // No entropy source: the clock alone still differs from one call to the next.
    }
    std::seed_seq seed{now, entropy};
    uint32_t value = 0;
    seed.generate(&value, &value + 1);
    return value;
}

} // namespace tools
