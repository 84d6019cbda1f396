#pragma once
// The arpeggiator (type 6, "arpeggiator"): turns the held notes into a sequence of single
// notes in time, over one to five octaves, upwards, downwards or both, in one of five note
// orders; or, in the MIDI-file mode, in the rhythm and pitch offsets of an imported MIDI file.
// The module holds the settings; an arpeggiator track that it starts in the layer's arrange
// engine plays the notes.
//
// Threads: the editor and loaders set the pattern; the audio thread starts tracks. The step
// list of the MIDI-file mode is made when the pattern is set and handed to a track under the
// module lock without copying; a replaced list is kept until no track reads it, so the audio
// thread never frees one.
//
// Chunk 'dsmd' (type 6, data version 1001), big-endian, written zero-filled:
//    96 start delay index  100 option flags  104 loop mode  108 swing percent (float)
//   112 speed  116 octaves  120 mode  124 imported file's name (32 bytes, at most 31 and a
//   zero)  156 reserved  188 velocity offset  192 reserved  224 the pattern's 'terc', then the
//   'strn' preset name.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/reference_counter.h"
#include "base/sync/locks.h"
#include "fx/core/parameter_values.h"
#include "fx/core/shared_field.h"
#include "modulation/dsp_module.h"
#include "modulation/midi_region.h"
#include "modulation/midi_track.h"

namespace midi {
class arrange_engine;
class midi_base;
} // namespace midi

namespace dsp::sampler {

class arpeggiator_track;

// One step of the MIDI-file mode: beats since the previous pattern note, and note - 60.
struct arpeggiator_pattern_step {
    double beats = 0.0;
    int32_t offset = 0;
};

// The pattern's notes in order, then the closing step that leads from the last note back to
// the first of the next cycle. Never empty once made: a pattern without notes makes none.
using arpeggiator_pattern_steps = std::vector<arpeggiator_pattern_step>;

class arpeggiator_dsp_module final : public dsp_module {
public:
    static constexpr int32_t type_id = module_arpeggiator;
    static constexpr int32_t data_version = 1001;
    static constexpr uint32_t pattern_offset = 224;
    static constexpr int32_t resolution = 960;
    static constexpr uint32_t file_name_limit = 31;
    static constexpr int32_t pattern_key = 60;
    static constexpr int32_t mode_count = 16;

    enum option : int32_t {
        option_sync = 1,
        option_midi_file = 2,
        option_bypass_midi_file = 4,
        option_midi_out = 8,
        option_fixed_velocity = 16,
    };
    enum loop_mode_type : int32_t { loop_forward = 0, loop_forward_backward = 1, no_loop = 2 };
    enum mode_type : int32_t {
        mode_midi_file = -1, // what automation position 0 stores
        mode_none = 0,
        mode_up = 1,
        mode_down = 2,
        mode_up_down = 3,
    };

    // Swing is limited to 0..100, octaves to 1..5 and the velocity offset to -127..127; the
    // pattern keeps only its notes. The changed byte is set.
    arpeggiator_dsp_module(const std::string& display_name, int32_t module_id, uint32_t flags,
                           media_synchronization* clock, int32_t start_delay, int32_t options, int32_t loop_mode,
                           float swing, int32_t speed, int32_t octaves, int32_t mode,
                           const midi::midi_region& pattern, const std::string& file_name, int32_t velocity_offset);
    ~arpeggiator_dsp_module() override;
    // Every setting, the pattern and its step list; not the tracks.
    arpeggiator_dsp_module& operator=(const arpeggiator_dsp_module& other);

    static std::unique_ptr<dsp_module> create(const chunks::chunk& chunk, media_synchronization* clock);

    int32_t get_type_id() const override { return type_id; }
    const char* get_type_name() const override { return "arpeggiator"; }
    void begin_block() override {}
    void end_block(int32_t) override {}
    void reset() override {}
    tagged_value get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;

    uint32_t get_chunk_size() const override;
    bool save_chunk(void* buffer, uint32_t capacity) const override;

    // ---- what the layer drives (its audio thread) ----
    // Starts a track when none of this module's plays: the arrange engine owns it from there.
    // False when one plays, none is free, or the MIDI-file mode has no notes to play.
    bool start_track(midi::arrange_engine& engine, midi::midi_base* layer, int32_t velocity,
                     const uint8_t* note_table, int32_t frame_offset);
    // Before the module goes: its tracks leave the engine, so nothing refers to the module.
    void stop_tracks(midi::arrange_engine& engine);
    int64_t get_playing_count() const noexcept { return playing_.get_reference_count(); }

