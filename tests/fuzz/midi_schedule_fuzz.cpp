// The render host's timing of a MIDI file on arbitrary bytes, truncated files allowed: every
// message in frame order, each note's end at or after its start, the file's end at or after
// its last message, a tempo map whose frames grow with its beats, nothing from a file without
// notes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/err/exception.h"
#include "vsthost/offline_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const vst::midi_schedule schedule =
            vst::schedule_midi_file(bytes, 44100.0, "fuzz.mid", vst::max_scheduled_messages, true);
        if (schedule.messages.empty() || schedule.note_channels == 0 || !(schedule.time.first_tempo() > 0.0))
            __builtin_trap();
        if (schedule.end_frame < schedule.messages.back().frame) __builtin_trap();
        for (std::size_t i = 1; i < schedule.messages.size(); ++i)
            if (schedule.messages[i].frame < schedule.messages[i - 1].frame) __builtin_trap();
        for (const vst::timed_midi_message& m : schedule.messages)
            if (m.data[0] < 0x80 || m.data[0] >= 0xF0 || m.data[1] > 0x7F || m.data[2] > 0x7F) __builtin_trap();
        double frame = -1.0;
        for (double beat = 0.0; beat < 64.0; beat += 0.5) {
            const double at = schedule.time.frame_of_beat(beat);
            const vst::midi_time_map::position p = schedule.time.at_frame(at);
            if (!(at > frame) || !std::isfinite(p.beat) || !(p.tempo > 0.0) || p.bar_start > p.beat + 1e-6 ||
                p.numerator <= 0 || p.denominator <= 0)
                __builtin_trap();
            frame = at;
        }
    } catch (const err::exception&) {
    }
    return 0;
}
