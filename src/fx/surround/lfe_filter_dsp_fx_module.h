#pragma once
// Bass management: the LFE filter (type 53) low-passes the LFE channel, optionally after
// replacing it with the sum of all other channels; the satellites filter (type 54) high-passes
// every other channel. Both are 1 to 12 first-order sections around one crossover of
// 10..300 Hz, smoothed in the cube-root domain, with a smoothed output gain.
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/gain_smoother.h"
#include "fx/core/modulation_list.h"
#include "fx/core/parameter_values.h"
#include "fx/core/value_ramp.h"

namespace dsp::sampler {

class crossover_filter_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr int32_t max_sections = 12;
    static constexpr uint32_t mode_downmix = 1;

    struct coefficients {
        float a;
        float b;
        bool operator==(const coefficients&) const = default;
    };
    // The section of a cube-root control u: f = 10 + 290 clamp(u, 0, 1)^3 Hz.
    static coefficients coefficients_of(float control, double sample_rate, bool low_pass) noexcept;
    // ((Hz - 10) / 290)^(1/3), the ratio clamped to 0..1.
    static float frequency_control(float hz) noexcept;
    // Sections of a stored slope; 0 for a slope the parameter cannot reach (left unfiltered).
    static int32_t sections_of_slope(int32_t slope) noexcept;

    // Either filter, as the chunk's type id says; null for another type, a chunk not whole or
    // a newer state version.
    static std::unique_ptr<crossover_filter_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_factory(*this, chunk); }
    crossover_filter_dsp_fx_module& operator=(const crossover_filter_dsp_fx_module& other);

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void process_bypassed(uint32_t, render_buffers&) override {}
    void reset() override;

    int32_t get_parameter_count() const override { return 3; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;
    void add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) override;
    void clear_modifiers() override { frequency_modifiers_.clear(); }
    bool is_modulation_target(int32_t index) const override { return index == -1 || index == 0; }
    int32_t get_modulation_target(int32_t index) const override;

    bool is_low_pass() const noexcept { return get_type_id() == 53; }
    float get_frequency() const noexcept { return frequency_.get(); }
    int32_t get_slope() const noexcept { return slope_.load(); }
    float get_volume_db() const noexcept { return volume_.get_db(); }
    uint32_t get_mode() const noexcept { return mode_.load(); }
    // The editor's downmix switch: the next block reads it.
    void set_mode(uint32_t mode) noexcept { mode_ = mode; }
    const value_ramp& get_frequency_ramp() const noexcept { return frequency_ramp_; }
    const gain_smoother& get_gain_ramp() const noexcept { return gain_; }

    // The last outputs of the sections, then their last inputs.
    struct section_state {
        float out[max_sections];
        float in[max_sections];
    };
    // The LFE filter has one set; the satellites filter one per channel index, for every
    // channel a layout can have.
    static constexpr uint32_t state_sets = 32;
    const section_state& get_state(uint32_t set) const noexcept { return state_[set]; }

protected:
    crossover_filter_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t slope,
                                   uint32_t mode, float frequency, float volume_db);

private:
    void filter(float* x, uint32_t n, const float* a, const float* b, uint32_t step, value_ramp::segment gain,
                section_state& st) const noexcept;

    values::straight_float<10, 300, 1> frequency_;
    shared_field<int32_t> slope_;
    section_state state_[state_sets];
    value_ramp frequency_ramp_;
    dsp::modifier::value_modifier_list frequency_modifiers_;
    values::volume<-24, 24, 10> volume_;
    gain_smoother gain_;
    shared_field<uint32_t> mode_;
};

class lfe_filter_dsp_fx_module : public crossover_filter_dsp_fx_module {
public:
    static constexpr int32_t type_id = 53;
    // A new one from the insert menu: slope 3, downmix on, 300 Hz, 0 dB.
    lfe_filter_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t slope,
                             uint32_t mode, float frequency, float volume_db)
        : crossover_filter_dsp_fx_module(instance_name, id, flags, slope, mode, frequency, volume_db) {}
    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "lfe filter"; }
    const char* get_short_name() const override { return "lfe filter"; }
};

class satellites_filter_dsp_fx_module : public crossover_filter_dsp_fx_module {
public:
    static constexpr int32_t type_id = 54;
    // A new one from the insert menu: slope 3, 120 Hz, 0 dB.
    satellites_filter_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t slope,
                                    float frequency, float volume_db)
        : crossover_filter_dsp_fx_module(instance_name, id, flags, slope, 0, frequency, volume_db) {}
    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "satellites filter"; }
    const char* get_short_name() const override { return "sat. filter"; }
};

} // namespace dsp::sampler
