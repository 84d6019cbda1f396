#pragma once
// One complete short MIDI message with its time in the audio block, and the lists that carry
// them. List nodes come from one process-wide pool, so queueing on the audio thread takes
// nothing from the heap unless the pool has to grow; lists hand nodes to each other by
// relinking, never by copying.
#include <cstdint>

#include "base/containers/item_list.h"

namespace midi {

struct midi_message {
    enum flag : uint8_t {
        consumed = 0x1, // a MIDI module took this note; decoding skips it
        posted = 0x2,   // made inside the receiver; routing skips it
    };

    uint8_t status = 0; // for channel messages the low four bits are the channel
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t flags = 0;
    int32_t frame_offset = 0; // frames from the start of the block in which it is due

    // The status with the channel bits cleared, or the whole status for system messages.
    uint8_t kind() const noexcept { return status >= 0xF0 ? status : uint8_t(status & 0xF0); }
    uint8_t channel() const noexcept { return uint8_t(status & 0x0F); }
};

using midi_message_node = Container::item_node_ex<midi_message>;
// The process-wide pool of message list nodes, made on first use.
using midi_message_node_allocator = memory::static_quick_allocator<midi_message_node>;

class midi_message_list : public Container::item_list_ex<midi_message, midi_message_node, midi_message_node_allocator> {
public:
    midi_message_list() noexcept = default;

    // A copy, placed behind every message whose offset is at most its own, so equal offsets
    // keep their arrival order. A message not before the last one is appended directly.
    void insert_sorted(const midi_message& message);
    // The same for a node taken from another list.
    void insert_sorted_node(midi_message_node* node) noexcept;
    // A copy at the end, unordered.
    void push_back(const midi_message& message);

    // Makes sure the shared pool has this many free nodes (outside the audio thread).
    static void reserve_nodes(int64_t count);

private:
    iterator sorted_position(int32_t frame_offset) noexcept;
};

} // namespace midi