    // ---- the imported pattern (the editor and loaders) ----
    // Keeps the region's notes and makes their step list; a pattern without a note in range
    // logs why the MIDI-file mode cannot play while that mode is on.
    void set_pattern(const midi::midi_region& region, const std::string& file_name);
    // A copy of the pattern; returns the changed byte and clears it.
    bool take_pattern(midi::midi_region& out);
    std::string get_file_name() const;
    void set_changed(bool changed) noexcept { changed_ = changed; }
    bool is_changed() const noexcept { return changed_; }
    // Whether the MIDI-file mode has steps to play.
    bool has_pattern_steps() const noexcept;
    // The step list of a region: empty when no note lies in range.
    static arpeggiator_pattern_steps make_pattern_steps(const midi::midi_region& region);

    // ---- settings ----
    int32_t get_start_delay() const noexcept { return start_delay_; }
    void set_start_delay(int32_t index) noexcept;
    int32_t get_options() const noexcept { return options_; }
    bool has_option(int32_t bit) const noexcept { return options_.has_bits(bit); }
    void set_option(int32_t bit, bool on) noexcept { options_.set_bits(bit, on); }
    // Bit 1 set and bit 2 clear.
    bool is_midi_file_mode() const noexcept;
    int32_t get_loop_mode() const noexcept { return loop_mode_; }
    void set_loop_mode(int32_t mode) noexcept { loop_mode_ = mode; }
    float get_swing() const noexcept { return swing_.get(); }
    void set_swing(float percent) noexcept { swing_.set(percent); }
    int32_t get_speed() const noexcept { return speed_; }
    void set_speed(int32_t speed) noexcept { speed_ = speed; }
    int32_t get_octaves() const noexcept { return octaves_.get(); }
    void set_octaves(int32_t octaves) noexcept { octaves_.set(octaves); }
    int32_t get_mode() const noexcept { return mode_; }
    void set_mode(int32_t mode) noexcept { mode_ = mode; }
    int32_t get_velocity_offset() const noexcept { return velocity_offset_.get(); }
    void set_velocity_offset(int32_t offset) noexcept { velocity_offset_.set(offset); }

    // Step length factor of a speed index: 1, 2, 0.5, 4, 0.25 ... for 0..10; 1 for any other.
    static double speed_factor(int32_t speed) noexcept;

protected:
    std::unique_ptr<dsp_module> create_from_chunk(const chunks::chunk& chunk) const override;
    void take_settings(dsp_module& other) override;

private:
    friend class arpeggiator_track;
    using steps_ptr = std::shared_ptr<const arpeggiator_pattern_steps>;

    // Puts the steps in place under the module lock; the replaced list waits until no track
    // reads it.
    void install_steps(steps_ptr steps);
    void free_unread_steps() noexcept;
    void log_if_unplayable() const;
    void playing_ended() noexcept { playing_.remove_reference(); }

    shared_field<int32_t> start_delay_{-1};
    shared_field<int32_t> options_{0};
    shared_field<int32_t> loop_mode_{loop_forward};
    values::straight_float<0, 100, 10> swing_{0.0f};
    shared_field<int32_t> speed_{0};
    values::integer<1, 5> octaves_{1};
    shared_field<int32_t> mode_{mode_up};
    midi::midi_region pattern_{resolution};
    shared_field<bool> changed_{true};
    std::string file_name_;
    // The pattern and its name, between the editor and loaders; the audio thread never takes it.
    mutable synchronization::spin_lock pattern_lock_;
    // Track starts and the step list: held only to copy or swap a pointer.
    mutable synchronization::spin_lock lock_;
    memory::reference_counter_ex playing_;
    values::integer<-127, 127> velocity_offset_{0};
    steps_ptr steps_;
    // Replaced step lists that a track may still read; freed by the editor's next change.
    std::vector<steps_ptr> retired_;
    // The tracks this module hands to the engine, made up front: starting one takes no memory.
    std::unique_ptr<midi::object_pool<arpeggiator_track>> tracks_;
};

} // namespace dsp::sampler
