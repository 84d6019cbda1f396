#include "modulation/midi_message.h"

#include <algorithm>

namespace midi {

void midi_message_list::insert_sorted(const midi_message& message) {
    const auto after_equal = std::upper_bound(messages_.begin(), messages_.end(), message.offset,
                                              [](int32_t offset, const midi_message& m) { return offset < m.offset; });
    messages_.insert(after_equal, message);
}

} // namespace midi
