#pragma once
// The plug-in's value of each host parameter, as getParameter answers it, from any thread. Beside
// each value, in the same word, a count of the writes of the host (setParameter) and of the
// musician's edits fed back: a value read from the parameter's target after a load replaces the
// parameter only while nobody wrote it since the target was looked at, so the host's value
// never loses to an older one read meanwhile.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace VST::quendel {

class host_parameter_values {
public:
    static constexpr std::size_t count = 128;

    // Indices outside 0..count-1 read 0 and take nothing.
    float get(std::size_t index) const noexcept {
        return index < count ? value_of(words_[index].load(std::memory_order_acquire)) : 0.0f;
    }
    // A write of the host or of the musician.
    void set(std::size_t index, float value) noexcept {
        if (index >= count) return;
        uint64_t word = words_[index].load(std::memory_order_relaxed);
        while (!words_[index].compare_exchange_weak(word, pack(writes_of(word) + 1, value), std::memory_order_acq_rel,
                                                    std::memory_order_relaxed)) {
        }
    }
    // Taken before the parameter's target is read.
    uint64_t stamp(std::size_t index) const noexcept {
        return index < count ? words_[index].load(std::memory_order_acquire) : 0;
    }
    // The target's value, unless a write came after the stamp; true when the value changed.
    bool follow(std::size_t index, uint64_t stamp, float value) noexcept {
        if (index >= count) return false;
        uint64_t word = words_[index].load(std::memory_order_acquire);
        for (;;) {
            if (writes_of(word) != writes_of(stamp) || value_of(word) == value) return false;
            if (words_[index].compare_exchange_weak(word, pack(writes_of(word), value), std::memory_order_acq_rel,
                                                    std::memory_order_acquire))
                return true;
        }
    }

private:
    static uint32_t writes_of(uint64_t word) noexcept { return uint32_t(word >> 32); }
    static float value_of(uint64_t word) noexcept {
        const uint32_t bits = uint32_t(word);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    static uint64_t pack(uint32_t writes, float value) noexcept {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return uint64_t(writes) << 32 | bits;
    }

    std::array<std::atomic<uint64_t>, count> words_{};
};

} // namespace VST::quendel
