#pragma once
// The auto compressor (type 11): a dynamics shaper with no threshold. Four envelope followers
// of fixed times track each channel's rectified signal; the difference of a fast and a slow
// attack marks onsets, that of a long and a short release marks decays. Two settings weigh how
// much each difference raises or lowers the gain, then an output gain follows. No meters and
// no automatable parameters: the view writes the three values directly.
#include <array>
#include <memory>
#include <string>

#include "fx/core/dsp_fx_module.h"

namespace dsp::sampler {

class auto_compressor_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 11;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr std::size_t channel_slots = 10;

    auto_compressor_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                  float attack_ms = 10.0f, float output_gain_db = 0.0f, float release_ms = 100.0f);

    static std::unique_ptr<auto_compressor_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "auto compressor"; }
    const char* get_short_name() const override { return "auto comp."; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;

    int32_t get_parameter_count() const override { return 0; }
    float get_parameter(int32_t) const override { return -1.0f; }
    // No parameters: not even the changed flag moves.
    void set_parameter(int32_t, float) override {}

    // The view's values.
    values::time_frames<10>& attack() noexcept { return attack_; }
    values::volume<-24, 24, 10>& output_gain() noexcept { return output_gain_; }
    values::time_frames<10>& release() noexcept { return release_; }

    // How strongly onsets (attack) and decays (sustain) shape the gain, from the settings' positions.
    float attack_amount() const noexcept;
    float sustain_amount() const noexcept;
    // The followers of one channel slot: fast attack, slow attack, short release, long release.
    const std::array<float, 4>& get_envelopes(std::size_t channel) const noexcept { return envelopes_[channel]; }

private:
    values::time_frames<10> attack_;
    values::volume<-24, 24, 10> output_gain_;
    values::time_frames<10> release_;
    std::array<std::array<float, 4>, channel_slots> envelopes_{};
};

} // namespace dsp::sampler
