#include "modulation/midi_destination.h"

#include <iterator>

namespace midi::host {

using link_hold = platform::sys::scoped_lock<platform::sys::spin_lock>;

midi_destination::midi_destination() : link_(new midi_destination_link(this)) {}

midi_destination::~midi_destination() { cut_link(); }

void midi_destination::cut_link() noexcept {
    link_hold hold(link_->lock_);
    link_->target_ = nullptr;
}

midi_destination_list::~midi_destination_list() {
    link_hold hold(lock_);
    links_.clear();
}

void midi_destination_list::add(midi_destination* destination) {
    if (destination == nullptr) return;
    memory::intrusive_ptr<midi_destination_link> held(destination->link_);
    // Links of receivers that went are let go of outside the lock.
    Container::counting_list<midi_destination_link> cut;
    link_hold hold(lock_);
    drop_cut_links_locked(cut);
    links_.push_back(std::move(held));
}

bool midi_destination_list::remove(midi_destination* destination) {
    if (destination == nullptr) return false;
    Container::counting_list<midi_destination_link> cut;
    link_hold hold(lock_);
    auto it = links_.find(destination->link_.get());
    if (it == links_.end()) return false;
    cut.splice(cut.end(), links_, it);
    return true;
}

std::size_t midi_destination_list::size() {
    link_hold hold(lock_);
    std::size_t living = 0;
    for (midi_destination_link& link : links_) {
        link_hold target(link.lock_);
        if (link.target_ != nullptr) ++living;
    }
    return living;
}

void midi_destination_list::send_bytes(const uint8_t* bytes, std::size_t count, uint32_t flags) {
    link_hold hold(lock_);
    for (midi_destination_link& link : links_) {
        // Held through the delivery, so the receiver cannot go in the middle of it.
        link_hold target(link.lock_);
        if (link.target_ != nullptr) link.target_->receive_bytes(bytes, count, flags);
    }
}

void midi_destination_list::drop_cut_links_locked(Container::counting_list<midi_destination_link>& out) {
    for (auto it = links_.begin(); it != links_.end();) {
        auto next = std::next(it);
        bool cut = false;
        {
            link_hold target(it->lock_);
            cut = it->target_ == nullptr;
        }
        if (cut) out.splice(out.end(), links_, it);
        it = next;
    }
}

} // namespace midi::host
