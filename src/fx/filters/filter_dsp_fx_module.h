#pragma once
// The x filter (type 1): a resonant state-variable filter whose character morphs from
// low-pass (0) through band-pass (50) to high-pass (100), with one to three stages.
#include <memory>

#include "fx/filters/svf_dsp_fx_module.h"

namespace dsp::sampler {

class filter_dsp_fx_module : public svf_dsp_fx_module {
public:
    static constexpr int32_t type_id = 1;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;

    // slope 0..2: one to three stages (others run three); frequency in Hz, resonance and
    // character in percent.
    filter_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t slope,
                         float frequency, float resonance, float character);
    filter_dsp_fx_module& operator=(const filter_dsp_fx_module& other);

    // Null for a chunk that is not whole or of a newer state version.
    static std::unique_ptr<filter_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_factory(*this, chunk); }
    // A preset through the chain: the settings of an x filter read from a chunk, at once.
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "x filter"; }
    const char* get_short_name() const override { return "x filter"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;

    int32_t get_parameter_count() const override { return 4; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // Parameter 2 from a control value, for the view and the parameter interface alike (the
    // cutoff's and the resonance's are the base's): in tenths of a percent, with the three tap
    // gains to glide to. Values below 0 and NaN count as 0, above 1 as 1; no changed flag.
    void set_character_normalized(float x) noexcept;

    float get_character() const noexcept { return character_.get(); }
    const character_gains& get_gains() const noexcept { return gains_; }

private:
    values::straight_float<0, 100, 10> character_;
    character_gains gains_;
};

} // namespace dsp::sampler
