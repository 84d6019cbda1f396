#include "vsthost/midi_bytes.h"

namespace vst {

std::size_t midi_message_length(uint8_t status) noexcept {
    if (status < 0x80 || status == 0xF0 || status == 0xFF) return 0;
    if (status >= 0xC0 && status <= 0xDF) return 2;
    if (status == 0xF1 || status == 0xF3) return 2;
    if (status >= 0xF4) return 1;
    return 3;
}

bool midi_byte_reader::next(uint8_t (&message)[3], std::size_t& length) noexcept {
    while (position_ < count_) {
        message[0] = message[1] = message[2] = 0;
        const uint8_t first = bytes_[position_];
        if (first < 0x80) {
            if (!running_status_) {
                ++position_;
                continue;
            }
            length = midi_message_length(running_status_);
            const std::size_t data = length - 1;
            if (position_ + data > count_) return false;
            message[0] = running_status_;
            for (std::size_t i = 0; i < data; ++i) message[1 + i] = bytes_[position_ + i];
            position_ += data;
            return true;
        }
        if (first == 0xF0) return false;
        if (first == 0xFF) {
            // A meta event: type, data length, data.
            running_status_ = 0;
            if (position_ + 3 > count_) return false;
            const std::size_t meta_length = std::size_t(bytes_[position_ + 2]) + 3;
            if (meta_length == 3) {
                message[0] = first;
                message[1] = bytes_[position_ + 1];
                length = 3;
                position_ += 3;
                return true;
            }
            position_ += meta_length;
            continue;
        }
        length = midi_message_length(first);
        if (position_ + length > count_) return false;
        for (std::size_t i = 0; i < length; ++i) message[i] = bytes_[position_ + i];
        position_ += length;
        // Channel messages may be followed by their data alone; system common messages end that,
        // real-time bytes (0xF8 and up) may come in between and leave it.
        if (first < 0xF0)
            running_status_ = first;
        else if (first < 0xF8)
            running_status_ = 0;
        return true;
    }
    return false;
}

} // namespace vst
