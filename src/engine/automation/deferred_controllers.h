#pragma once
// MIDI controllers whose assignments met their lock held by another thread (the editor's copies
// and queries, the host's parameters): the latest value of each, tried again at the next block,
// so that the block never waits for a thread of lower priority. The block's own: one thread at
// a time uses it.
#include <array>
#include <cstddef>
#include <cstdint>

namespace dsp::sampler {

class deferred_controllers {
public:
    static constexpr std::size_t count = 128;

    // apply(number, value) drives the controller's assignments when it gets their lock and says
    // so; a controller it could not drive keeps its latest value for retry. A value driven
    // supersedes an older one still waiting.
    template <class Apply>
    void drive(uint8_t number, float value, Apply&& apply) {
        number &= 0x7F;
        if (apply(number, value)) {
            bits_[number >> 6] &= ~bit_of(number);
            return;
        }
        values_[number] = value;
        bits_[number >> 6] |= bit_of(number);
    }
    // Every waiting controller tried again, in number order.
    template <class Apply>
    void retry(Apply&& apply) {
        for (std::size_t word = 0; word < bits_.size(); ++word)
            for (uint64_t waiting = bits_[word]; waiting != 0; waiting &= waiting - 1) {
                const auto number = uint8_t(word * 64 + std::size_t(__builtin_ctzll(waiting)));
                if (apply(number, values_[number])) bits_[word] &= ~bit_of(number);
            }
    }
    bool any() const noexcept { return (bits_[0] | bits_[1]) != 0; }

private:
    static constexpr uint64_t bit_of(uint8_t number) noexcept { return uint64_t(1) << (number & 63); }

    std::array<float, count> values_{};
    std::array<uint64_t, 2> bits_{};
};

} // namespace dsp::sampler
