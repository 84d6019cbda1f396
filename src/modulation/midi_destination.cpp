#include "modulation/midi_destination.h"

namespace midi::host {

midi_destination::~midi_destination() = default;

midi_destination_list::~midi_destination_list() {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    destinations_.clear();
}

void midi_destination_list::add(midi_destination* destination) {
    memory::intrusive_ptr<midi_destination> held(destination);
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    destinations_.push_back(std::move(held));
}

bool midi_destination_list::remove(midi_destination* destination) {
    // The last reference may go with the node: release it outside the lock.
    memory::intrusive_ptr<midi_destination> released;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
        auto it = destinations_.find(destination);
        if (it == destinations_.end()) return false;
        released = it.node()->holder();
        destinations_.erase(it);
    }
    return true;
}

std::size_t midi_destination_list::size() {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    return destinations_.size();
}

void midi_destination_list::send_bytes(const uint8_t* bytes, std::size_t count, uint32_t flags) {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    for (midi_destination& d : destinations_) d.receive_bytes(bytes, count, flags);
}

} // namespace midi::host
