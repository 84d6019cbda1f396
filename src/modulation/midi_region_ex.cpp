#include "modulation/midi_region_ex.h"

#include "base/err/exception.h"

namespace midi {

midi_region_ex::midi_region_ex(int32_t resolution_) { init_with_play_list(resolution_); }

midi_region_ex::midi_region_ex(const midi_region_ex& other) : midi_region(other) {
    exchange_play_list(other.get_play_list());
}

midi_region_ex::~midi_region_ex() {
    if (play_list_) play_list_->release();
}

region_play_list* midi_region_ex::build_play_list() const {
    auto* list = new region_play_list();
    list->build(*this, 0, get_grid_length());
    list->take_reference();
    return list;
}

void midi_region_ex::exchange_play_list(region_play_list* list) noexcept {
    if (region_play_list* old = swap_play_list(list)) old->release();
}

region_play_list* midi_region_ex::swap_play_list(region_play_list* list) noexcept {
    synchronization::scoped_lock<synchronization::spin_lock> hold(play_list_lock_);
    region_play_list* old = play_list_;
    play_list_ = list;
    return old;
}

void midi_region_ex::init_with_play_list(int32_t resolution_) {
    {
        synchronization::scoped_lock<synchronization::spin_lock> hold(edit_lock_);
        init(resolution_, 0);
    }
    exchange_play_list(build_play_list());
}

void midi_region_ex::load_with_play_list(const uint8_t* chunk, std::size_t size) {
    try {
        synchronization::scoped_lock<synchronization::spin_lock> hold(edit_lock_);
        load(chunk, size);
    } catch (const err::exception&) {
        exchange_play_list(build_play_list());
        throw;
    }
    exchange_play_list(build_play_list());
}

void midi_region_ex::assign_and_rebuild(const midi_region& other) {
    region_play_list* list;
    {
        synchronization::scoped_lock<synchronization::spin_lock> hold(edit_lock_);
        midi_region::operator=(other);
        list = build_play_list();
    }
    exchange_play_list(list);
}

void midi_region_ex::assign_shared(const midi_region_ex& other) {
    if (&other == this) return;
    {
        // The editor writes the other region's plain fields under its edit lock: the copy
        // holds it too, so it never takes half an edit. Both are held for the copy alone.
        synchronization::scoped_lock<synchronization::spin_lock> source(other.edit_lock_);
        synchronization::scoped_lock<synchronization::spin_lock> hold(edit_lock_);
        midi_region::operator=(other);
    }
    exchange_play_list(other.get_play_list());
}

region_play_list* midi_region_ex::get_play_list() const noexcept {
    synchronization::scoped_lock<synchronization::spin_lock> hold(play_list_lock_);
    if (play_list_) play_list_->take_reference();
    return play_list_;
}

} // namespace midi
