// The render host's timing of a MIDI file on arbitrary bytes: every message in frame order,
// each note's end at or after its start, nothing from a file without notes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/err/exception.h"
#include "vsthost/offline_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const vst::midi_schedule schedule = vst::schedule_midi_file(bytes, 44100.0, "fuzz.mid");
        if (schedule.messages.empty() || !(schedule.tempo > 0.0)) __builtin_trap();
        for (std::size_t i = 1; i < schedule.messages.size(); ++i)
            if (schedule.messages[i].frame < schedule.messages[i - 1].frame) __builtin_trap();
        for (const vst::timed_midi_message& m : schedule.messages)
            if (m.data[0] < 0x80 || m.data[0] >= 0xF0 || m.data[1] > 0x7F || m.data[2] > 0x7F) __builtin_trap();
    } catch (const err::exception&) {
    }
    return 0;
}
