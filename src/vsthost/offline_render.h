#pragma once
// The offline render host: loads a VST instrument through its entry, has it load an
// instrument file (Oberlune only), plays a Standard MIDI File through it in host-sized blocks
// with host time, and writes the first stereo pair of its outputs to a WAV file. Every failure
// is an err::runtime_error whose message names the file concerned.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vsthost/vst_master.h"

namespace vst {

struct offline_render_request {
    std::string plugin_path;
    // A project, layer set or layer file or a folder of WAV files; empty: the plug-in's own
    // start state (Oberlune's autoload project).
    std::string instrument_path;
    std::string midi_path;
    std::string output_path;
    // When set, the plug-in's state after loading goes to this file (a project file for
    // Oberlune).
    std::string state_path;
    uint32_t sample_rate = 44100;
    int32_t block_size = 256;
    // Rendered after the last MIDI event, for releases and effect tails.
    double tail_seconds = 2.0;
};

// One short MIDI message at a frame of the render.
struct timed_midi_message {
    uint64_t frame = 0;
    uint8_t data[3] = {};
};

// The timing of a MIDI file: one tempo and time signature for the whole file.
struct midi_schedule {
    std::vector<timed_midi_message> messages; // by frame; at one frame note-offs first
    double tempo = 120.0;
    int8_t numerator = 4;
    int8_t denominator = 4;
};

// The most messages one render plays (a note is two): a file with more is refused before its
// schedule is built, not when memory runs out.
inline constexpr std::size_t max_scheduled_messages = 10'000'000;

// The channel messages of a Standard MIDI File at the sample rate, the file's last tempo
// holding throughout. Throws for bytes that are no MIDI file, for a file without notes and for
// one of more than max_messages messages.
midi_schedule schedule_midi_file(const std::string& bytes, double sample_rate, const std::string& name,
                                 std::size_t max_messages = max_scheduled_messages);

// The host side of the render: the time of the running block, and the host's block size.
class offline_render_master : public vst_master {
public:
    offline_render_master(double sample_rate, int32_t block_size, double tempo, int8_t numerator, int8_t denominator);

    // The transport plays from frame 0 at the file's tempo.
    void set_block_start(uint64_t frame) noexcept;
    intptr_t get_block_size() override { return block_size_; }

private:
    double sample_rate_;
    int32_t block_size_;
    double tempo_;
    int8_t numerator_;
    int8_t denominator_;
};

struct offline_render_result {
    uint64_t frames = 0;
    uint32_t channels = 0;
    std::size_t midi_messages = 0;
};

// fraction goes from 0 to 1 as the blocks are rendered.
using render_progress = std::function<void(double fraction)>;

offline_render_result render_offline(const offline_render_request& request, const render_progress& progress = {});

} // namespace vst
