#pragma once
// The level meter pro (type 56): for each of up to nine channels a peak meter and an RMS
// meter over the last 256 samples, and the highest peak and highest RMS since their resets.
// The audio passes untouched; while bypassed the meters only fall.
//
// Threads: the audio thread measures; the editor reads the meters and the highest RMS and
// resets the maxima without a lock (all relaxed atomics). A reset may be overtaken by a level
// measured in the same block.
//
// Chunk: 'dfxm' with a 128-byte record holding nothing of its own; then the preset URL.
#include <memory>

#include "fx/core/shared_field.h"
#include "fx/utility/level_meter_dsp_fx_module.h"

namespace dsp::sampler {

class level_meter_pro_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 56;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 128;
    static constexpr uint32_t window_length = 256;

    // The insert menu's: "level meter pro", flags 2.
    level_meter_pro_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags);

    static std::unique_ptr<level_meter_pro_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    // The preset URL; maxima and windows start afresh.
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "level meter pro"; }
    const char* get_short_name() const override { return "level meter pro"; }

    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void process_bypassed(uint32_t frames, render_buffers& ctx) override;
    // Maxima, windows and the highest RMS; displays and held peaks keep falling.
    void reset() override;

    float get_parameter(int32_t) const override { return -1.0f; }

    // Editor thread.
    float get_highest_peak() const noexcept;
    float get_highest_rms() const noexcept { return highest_rms_.load(); }
    void reset_peak_maxima() noexcept { peaks_.reset_extremes(); }
    void reset_highest_rms() noexcept { highest_rms_ = 0.0f; }

    const audio::level_meter& get_peak_meter(uint32_t i) const noexcept { return peaks_[i]; }
    const audio::level_meter& get_rms_meter(uint32_t i) const noexcept { return rms_[i]; }
    audio::level_meter& get_peak_meter(uint32_t i) noexcept { return peaks_[i]; }
    audio::level_meter& get_rms_meter(uint32_t i) noexcept { return rms_[i]; }

    // The sliding window of one channel: its last 256 samples and the sum of their squares,
    // kept by adding the newest square and taking the oldest away.
    struct rms_window {
        float ring[window_length] = {};
        double sum = 0.0;
        uint32_t position = 0;
        float mean_square = 0.0f;

        // Feeds a block; returns the largest mean square the window held after any of its
        // samples (0 for an empty block).
        float feed(const float* x, uint32_t frames) noexcept;
    };
    const rms_window& get_window(uint32_t i) const noexcept { return windows_[i]; }

private:
    channel_meters peaks_;
    channel_meters rms_;
    rms_window windows_[channel_meters::count];
    shared_field<float> highest_rms_{0.0f};
};

} // namespace dsp::sampler
