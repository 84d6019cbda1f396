#pragma once
// The metalizer (type 60): a frequency of 10..20000 Hz with the glide a change of it would
// take, a mode and a quality, published as three parameters and stored. It renders nothing:
// the signal passes unchanged, and the glide is set but never advanced.
//
// Chunk: 'dfxm' with a 160-byte record: 96 frequency Hz (float), 100 mode, 104 quality (ints);
// then the preset URL.
#include <cstdint>
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/shared_field.h"
#include "fx/core/value_ramp.h"

namespace dsp::sampler {

class metalizer_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 60;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;

    // The frequency's glide: where it stands, where it goes and how many frames remain.
    struct frequency_ramp {
        shared_field<float> current;
        shared_field<float> target;
        shared_field<uint64_t> frames_left;
    };

    // The frequency is held to 10..20000 Hz; mode and quality are kept as given.
    metalizer_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t mode,
                            int32_t quality, float frequency);
    // The insert menu's: "metalizer", flags 2, mode 0, quality 0, 1000 Hz.
    static std::unique_ptr<metalizer_dsp_fx_module> create_default();

    static std::unique_ptr<metalizer_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    // Frequency, glide, mode and quality; the glide length stays this module's own.
    bool take_settings(dsp_fx_module& source) noexcept override;

    // The mode and quality menus' items: each carries its value beside the text.
    static constexpr const char* mode_labels[] = {"mode 0", "mode 1"};
    static constexpr const char* quality_labels[] = {"quality 0", "quality 1"};

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "metalizer"; }
    const char* get_short_name() const override { return "metalizer"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const*, uint32_t, render_buffers&) override {}
    void reset() override {}

    int32_t get_parameter_count() const override { return 3; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // Parameter 0 without the changed flag (the view's): trunc(x 19990 + 0.5) + 10 Hz, and a
    // glide towards it when it is not already the target.
    void set_frequency_normalized(float x) noexcept;

    float get_frequency() const noexcept { return frequency_.get(); }
    const frequency_ramp& get_ramp() const noexcept { return ramp_; }
    uint64_t get_ramp_length() const noexcept { return ramp_length_.load(); }
    int32_t get_mode() const noexcept { return mode_.load(); }
    int32_t get_quality() const noexcept { return quality_.load(); }

private:
    frequency_ramp ramp_;
    values::straight_float<10, 20000, 1> frequency_;
    shared_field<uint64_t> ramp_length_{value_ramp::default_length};
    shared_field<int32_t> mode_;
    shared_field<int32_t> quality_;
};

} // namespace dsp::sampler
