#pragma once
// The Saro volume (type 41): the smoothed gain of -12..+12 dB that layers imported from the
// Saro format carry as their "filter gain". The insert menu does not offer it; the import adds
// it and chains recreate it from its chunk.
//
// Chunk: 'dfxm' with a 160-byte record: 96 the volume in dB (float); then the preset URL.
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/gain_smoother.h"

namespace dsp::sampler {

class saro_volume_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 41;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;

    // The import's: "filter gain", id -8, flags 10, 0 dB.
    saro_volume_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, float db);

    static std::unique_ptr<saro_volume_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    // Volume and smoothed gain from the source; the glide keeps this module's length.
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "volume"; }
    const char* get_short_name() const override { return "volume"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override {}

    int32_t get_parameter_count() const override { return 1; }
    float get_parameter(int32_t index) const override { return index == 0 ? volume_.get_normalized() : -1.0f; }
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override { return index == 0 ? "volume" : ""; }
    const char* get_parameter_short_name(int32_t index) const override { return index == 0 ? "vol." : ""; }
    parameter_reading read_parameter(int32_t index) const override {
        return index == 0 ? parameter_reading::of(volume_.get_db(), 1, "dB") : dsp_fx_module::read_parameter(index);
    }

    const values::volume<-12, 12, 10>& get_volume() const noexcept { return volume_; }
    const dsp::gain_smoother& get_gain() const noexcept { return gain_; }

private:
    values::volume<-12, 12, 10> volume_;
    dsp::gain_smoother gain_;
};

} // namespace dsp::sampler
