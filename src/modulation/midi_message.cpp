#include "modulation/midi_message.h"

#include <algorithm>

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

void midi_message_list::merge_sorted(midi_message_list& from) noexcept {
    from.sort_by_offset();
    merge_in_order(from);
}

void midi_message_list::merge_in_order(midi_message_list& from) noexcept {
    if (from.empty()) return;
    if (empty() || back().offset <= from.front().offset) {
        splice(end(), from);
        return;
    }
    iterator at = begin();
    while (!from.empty()) {
        const int32_t offset = from.front().offset;
        while (at != end() && at->offset <= offset) ++at;
        link_node(at, unlink_node(from.begin()));
    }
}

// A merge sort over runs of doubling length (bin i holds 2^i nodes at most), each merge
// keeping the earlier nodes first among equal offsets.
void midi_message_list::sort_by_offset() noexcept {
    bool sorted = true;
    for (iterator it = begin(), next = it; sorted && it != end() && ++next != end(); it = next)
        sorted = it->offset <= next->offset;
    if (sorted) return;
    constexpr int bin_count = 64;
    midi_message_list carry;
    midi_message_list bins[bin_count];
    int filled = 0;
    while (!empty()) {
        carry.splice(carry.begin(), *this, begin());
        int i = 0;
        for (; i < filled && !bins[i].empty(); ++i) {
            bins[i].merge_in_order(carry);
            carry.splice(carry.end(), bins[i]);
        }
        bins[i].splice(bins[i].end(), carry);
        if (i == filled && filled < bin_count - 1) ++filled;
    }
    for (int i = 1; i < filled; ++i) bins[i].merge_in_order(bins[i - 1]);
    splice(end(), bins[filled - 1]);
}

void midi_message_list::push_back(const midi_message& message) { base_list::push_back(message); }

void midi_message_list::reserve_nodes(int64_t count) {
    // Kept beside what other owners keep in the pool of the nodes' size.
    static memory::kept_blocks kept(midi_message_node_allocator::pool());
    kept.set(std::max(kept.get(), count));
    kept.pool().top_up_kept_blocks();
}

} // namespace midi
