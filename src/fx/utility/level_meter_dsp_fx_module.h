#pragma once
// The level meter (type 32): per-channel sample-peak meters for the editor, one for each of
// up to nine channels. The audio passes untouched; while bypassed the meters only fall.
//
// Threads: the audio thread measures; the editor reads the meters, clears their updated flags
// and resets the maxima without a lock (the meters' fields are relaxed atomics).
//
// Chunk: 'dfxm' with a 128-byte record holding nothing of its own; then the preset URL.
#include <array>
#include <memory>

#include "audio/tools/level_meter.h"
#include "fx/core/dsp_fx_module.h"

namespace dsp::sampler {

// Meters of up to nine channels, each falling over 800 ms from full scale.
class channel_meters {
public:
    static constexpr uint32_t count = 9;
    static constexpr float fall_rate = 800.0f;

    channel_meters() noexcept;

    audio::level_meter& operator[](uint32_t i) noexcept { return meters_[i]; }
    const audio::level_meter& operator[](uint32_t i) const noexcept { return meters_[i]; }

    // Milliseconds a block of n frames lasts at a sample rate.
    static float elapsed_ms(uint32_t frames, float sample_rate) noexcept;
    // The largest magnitude of a block, 0 for an empty one.
    static float block_peak(const float* x, uint32_t frames) noexcept;
    // How many meters a channel count feeds: at most nine.
    static uint32_t metered(uint32_t channels) noexcept { return channels < count ? channels : count; }

    // Each of the first `channels` meters falls by the time elapsed and takes its channel's peak.
    void measure(const float* const* x, uint32_t frames, uint32_t channels, float elapsed) noexcept;
    void decay(uint32_t channels, float elapsed) noexcept;
    // The largest maximum level of the meters a channel count feeds; meter 0 always counts.
    float highest_maximum(uint32_t channels) const noexcept;
    void reset_extremes() noexcept;

private:
    std::array<audio::level_meter, count> meters_;
};

class level_meter_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 32;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 128;

    // The insert menu's: "level meter", flags 2.
    level_meter_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags);

    static std::unique_ptr<level_meter_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    // Only the preset URL; the meters keep measuring.
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "level meter"; }
    const char* get_short_name() const override { return "level meter"; }

    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void process_bypassed(uint32_t frames, render_buffers& ctx) override;
    void reset() override { reset_max_levels(); }

    float get_parameter(int32_t) const override { return -1.0f; }

    // Editor thread: maxima to 0 and minima to 1; display values and held peaks keep falling.
    void reset_max_levels() noexcept { meters_.reset_extremes(); }
    void reset_peaks() noexcept { reset_max_levels(); }
    // The largest maximum level over the metered channels.
    float get_max_level() const noexcept;
    float get_max_peak() const noexcept { return get_max_level(); }

    const audio::level_meter& get_meter(uint32_t i) const noexcept { return meters_[i]; }
    audio::level_meter& get_meter(uint32_t i) noexcept { return meters_[i]; }

private:
    channel_meters meters_;
};

} // namespace dsp::sampler
