#pragma once
// The dual distortion (type 3): the input is split at the breakpoint by a first-order section
// into a low and a high band, drive A and drive B push each band into its own soft clipper,
// the bands are summed, a first-order high shelf sets the hi tone, and the output gain (half
// its linear gain) scales the result.
#include <array>
#include <memory>
#include <string>

#include "fx/core/dsp_fx_module.h"
#include "fx/distortion/distortion_sections.h"

namespace dsp::sampler {

class dual_distortion_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 3;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr std::size_t max_channels = 10; // channels past these pass unchanged
    static constexpr float hi_tone_frequency = 3000.0f;

    // breakpoint in Hz (20..20000), drives and output gain in dB (-24..24), hi tone in dB (-12..12).
    dual_distortion_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, float breakpoint,
                                  float drive_a, float drive_b, float hi_tone, float output_gain);
    // As the insert menu makes it.
    static std::unique_ptr<dual_distortion_dsp_fx_module> create_default();
    static std::unique_ptr<dual_distortion_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "dual distortion"; }
    const char* get_short_name() const override { return "dual dist."; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;

    int32_t get_parameter_count() const override { return 5; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    // The parameter's formula without marking the module changed: the view's own writes.
    void apply_parameter(int32_t index, float value) noexcept;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    float get_breakpoint() const noexcept { return breakpoint_.load(); }
    float get_drive_a() const noexcept { return drive_a_.get_db(); }
    float get_drive_b() const noexcept { return drive_b_.get_db(); }
    float get_hi_tone() const noexcept { return hi_tone_.get_db(); }
    float get_output_gain() const noexcept { return output_gain_.get_db(); }
    // Half the output gain's linear gain.
    float get_processing_gain() const noexcept { return processing_gain_.load(); }
    bool needs_update() const noexcept { return update_.load() != 0; }

private:
    void update_filters() noexcept;

    shared_field<float> breakpoint_;
    values::volume<-24, 24, 10> drive_a_;
    values::volume<-24, 24, 10> drive_b_;
    values::volume<-12, 12, 10> hi_tone_;
    values::volume<-24, 24, 10> output_gain_;
    shared_field<float> drive_a_gain_, drive_b_gain_, processing_gain_;
    shared_field<uint8_t> update_{1};

    struct channel_state {
        distortion::first_order split, tone;
    };
    std::array<channel_state, max_channels> state_{};
    float tone_gain_ = 1.0f;
};

} // namespace dsp::sampler
