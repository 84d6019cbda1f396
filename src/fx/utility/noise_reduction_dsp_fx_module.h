#pragma once
// The noise reduction (type 59): one setting, a threshold of -120..0 dB in 0.1 dB steps with
// its linear factor, published as a parameter and stored. It renders nothing: the signal
// passes unchanged.
//
// Chunk: 'dfxm' with a 160-byte record: 96 the threshold in dB (float); then the preset URL.
#include <memory>

#include "fx/core/dsp_fx_module.h"

namespace dsp::sampler {

class noise_reduction_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 59;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;

    noise_reduction_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, float threshold_db);
    // The insert menu's: "noise reduction", flags 2, 0 dB.
    static std::unique_ptr<noise_reduction_dsp_fx_module> create_default();

    static std::unique_ptr<noise_reduction_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "noise reduction"; }
    const char* get_short_name() const override { return "noise red."; }

    void process_replacing(float* const*, uint32_t, render_buffers&) override {}
    void reset() override {}

    int32_t get_parameter_count() const override { return 1; }
    float get_parameter(int32_t index) const override { return index == 0 ? threshold_.get_normalized() : -1.0f; }
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override { return index == 0 ? "threshold" : ""; }
    const char* get_parameter_short_name(int32_t index) const override { return index == 0 ? "thresh." : ""; }
    parameter_reading read_parameter(int32_t index) const override {
        return index == 0 ? parameter_reading::of(threshold_.get_db(), 1, "dB") : dsp_fx_module::read_parameter(index);
    }

    // The view writes it directly, from the editor thread.
    values::volume<-120, 0, 10>& threshold() noexcept { return threshold_; }

private:
    values::volume<-120, 0, 10> threshold_;
};

} // namespace dsp::sampler
