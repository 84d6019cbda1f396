#pragma once
// The latest value of each of a fixed number of slots, noted from any thread without a lock
// and taken by another: one bit per slot says that a value waits, so a slot noted twice
// before it is taken is taken once, with the later value. Nothing is allocated.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Container {

template <class T, std::size_t Count>
class latest_values {
    static_assert(Count % 64 == 0, "whole words of waiting bits");

public:
    // Slots outside 0..Count-1 are ignored.
    void note(std::size_t slot, T value) noexcept {
        if (slot >= Count) return;
        values_[slot].store(value, std::memory_order_relaxed);
        waiting_[slot / 64].fetch_or(bit(slot), std::memory_order_release);
    }
    // The slot's waiting value, if any, is dropped.
    void forget(std::size_t slot) noexcept {
        if (slot < Count) waiting_[slot / 64].fetch_and(~bit(slot), std::memory_order_acq_rel);
    }
    bool any() const noexcept {
        for (const auto& word : waiting_)
            if (word.load(std::memory_order_acquire) != 0) return true;
        return false;
    }
    // visit(slot, value) for every waiting slot, lowest first; a slot noted again meanwhile
    // waits for the next call.
    template <class Visit>
    void take_all(Visit&& visit) {
        for (std::size_t word = 0; word < waiting_.size(); ++word) {
            uint64_t bits = waiting_[word].exchange(0, std::memory_order_acq_rel);
            while (bits != 0) {
                const std::size_t slot = word * 64 + std::size_t(__builtin_ctzll(bits));
                bits &= bits - 1;
                visit(slot, values_[slot].load(std::memory_order_relaxed));
            }
        }
    }

private:
    static constexpr uint64_t bit(std::size_t slot) noexcept { return uint64_t(1) << (slot % 64); }

    std::array<std::atomic<uint64_t>, Count / 64> waiting_{};
    std::array<std::atomic<T>, Count> values_{};
};

} // namespace Container
