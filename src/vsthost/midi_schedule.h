#pragma once
// The render host's timing of a Standard MIDI File: a tempo map and the time signatures from
// the meta events of every track, the file's channel messages at frames of the render, and
// whether the file was cut short. The MIDI-file zones read files through the importer with
// its own rules; this is the render host's reading only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vst {

// Beats (quarter notes from the file's start) and frames at one sample rate, through every
// tempo change; and the bars of every time signature. 120 BPM and 4/4 until the file sets
// others.
class midi_time_map {
public:
    struct tempo_change {
        double beat = 0.0;
        double tempo = 120.0; // beats per minute from beat on
    };
    struct signature_change {
        double beat = 0.0;
        int8_t numerator = 4;
        int8_t denominator = 4;
    };
    // Where the host's transport stands at a frame.
    struct position {
        double beat = 0.0;
        double tempo = 120.0;
        double bar_start = 0.0; // the beat of the bar that holds beat
        int8_t numerator = 4;
        int8_t denominator = 4;
    };

    explicit midi_time_map(double sample_rate = 44100.0);
    // Changes in any order; of two at one beat the later one in the list holds.
    midi_time_map(double sample_rate, std::vector<tempo_change> tempos, std::vector<signature_change> signatures);

    double frame_of_beat(double beat) const noexcept;
    position at_frame(double frame) const noexcept;
    double get_sample_rate() const noexcept { return sample_rate_; }
    // The tempo the file starts with.
    double first_tempo() const noexcept { return segments_.front().tempo; }
    std::size_t tempo_count() const noexcept { return segments_.size(); }

private:
    struct segment {
        double beat;
        double frame;
        double tempo;
    };
    double sample_rate_;
    std::vector<segment> segments_;            // by beat, the first at beat 0
    std::vector<signature_change> signatures_; // by beat, the first at beat 0
};

// One short MIDI message at a frame of the render.
struct timed_midi_message {
    uint64_t frame = 0;
    uint8_t data[3] = {};
};

struct midi_schedule {
    std::vector<timed_midi_message> messages; // by frame; at one frame in the file's order
    midi_time_map time;
    // Where the file ends: the frame of its last End of Track (of a track without one, its
    // last event), never before the last message.
    uint64_t end_frame = 0;
    // Empty for a whole file; else what is missing, for a file read with allow_truncated.
    std::string truncated;
    // Bit c: the file has notes on MIDI channel c + 1.
    uint16_t note_channels = 0;
    // The file's General MIDI System On messages (system exclusive, which the messages leave
    // out), in order: the frame of each, and the index of the message it comes before (the
    // count: after the last).
    struct reset {
        uint64_t frame = 0;
        std::size_t before = 0;
    };
    std::vector<reset> general_midi_resets;
};

// The most messages one render plays (a note is two): a file with more is refused before its
// schedule is built, not when memory runs out.
inline constexpr std::size_t max_scheduled_messages = 10'000'000;

// The channel messages of a Standard MIDI File at the sample rate, timed through its tempo
// changes (or its SMPTE division). Throws for bytes that are no MIDI file, for a file that
// ends before its tracks do (unless allow_truncated: then the part that is there), for a file
// without notes and for one of more than max_messages messages.
midi_schedule schedule_midi_file(const std::string& bytes, double sample_rate, const std::string& name,
                                 std::size_t max_messages = max_scheduled_messages, bool allow_truncated = false);

} // namespace vst
