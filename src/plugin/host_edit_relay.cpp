#include "plugin/host_edit_relay.h"

#include <algorithm>

namespace oberlune {

namespace {

bool in_range(int32_t index) noexcept { return index >= 0 && index < host_edit_relay::parameter_count; }

} // namespace

void host_edit_relay::begin(int32_t index) noexcept {
    if (!in_range(index)) return;
    begun_[std::size_t(index)].fetch_add(1, std::memory_order_release);
}

void host_edit_relay::end(int32_t index) noexcept {
    if (!in_range(index)) return;
    const std::size_t i = std::size_t(index);
    // Only this thread counts begins and ends: the counts it reads are its own.
    if (ended_[i].load(std::memory_order_relaxed) == begun_[i].load(std::memory_order_relaxed)) return;
    ended_[i].fetch_add(1, std::memory_order_release);
}

void host_edit_relay::value(int32_t index, float value) noexcept {
    if (in_range(index)) values_.note(std::size_t(index), value);
}

bool host_edit_relay::held(int32_t index) const noexcept {
    if (!in_range(index)) return false;
    const std::size_t i = std::size_t(index);
    // The end read first: an edit that ended meanwhile counts as ended, never as begun again.
    const uint32_t ended = ended_[i].load(std::memory_order_acquire);
    return begun_[i].load(std::memory_order_acquire) != ended;
}

void host_edit_relay::take(snapshot& now) noexcept {
    // Read in the reverse of the order they are made (begin, values, end): an end read here
    // brings the values and the begin made before it, and a value its begin, so nothing is
    // sent before what came first. An end made between the two reads would leave a begin
    // after it counted without it (a second begin while the host's edit is open): the ends are
    // read again, and the round taken again, until none came between (the editor ends edits at
    // a person's pace; past the last try the next round sends what is left).
    constexpr int tries = 8;
    for (int attempt = 1;; ++attempt) {
        for (std::size_t i = 0; i < std::size_t(parameter_count); ++i)
            now.ended[i] = ended_[i].load(std::memory_order_acquire);
        values_.take_all([&](std::size_t slot, float v) {
            now.values[slot] = v;
            now.valued[slot / 64] |= bit(int32_t(slot));
        });
        for (std::size_t i = 0; i < std::size_t(parameter_count); ++i)
            now.begun[i] = begun_[i].load(std::memory_order_acquire);
        bool moved = false;
        for (std::size_t i = 0; i < std::size_t(parameter_count); ++i) {
            if (ended_[i].load(std::memory_order_acquire) == now.ended[i]) continue;
            moved = true;
            // Past the last try: of this parameter's begins only those its ends read need go
            // now; the others wait for the next round, with the ends before them.
            if (attempt == tries && int32_t(now.ended[i] - sent_begun_[i]) < 0) now.begun[i] = sent_begun_[i];
            else if (attempt == tries) now.begun[i] = now.ended[i];
        }
        if (!moved || attempt == tries) return;
    }
}

host_edit_relay::parameter_round host_edit_relay::round_of(const snapshot& now, int32_t index) noexcept {
    const std::size_t i = std::size_t(index);
    parameter_round r;
    const uint32_t open = sent_begun_[i] - sent_ended_[i];
    r.was_open = open > 0;
    const uint32_t new_begun = now.begun[i] - sent_begun_[i];
    const uint32_t new_ended = now.ended[i] - sent_ended_[i];
    sent_begun_[i] = now.begun[i];
    sent_ended_[i] = now.ended[i];
    r.closing = std::min(open, new_ended);
    // However many edits began and ended within the round, the host hears one.
    const uint32_t whole = std::min(new_ended - r.closing, new_begun);
    r.whole = whole > 0;
    r.opening = new_begun - whole;
    return r;
}

} // namespace oberlune
