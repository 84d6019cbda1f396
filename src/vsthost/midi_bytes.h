#pragma once
// Splitting a raw MIDI byte stream into messages, for the hosted plug-ins' MIDI input and
// output. System exclusive is not carried: its start ends a stream.
#include <cstddef>
#include <cstdint>

namespace vst {

// The length of the message a status byte starts: 1 to 3, or 0 where no short message starts
// (a data byte, system exclusive 0xF0, meta 0xFF).
std::size_t midi_message_length(uint8_t status) noexcept;

class midi_byte_reader {
public:
    midi_byte_reader(const uint8_t* bytes, std::size_t count) noexcept : bytes_(bytes), count_(count) {}

    // The next message into message (its length, unused bytes 0); false at the end. Data bytes
    // after a channel message repeat its status (running status); stray data bytes are skipped;
    // 0xF0 ends the stream; a meta event 0xFF is passed only when it has no data (0xFF, type, 0);
    // a message cut short by the end of the input is not passed.
    bool next(uint8_t (&message)[3], std::size_t& length) noexcept;

private:
    const uint8_t* bytes_;
    std::size_t count_;
    std::size_t position_ = 0;
    uint8_t running_status_ = 0;
};

} // namespace vst
