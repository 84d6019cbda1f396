#pragma once
// Receivers of MIDI (a hosted plug-in's input, the host's MIDI output, a MIDI module) and the
// list of receivers that a MIDI source feeds.
//
// A list never owns its receivers: a receiver is often a member of a larger object (a hosted
// plug-in's input), and whoever made it destroys it. Each receiver carries a small counted link
// that the lists hold instead; a receiver that goes away cuts its link, waiting for a delivery
// in progress, and the lists pass over a cut link until it is removed.
#include <cstddef>
#include <cstdint>

#include "base/containers/item_list.h"
#include "base/memory/intrusive_ptr.h"
#include "base/memory/reference_counter.h"
#include "modulation/midi_message.h"
#include "sys/spin_lock.h"

namespace midi::host {

class midi_destination;

// What a list holds of a receiver: the receiver while it lives, null after.
class midi_destination_link : public memory::reference_counter_ex {
public:
    explicit midi_destination_link(midi_destination* target) noexcept : target_(target) {}

private:
    friend class midi_destination;
    friend class midi_destination_list;

    platform::sys::spin_lock lock_; // held for a delivery and for the cut
    midi_destination* target_;
};

// May still be shared by counting elsewhere; the count must be back at 0 when a receiver is
// destroyed.
class midi_destination : public memory::reference_counter_ex {
public:
    midi_destination();
    midi_destination(const midi_destination&) = delete;
    midi_destination& operator=(const midi_destination&) = delete;
    // Cuts the link, if the derived destructor has not.
    virtual ~midi_destination();
    // A raw MIDI byte stream of count bytes.
    virtual void receive_bytes(const uint8_t* bytes, std::size_t count, uint32_t flags = 0) = 0;
    virtual void receive_messages(const midi_message_list& messages) = 0;

    // How many references lists (and anyone else) hold on the link.
    int64_t get_link_count() const noexcept { return link_->get_reference_count(); }

    // No list delivers to this receiver once this returns; a delivery in progress ends first.
    // A derived receiver whose receive functions use its own members (or its owner's) calls
    // it before those go: first thing in its destructor, or its owner's.
    void cut_link() noexcept;

private:
    friend class midi_destination_list;

    memory::intrusive_ptr<midi_destination_link> link_;
};

// Sources deliver on their own thread while the GUI thread adds and removes, so every access
// goes through the list's spin lock.
class midi_destination_list {
public:
    midi_destination_list() = default;
    ~midi_destination_list();
    midi_destination_list(const midi_destination_list&) = delete;
    midi_destination_list& operator=(const midi_destination_list&) = delete;

    // The receiver must outlive the call; after that it may go at any time.
    void add(midi_destination* destination);
    // Removes the first entry of that receiver; false when it was not listed.
    bool remove(midi_destination* destination);
    // Receivers listed and still alive.
    std::size_t size();

    // Hands the bytes to every living receiver in list order, under the lock.
    void send_bytes(const uint8_t* bytes, std::size_t count, uint32_t flags = 0);

    platform::sys::spin_lock& get_lock() noexcept { return lock_; }

private:
    // Unlinks the links of receivers that went; outside the audio thread only.
    void drop_cut_links_locked(Container::counting_list<midi_destination_link>& out);

    platform::sys::spin_lock lock_;
    Container::counting_list<midi_destination_link> links_;
};

} // namespace midi::host
