#pragma once
// The step modulator module (type 4): up to 128 step values 0..1 that a step modulator
// (modulation/step_modifier_mod.h) plays as a control signal, at a rate in steps per second
// or synced to the tempo, with swing, a glide between steps, looping, back and forth or once.
// Like the LFO module it keeps a running phase, in steps, that layer-wide step modulators
// lock onto.
//
// Chunk: 'dsmd' (type 4, data version 1001), 688 bytes plus the preset name, big-endian:
//   96 rate  100 delay ms  104 step flags  108 tempo index  112 step count  116 play mode
//  120 smoothing ms  124 swing %  128 zero  160 the 128 step values  672 'strn' preset name
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "fx/core/parameter_values.h"
#include "modulation/lfo_dsp_module.h"

namespace dsp::sampler {

enum step_flag : int32_t {
    step_tempo_sync = 1,
    step_bipolar = 2,
    step_align_to_song = 4,
};

enum step_play_mode : int32_t {
    play_loop = 0,
    play_forward_and_back = 1,
    play_once = 2,
};

class step_sequenzer_modifier_module final : public running_phase_module {
public:
    static constexpr int32_t type_id = module_step_modulator;
    static constexpr int32_t data_version = 1001;
    static constexpr int32_t max_steps = 128;
    static constexpr uint32_t steps_offset = 160;
    static constexpr uint32_t payload_end = 672;
    static constexpr float max_delay_ms = 99000.0f;
    static constexpr float min_smoothing_ms = 3.0f;
    static constexpr float max_smoothing_ms = 1000.0f;

    // steps: 128 values, or null for all 0. Step counts outside 1..128 and tempo indexes
    // outside 0..38 are clamped.
    step_sequenzer_modifier_module(const std::string& display_name, int32_t module_id, uint32_t flags,
                                   int32_t step_flags, int32_t tempo_index, float rate, float delay_ms,
                                   float smoothing_ms, float swing, int32_t step_count, const float* steps,
                                   int32_t play_mode, media_synchronization* clock);

    // The rack's add menu: open and restarting per note, a quarter beat, 3 steps per second,
    // no delay, 3 ms smoothing, no swing, 16 steps of 0.5, looping.
    static std::unique_ptr<step_sequenzer_modifier_module> create_for_rack(const std::string& display_name,
                                                                           bool bipolar, media_synchronization* clock);
    static std::unique_ptr<dsp_module> create(const chunks::chunk& chunk, media_synchronization* clock);

    int32_t get_type_id() const override { return type_id; }
    const char* get_type_name() const override { return "step modulator"; }
    void reset() override {}
    void set_sample_rate(float rate) override;
    tagged_value get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;

    uint32_t get_chunk_size() const override { return module_chunk_size(payload_end); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;

    bool is_tempo_synced() const noexcept override { return has_step_flag(step_tempo_sync); }
    int32_t get_tempo_index() const noexcept override { return tempo_index_.load(); }
    double free_rate() const noexcept override { return double(rate_.get()); }

    bool has_step_flag(int32_t flag) const noexcept { return (step_flags_.load() & flag) != 0; }
    int32_t get_step_flags() const noexcept { return step_flags_.load(); }
    float get_rate() const noexcept { return rate_.get(); }
    const values::time_frames<100>& get_delay() const noexcept { return delay_; }
    const values::time_frames<1>& get_smoothing() const noexcept { return smoothing_; }
    float get_swing() const noexcept { return swing_.get(); }
    int32_t get_step_count() const noexcept { return step_count_.get(); }
    void set_step_count(int32_t count) noexcept { step_count_.set(count); }
    int32_t get_play_mode() const noexcept { return play_mode_.load(); }
    void set_play_mode(int32_t mode) noexcept { play_mode_ = mode; }
    // Steps 0..127; the editor writes them directly.
    float get_step(int32_t i) const noexcept { return steps_[std::size_t(i)].load(); }
    void set_step(int32_t i, float value) noexcept { steps_[std::size_t(i)] = value; }
    void set_tempo_index(int32_t index) noexcept { tempo_index_ = clamp_tempo_index(index); }

protected:
    std::unique_ptr<dsp_module> create_from_chunk(const chunks::chunk& chunk) const override;
    void take_settings(dsp_module& other) override;

private:
    void set_step_flag(int32_t flag, bool on) noexcept;

    values::straight_float<0, 200, 100> rate_;
    values::time_frames<100> delay_;
    shared_field<int32_t> step_flags_;
    shared_field<int32_t> tempo_index_;
    values::integer<1, max_steps> step_count_;
    std::array<shared_field<float>, max_steps> steps_;
    shared_field<int32_t> play_mode_;
    values::time_frames<1> smoothing_;
    values::straight_float<0, 100, 10> swing_;
};

} // namespace dsp::sampler
