#pragma once
// One complete short MIDI message with its time in the audio block, and the lists that carry
// them. List nodes come from one process-wide pool, so queueing on the audio thread takes
// nothing from the heap unless the pool has to grow; lists hand nodes to each other by
// relinking, never by copying.
#include <cstddef>
#include <cstdint>

#include "base/containers/item_list.h"

namespace midi {

struct midi_message {
    enum flag : uint8_t {
        consumed = 0x1, // a MIDI module took this note; decoding skips it
        posted = 0x2,   // made inside the receiver; routing skips it
    };

    // Status (for channel messages the low four bits are the channel), then two data bytes.
    uint8_t data[3] = {};
    uint8_t flags = 0;
    int32_t offset = 0; // frames from the start of the block in which it is due

    constexpr midi_message() noexcept = default;
    constexpr midi_message(const uint8_t (&bytes)[3], int32_t frame_offset, uint8_t message_flags = 0) noexcept
        : data{bytes[0], bytes[1], bytes[2]}, flags(message_flags), offset(frame_offset) {}
    constexpr midi_message(uint8_t status, uint8_t data1, uint8_t data2, uint8_t message_flags,
                           int32_t frame_offset) noexcept
        : data{status, data1, data2}, flags(message_flags), offset(frame_offset) {}

    uint8_t status() const noexcept { return data[0]; }
    uint8_t data1() const noexcept { return data[1]; }
    uint8_t data2() const noexcept { return data[2]; }
    // The status with the channel bits cleared, or the whole status for system messages.
    uint8_t kind() const noexcept { return data[0] >= 0xF0 ? data[0] : uint8_t(data[0] & 0xF0); }
    uint8_t channel() const noexcept { return uint8_t(data[0] & 0x0F); }
};

using midi_message_node = Container::item_node_ex<midi_message>;
// The process-wide pool of message list nodes, made on first use.
using midi_message_node_allocator = memory::static_quick_allocator<midi_message_node>;

class midi_message_list : public Container::item_list_ex<midi_message, midi_message_node, midi_message_node_allocator> {
public:
    midi_message_list() noexcept = default;
    // Moving relinks the nodes; nothing is copied.
    midi_message_list(midi_message_list&& other) noexcept { splice(end(), other); }
    midi_message_list& operator=(midi_message_list&& other) noexcept {
        if (this != &other) {
            clear();
            splice(end(), other);
        }
        return *this;
    }

    // A copy, placed behind every message whose offset is at most its own, so equal offsets
    // keep their arrival order. A message not before the last one is appended directly.
    void insert_sorted(const midi_message& message);
    // The same for a node taken from another list.
    void insert_sorted_node(midi_message_node* node) noexcept;
    // The same for every message of a list of this list's order, taken over by relinking: time
    // linear in both lists when from is in offset order, n log n otherwise; no memory.
    void merge_sorted(midi_message_list& from) noexcept;
    // A copy at the end, unordered.
    void push_back(const midi_message& message);
    // Room for that many messages in the shared node pool, so that filling lists on the
    // audio thread takes no memory.
    void reserve(std::size_t count) { reserve_nodes(int64_t(count)); }

    // Keeps this many nodes spare in the shared pool (the largest count asked for), beside what
    // other owners keep there, and tops it up (outside the audio thread).
    static void reserve_nodes(int64_t count);

private:
    iterator sorted_position(int32_t frame_offset) noexcept;
    // Moves every node of from in behind the nodes of no later offset, walking both once.
    void merge_in_order(midi_message_list& from) noexcept;
    // By offset, equal offsets in their order, by relinking.
    void sort_by_offset() noexcept;
};

} // namespace midi
