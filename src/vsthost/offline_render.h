#pragma once
// The offline render host: loads a VST instrument through its entry, has it load an
// instrument file (Oberlune only), plays a Standard MIDI File through it in host-sized blocks
// with host time, and writes the first stereo pair of its outputs to a WAV file. Every failure
// is an err::runtime_error whose message names the file concerned.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/err/exception.h"
#include "vsthost/midi_schedule.h"
#include "vsthost/vst_master.h"

namespace vst {

struct offline_render_request {
    std::string plugin_path;
    // A project, layer set or layer file or a folder of WAV files (one part for each channel
    // the MIDI file has notes on); empty: the plug-in's own start state (Oberlune's autoload
    // project).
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
    // A MIDI file that ends before its tracks do plays the part that is there (a warning)
    // instead of failing.
    bool allow_truncated = false;
    // When set and no longer 0 (a signal's number), the render stops between blocks with
    // render_stopped and leaves no output behind (a device or pipe keeps what it was sent).
    const std::atomic<int>* stop = nullptr;
    // When not -1, a descriptor that becomes readable with the stop: it ends a wait for a device
    // or pipe that takes no bytes.
    int stop_descriptor = -1;
};

// A render stopped through offline_render_request::stop.
class render_stopped : public err::runtime_error {
public:
    // partly_written: the WAV went to a device or pipe as the render went, and stops there.
    render_stopped(int signal_number, bool partly_written);
    int get_signal() const noexcept { return signal_; }

private:
    int signal_;
};

// The host side of the render: the time of the running block, and the host's block size.
class offline_render_master : public vst_master {
public:
    offline_render_master(int32_t block_size, const midi_time_map& time);

    // The transport plays from frame 0 through the file's tempo map: each block is told the
    // tempo, beat, bar and time signature at its first frame.
    void set_block_start(uint64_t frame) noexcept;
    intptr_t get_block_size() override { return block_size_; }
    // Renders faster than real time: the plug-in may wait for its disk reads.
    intptr_t get_current_process_level() override { return kVstProcessLevelOffline; }

private:
    int32_t block_size_;
    midi_time_map time_;
};

struct offline_render_result {
    uint64_t frames = 0;
    uint32_t channels = 0;
    std::size_t midi_messages = 0;
    // The largest magnitude written, the samples past full scale (above 1.0: 0 dBFS), and of
    // Oberlune's the samples at the bound where its output stops (+6 dBFS), cut there.
    float peak = 0.0f;
    uint64_t clipped = 0;
    uint64_t at_bound = 0;
    // What the render went on despite: a truncated file, notes on channels no layer hears,
    // what a folder instrument cannot follow, samples of it cut short, samples past full
    // scale, a silent output.
    std::vector<std::string> warnings;
};

// fraction goes from 0 to 1 as the blocks are rendered.
using render_progress = std::function<void(double fraction)>;
// Told each warning as soon as it is known: those of the file and the instrument before the
// first block, those of the sound after the last.
using render_warning = std::function<void(const std::string& warning)>;

offline_render_result render_offline(const offline_render_request& request, const render_progress& progress = {},
                                     const render_warning& warned = {});

} // namespace vst
