#pragma once
// The reader-writer lock of layers, zone lists and the notification centre: one 32-bit word
// of byte counters, byte 0 the completed turns (write counter), byte 1 the admitted readers
// (read counter), byte 2 the next ticket (users counter); byte 3 takes the users carry.
// Every holder draws a ticket, so readers and writers are served strictly in ticket order:
// readers that queue one after another run together, a writer waits for every earlier
// holder. At most 255 threads may wait at once.
//
// Each counter wraps within its own byte. The word is only ever changed as a whole (add or
// compare-and-swap), so a counter passing 255 never carries into its neighbour.
#include <atomic>
#include <cstdint>

#include "sys/spin_lock.h"

namespace synchronization {

class ticket_lock {
public:
    ticket_lock() noexcept = default;
    ticket_lock(const ticket_lock&) = delete;
    ticket_lock& operator=(const ticket_lock&) = delete;

    // Exclusive (writer) turn.
    void lock() noexcept {
        const uint32_t ticket = draw_ticket();
        unsigned round = 0;
        while (byte_of(word_.load(std::memory_order_acquire), write_shift) != ticket)
            platform::sys::spin_pause(round, this);
    }
    // The exclusive turn only when no one holds or waits for a turn: a ticket is drawn only then,
    // so a failed try leaves the order of the others as it was.
    bool try_lock() noexcept {
        uint32_t expected = word_.load(std::memory_order_relaxed);
        while (byte_of(expected, write_shift) == byte_of(expected, users_shift))
            if (word_.compare_exchange_weak(expected, expected + (1u << users_shift), std::memory_order_acquire,
                                            std::memory_order_relaxed))
                return true;
        return false;
    }
    void unlock() noexcept {
        // The write and read counters both advance, each within its byte.
        update([](uint32_t w) { return with_byte(with_byte(w, write_shift, byte_of(w, write_shift) + 1), read_shift,
                                                 byte_of(w, read_shift) + 1); },
               std::memory_order_release);
    }

    // Shared (reader) turn.
    void lock_shared() noexcept {
        const uint32_t ticket = draw_ticket();
        unsigned round = 0;
        while (byte_of(word_.load(std::memory_order_acquire), read_shift) != ticket)
            platform::sys::spin_pause(round, this);
        // Admit the next ticket at once, so a reader queued behind this one runs alongside.
        update([ticket](uint32_t w) { return with_byte(w, read_shift, ticket + 1); }, std::memory_order_acq_rel);
    }
    void unlock_shared() noexcept {
        update([](uint32_t w) { return with_byte(w, write_shift, byte_of(w, write_shift) + 1); },
               std::memory_order_release);
    }

    // The whole word, for diagnostics.
    uint32_t get_word() const noexcept { return word_.load(std::memory_order_relaxed); }

private:
    static constexpr unsigned write_shift = 0;
    static constexpr unsigned read_shift = 8;
    static constexpr unsigned users_shift = 16;

    static uint32_t byte_of(uint32_t word, unsigned shift) noexcept { return (word >> shift) & 0xFFu; }
    static uint32_t with_byte(uint32_t word, unsigned shift, uint32_t value) noexcept {
        return (word & ~(0xFFu << shift)) | ((value & 0xFFu) << shift);
    }

    uint32_t draw_ticket() noexcept {
        return byte_of(word_.fetch_add(1u << users_shift, std::memory_order_acq_rel), users_shift);
    }

    template <class Change>
    void update(Change change, std::memory_order order) noexcept {
        uint32_t expected = word_.load(std::memory_order_relaxed);
        while (!word_.compare_exchange_weak(expected, change(expected), order, std::memory_order_relaxed)) {
        }
    }

    std::atomic<uint32_t> word_{0};
};

} // namespace synchronization
