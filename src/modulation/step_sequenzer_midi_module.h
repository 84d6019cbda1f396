#pragma once
// The step sequencer (type 5, "step sequencer"): up to 64 steps with a velocity each, written
// as notes of pitch 60 into a region of its own; every key that reaches it starts a zone track
// that plays the pattern transposed by the key's distance from 60.
//
// The region is rebuilt lazily at the next note after an edit, on the audio thread, into room
// made at construction: the events fit 64 steps and two play lists take turns, the one a track
// may still read being left alone.
//
// Chunk: 'dsmd' (type 5, data version 1001), 672 bytes plus the preset name, big-endian:
//   96 delay index  100 sequencer flags  104 step length index  108 step count  112 loop mode
//   116 swing (float)  120 speed  124 group size  128 zero  160 128 step values (floats)
//   672 'strn' preset name
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "fx/core/parameter_values.h"
#include "fx/core/shared_field.h"
#include "modulation/dsp_module.h"
#include "modulation/midi_region_ex.h"
#include "modulation/note_list.h"

namespace midi {
class arrange_engine;
class midi_base;
} // namespace midi

namespace dsp::sampler {

class step_sequenzer_midi_module final : public dsp_module {
public:
    static constexpr int32_t type_id = module_step_sequencer;
    static constexpr int32_t data_version = 1001;
    static constexpr uint32_t payload_end = 672;
    static constexpr uint32_t steps_offset = 160;
    static constexpr int32_t max_steps = 128;
    static constexpr int32_t max_played_steps = 64;
    static constexpr int32_t pattern_key = 60;
    static constexpr int32_t resolution = 960;

    enum sequencer_flag : int32_t {
        start_on_beat = 1,
        live = 2,
        midi_out = 4,
        one_step_notes = 8,
    };
    enum loop_mode_type : int32_t { loop_forward = 0, loop_forward_backward = 1, no_loop = 2 };

    // Stored values are clamped: step count 1..64, group size 1..16, swing 0..100, steps 0..1
    // (not-a-number as 0), indexes and modes to their ranges. No steps: all 0.
    step_sequenzer_midi_module(const std::string& display_name, int32_t module_id, uint32_t flags, int32_t delay,
                               int32_t sequencer_flags, int32_t step_length, int32_t step_count, const float* steps,
                               int32_t loop_mode, float swing, int32_t speed, int32_t group_size,
                               media_synchronization* clock);
    ~step_sequenzer_midi_module() override;

    // The rack's add menu: open, restart per note, 16 silent sixteenth steps, group size 4.
    static std::unique_ptr<step_sequenzer_midi_module> create_for_rack(const std::string& display_name,
                                                                      media_synchronization* clock);
    static std::unique_ptr<dsp_module> create(const chunks::chunk& chunk, media_synchronization* clock);

    int32_t get_type_id() const override { return type_id; }
    const char* get_type_name() const override { return "step sequencer"; }
    void begin_block() override {}
    void end_block(int32_t) override {}
    void reset() override {}
    tagged_value get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;

    uint32_t get_chunk_size() const override { return module_chunk_size(payload_end); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;

    // After any edit of steps, count, speed, loop mode or swing: the region is rebuilt at the
    // next note.
    void set_changed(bool changed) noexcept { changed_ = changed; }
    bool is_changed() const noexcept { return changed_; }

    // A key for this sequencer: rebuilds when changed and starts a zone track, of the key's
    // channel on a layer that hears every channel; its id, 0 when none started.
    int32_t start_note(midi::arrange_engine& engine, midi::midi_base* layer, int32_t key, int32_t velocity,
                       int32_t frame_offset, bool live_flag, int32_t channel = midi::every_channel);
    // The rebuild start_note makes, for the editor's display and tests.
    void rebuild_region();

    // ---- settings ----
    int32_t get_delay() const noexcept { return delay_; }
    int32_t get_sequencer_flags() const noexcept { return sequencer_flags_; }
    bool has_sequencer_flag(int32_t flag) const noexcept { return (sequencer_flags_.load() & flag) != 0; }
    void set_sequencer_flag(int32_t flag, bool on) noexcept;
    int32_t get_step_length() const noexcept { return step_length_; }
    void set_step_length(int32_t index) noexcept;
    int32_t get_step_count() const noexcept { return step_count_.get(); }
    void set_step_count(int32_t count) noexcept { step_count_.set(count); }
    float get_step(int32_t i) const noexcept { return i >= 0 && i < max_steps ? steps_[std::size_t(i)].load() : 0.0f; }
    void set_step(int32_t i, float value) noexcept;
    int32_t get_loop_mode() const noexcept { return loop_mode_; }
    void set_loop_mode(int32_t mode) noexcept;
    float get_swing() const noexcept { return swing_.get(); }
    int32_t get_speed() const noexcept { return speed_; }
    void set_speed(int32_t speed) noexcept;
    int32_t get_group_size() const noexcept { return group_size_.get(); }
    // The editor's setters from a control value 0..1; each marks the module changed.
    void set_step_count_normalized(float x) { set_parameter(1, x); }
    void set_grid_normalized(float x) { set_parameter(2, x); }
    void set_amount_normalized(float x) { set_parameter(6, x); }

    const midi::midi_region_ex& get_region() const noexcept { return region_; }
    midi::midi_region_ex& get_region() noexcept { return region_; }
    // Rebuilds that found the spare play list still read by a track and took a new one.
    int64_t get_busy_rebuilds() const noexcept { return busy_rebuilds_; }

protected:
    std::unique_ptr<dsp_module> create_from_chunk(const chunks::chunk& chunk) const override;
    void take_settings(dsp_module& other) override;

private:
    static float clean_step(float value) noexcept;
    void set_delay(int32_t index) noexcept;
    static midi::region_play_list* new_list();

    shared_field<int32_t> delay_{-1};
    shared_field<int32_t> sequencer_flags_{0};
    shared_field<int32_t> step_length_{15};
    values::integer<1, 64> step_count_{16};
    std::array<shared_field<float>, max_steps> steps_{};
    shared_field<int32_t> loop_mode_{loop_forward};
    values::straight_float<0, 100, 10> swing_{0.0f};
    shared_field<int32_t> speed_{0};
    midi::midi_region_ex region_{resolution};
    shared_field<bool> changed_{true};
    values::integer<1, 16> group_size_{4};
    // The module's own references: the list the region plays and the one the next rebuild fills.
    midi::region_play_list* current_ = nullptr;
    midi::region_play_list* spare_ = nullptr;
    int64_t busy_rebuilds_ = 0;
};

} // namespace dsp::sampler
