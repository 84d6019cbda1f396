// Raw MIDI bytes from a hosted plug-in, split into messages.
#include <cstdint>

#include "vsthost/midi_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    vst::midi_byte_reader reader(data, size);
    uint8_t message[3];
    std::size_t length = 0;
    for (std::size_t count = 0; reader.next(message, length); ++count) {
        if (length == 0 || length > 3 || count > size) __builtin_trap(); // a message from nothing, or a loop
        if (vst::midi_message_length(message[0]) != length && message[0] != 0xFF) __builtin_trap();
    }
    return 0;
}
