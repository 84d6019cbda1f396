#pragma once
// Receivers of MIDI (a hosted plug-in's input, the host's MIDI output, a MIDI module) and the
// list of receivers that a MIDI source feeds.
#include <cstddef>
#include <cstdint>

#include "base/containers/item_list.h"
#include "base/memory/reference_counter.h"
#include "modulation/midi_message.h"
#include "sys/spin_lock.h"

namespace midi::host {

// Shared by counting; the count must be back at 0 when a receiver is destroyed.
class midi_destination : public memory::reference_counter_ex {
public:
    virtual ~midi_destination();
    // A raw MIDI byte stream of count bytes.
    virtual void receive_bytes(const uint8_t* bytes, std::size_t count, uint32_t flags = 0) = 0;
    virtual void receive_messages(const midi_message_list& messages) = 0;
};

// Holds one reference on each receiver. Sources deliver on their own thread while the GUI
// thread adds and removes, so every access goes through the list's spin lock.
class midi_destination_list {
public:
    midi_destination_list() = default;
    ~midi_destination_list();
    midi_destination_list(const midi_destination_list&) = delete;
    midi_destination_list& operator=(const midi_destination_list&) = delete;

    void add(midi_destination* destination);
    // Removes the first entry of that receiver; false when it was not listed.
    bool remove(midi_destination* destination);
    std::size_t size();

    // Hands the bytes to every receiver in list order, under the lock.
    void send_bytes(const uint8_t* bytes, std::size_t count, uint32_t flags = 0);

    platform::sys::spin_lock& get_lock() noexcept { return lock_; }

private:
    platform::sys::spin_lock lock_;
    Container::counting_list<midi_destination> destinations_;
};

} // namespace midi::host
