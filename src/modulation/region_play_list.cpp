#include "modulation/region_play_list.h"

#include <algorithm>
#include <random>

namespace midi {

namespace {
// Lists whose last reference went on the audio thread, linked through their own member so
// queueing allocates nothing.
std::atomic<region_play_list*> deferred_lists{nullptr};
} // namespace

void region_play_list::build(const midi_region& region, int32_t jitter_ticks, double grid_beats, uint32_t jitter_seed) {
    entries_.clear();
    resolution_ = region.resolution;
    window_length_ = int32_t(int64_t(region.end) - int64_t(region.start));
    change_counter_ = region.change_counter;
    speed_factor_ = region.get_speed_factor();
    play_mode_ = region.play_mode;
    const std::vector<region_event>& events = region.get_events();
    entries_.reserve(events.size());

    // Our own generator: reseeding the shared one would make every other random user (and
    // every render) unrepeatable.
    std::mt19937 generator(jitter_seed);
    const double step_value = double(region.resolution) * grid_beats + 0.2;
    const int64_t step = step_value < 1.0 ? 1 : step_value > 2147483647.0 ? 2147483647 : int64_t(step_value);
    const int64_t window_start = region.start;

    for (const region_event& e : events) {
        if (e.start < region.start || e.start >= region.end) continue;
        if (step > 1) {
            const int64_t phase = (int64_t(e.start) - window_start) % step;
            if (phase != 0 && phase != 1) continue;
        }
        play_list_event entry;
        const double u = double(generator()) * (1.0 / 4294967296.0);
        entry.time = int32_t(std::min<int64_t>(int64_t(e.start) + int64_t(u * double(jitter_ticks) + 0.5),
                                               int64_t(INT32_MAX)));
        entry.length = int32_t(int64_t(e.end) - int64_t(e.start));
        entry.status = uint8_t(region_event::status_of_kind(e.kind) + e.channel);
        entry.data1 = e.data1;
        entry.data2 = e.data2;
        entry.data3 = e.data3;
        // Before the first entry at or after this time: equal times end in reverse insertion
        // order.
        const auto at = std::lower_bound(entries_.begin(), entries_.end(), entry.time,
                                         [](const play_list_event& x, int32_t t) { return x.time < t; });
        entries_.insert(at, entry);
    }
    for (play_list_event& entry : entries_) entry.time = int32_t(int64_t(entry.time) - window_start);
}

void region_play_list::release() const noexcept {
    if (remove_reference() == 0) delete this;
}

void region_play_list::release_deferred() const noexcept {
    if (remove_reference() != 0) return;
    region_play_list* head = deferred_lists.load(std::memory_order_relaxed);
    do {
        next_deferred_ = head;
    } while (!deferred_lists.compare_exchange_weak(head, const_cast<region_play_list*>(this),
                                                   std::memory_order_release, std::memory_order_relaxed));
}

int32_t region_play_list::free_deferred() noexcept {
    region_play_list* list = deferred_lists.exchange(nullptr, std::memory_order_acquire);
    int32_t freed = 0;
    while (list) {
        region_play_list* next = list->next_deferred_;
        delete list;
        list = next;
        ++freed;
    }
    return freed;
}

} // namespace midi
