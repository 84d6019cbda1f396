#pragma once
// A region shared between its editor and the play-back tracks: the region with its current
// play list. The edit lock keeps two copies into the region apart; the play-list lock guards
// the exchange of the list pointer, so a track taking a reference never sees half a swap.
#include <cstddef>
#include <cstdint>

#include "base/memory/reference_counter.h"
#include "base/sync/locks.h"
#include "modulation/midi_region.h"
#include "modulation/region_play_list.h"

namespace midi {

class midi_region_ex : public midi_region {
public:
    // init_with_play_list(resolution).
    explicit midi_region_ex(int32_t resolution = 960);
    // Shares the other region's play list (one more reference).
    midi_region_ex(const midi_region_ex& other);
    midi_region_ex& operator=(const midi_region_ex&) = delete;
    ~midi_region_ex() override;

    // Defaults, no events, and an empty play list built from them.
    void init_with_play_list(int32_t resolution);
    // load(), then a play list of the result; on failure the defaults with their list.
    void load_with_play_list(const uint8_t* chunk, std::size_t size);
    // Copies the other region and builds a new play list from the copy.
    void assign_and_rebuild(const midi_region& other);
    // Copies the other shared region and shares its play list.
    void assign_shared(const midi_region_ex& other);
    static midi_region_ex* copy_shared(const midi_region_ex& other) { return new midi_region_ex(other); }

    // The current play list with one more reference for the caller, or none.
    region_play_list* get_play_list() const noexcept;

    // Runs edit(region) under the edit lock, for writers that rebuild the events in place.
    template <class Edit>
    void edit_events(Edit&& edit) {
        synchronization::scoped_lock<synchronization::spin_lock> hold(edit_lock_);
        edit(static_cast<midi_region&>(*this));
    }
    // Puts a list the caller built (carrying a reference for the region) in place of the
    // current one and hands the old one back with the region's reference: a writer that keeps
    // its lists for reuse swaps without freeing anything.
    region_play_list* swap_play_list(region_play_list* list) noexcept;

    // The tracks playing this region right now; the region may only go when none is left.
    memory::reference_counter_ex playing;

private:
    // Swaps the list in under the play-list lock; the old one is released after the lock.
    void exchange_play_list(region_play_list* list) noexcept;
    region_play_list* build_play_list() const;

    mutable synchronization::spin_lock edit_lock_;
    mutable synchronization::spin_lock play_list_lock_;
    region_play_list* play_list_ = nullptr;
};

} // namespace midi
