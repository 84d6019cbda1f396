#pragma once
// The program's MIDI message: up to three bytes and where in the block it happens, and the
// block's list of them in time order.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace midi {

struct midi_message {
    uint8_t data[3] = {}; // status, then up to two data bytes; unused bytes are 0
    int32_t offset = 0;   // frame offset within the block
};

class midi_message_list {
public:
    using const_iterator = std::vector<midi_message>::const_iterator;

    // Room for that many messages, so filling the list on the audio thread takes no memory.
    void reserve(std::size_t count) { messages_.reserve(count); }
    // Inserts a copy by frame offset, after the messages with the same offset.
    void insert_sorted(const midi_message& message);
    void clear() noexcept { messages_.clear(); }

    std::size_t size() const noexcept { return messages_.size(); }
    bool empty() const noexcept { return messages_.empty(); }
    const midi_message& operator[](std::size_t i) const noexcept { return messages_[i]; }
    const_iterator begin() const noexcept { return messages_.begin(); }
    const_iterator end() const noexcept { return messages_.end(); }

private:
    std::vector<midi_message> messages_;
};

} // namespace midi
