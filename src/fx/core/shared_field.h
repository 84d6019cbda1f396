#pragma once
// A field that one thread writes and another reads without a lock (a parameter the editor
// sets while the audio thread renders, a flags word the views poll). Every access is one
// relaxed atomic load or store: a plain move on the machines we run on, and no data race.
#include <atomic>

namespace dsp {

template <class T>
class shared_field {
public:
    shared_field(T value = T()) noexcept : value_(value) {}
    shared_field(const shared_field& other) noexcept : value_(other.load()) {}
    shared_field& operator=(const shared_field& other) noexcept {
        store(other.load());
        return *this;
    }
    shared_field& operator=(T value) noexcept {
        store(value);
        return *this;
    }

    T load() const noexcept { return value_.load(std::memory_order_relaxed); }
    void store(T value) noexcept { value_.store(value, std::memory_order_relaxed); }
    // A mark taken and cleared in one step, so that one raised meanwhile is not lost.
    T exchange(T value) noexcept { return value_.exchange(value, std::memory_order_relaxed); }
    operator T() const noexcept { return load(); }

    // Bit operations for flag words; each is one atomic read-modify-write.
    T fetch_or(T bits) noexcept { return value_.fetch_or(bits, std::memory_order_relaxed); }
    T fetch_and(T bits) noexcept { return value_.fetch_and(bits, std::memory_order_relaxed); }
    bool has_bits(T bits) const noexcept { return (load() & bits) != 0; }
    void set_bits(T bits, bool on) noexcept { on ? void(fetch_or(bits)) : void(fetch_and(T(~bits))); }

private:
    std::atomic<T> value_;
};

} // namespace dsp
