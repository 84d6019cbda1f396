#include "modulation/midi_message.h"

namespace midi {

using base_list = Container::item_list_ex<midi_message, midi_message_node, midi_message_node_allocator>;

midi_message_list::iterator midi_message_list::sorted_position(int32_t frame_offset) noexcept {
    if (empty() || back().offset <= frame_offset) return end();
    iterator it = begin();
    while (it != end() && it->offset <= frame_offset) ++it;
    return it;
}

void midi_message_list::insert_sorted(const midi_message& message) {
    insert(sorted_position(message.offset), message);
}

void midi_message_list::insert_sorted_node(midi_message_node* node) noexcept {
    link_node(sorted_position(node->get()->offset), node);
}

void midi_message_list::push_back(const midi_message& message) { base_list::push_back(message); }

void midi_message_list::reserve_nodes(int64_t count) {
    memory::quick_allocator_impl& pool = midi_message_node_allocator::pool();
    while (pool.get_free_blocks() < count) pool.grow();
}

} // namespace midi
