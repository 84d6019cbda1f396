#pragma once
// The level meters of the dynamics modules: banks of nine meters per kind (input, output,
// gain reduction), one meter per channel, that the audio thread writes and the views read.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "audio/tools/level_meter.h"
#include "fx/core/dsp_fx_module.h"

namespace dsp::sampler {

inline constexpr std::size_t dynamics_channels = 9;
inline constexpr float dynamics_meter_fall_rate = 800.0f; // ms for the held value to fall the whole scale

template <std::size_t Banks>
class dynamics_meters {
public:
    static constexpr std::size_t count = Banks * dynamics_channels;

    dynamics_meters() noexcept : meters_(make(std::make_index_sequence<count>())) {}

    audio::level_meter& at(std::size_t bank, std::size_t channel) noexcept {
        return meters_[bank * dynamics_channels + channel];
    }
    const audio::level_meter& at(std::size_t bank, std::size_t channel) const noexcept {
        return meters_[bank * dynamics_channels + channel];
    }

    // Lets the held values of the banks before first_reduction fall, and those from it on
    // (gain reduction) rise back, by a block's duration in ms.
    void decay(float ms, std::size_t first_reduction = Banks) noexcept {
        for (std::size_t i = 0; i < count; ++i) {
            if (i / dynamics_channels < first_reduction)
                meters_[i].decay(ms);
            else
                meters_[i].release(ms);
        }
    }
    void set_range(float floor_db, float ceiling_db) noexcept {
        for (auto& m : meters_) m.set_range(floor_db, ceiling_db);
    }
    void reset_extremes() noexcept {
        for (auto& m : meters_) m.reset_extremes();
    }
    // The largest maximum level of one bank's meters over the first channels.
    float max_level(std::size_t bank, int32_t channels) const noexcept {
        const std::size_t n = std::min<std::size_t>(std::size_t(std::max(channels, 0)), dynamics_channels);
        float m = 0.0f;
        for (std::size_t c = 0; c < n; ++c) m = std::max(m, at(bank, c).get_maximum());
        return m;
    }

private:
    template <std::size_t... I>
    static std::array<audio::level_meter, count> make(std::index_sequence<I...>) noexcept {
        return {((void)I, audio::level_meter(dynamics_meter_fall_rate))...};
    }

    std::array<audio::level_meter, count> meters_;
};

// A block's duration in ms, by which the meters fall.
inline float block_ms(uint32_t frames, float sample_rate) noexcept {
    return sample_rate > 0.0f ? float(frames) / sample_rate * 1000.0f : 0.0f;
}

// A dynamics module with meter banks its view reads: input, output and, with a third bank,
// gain reduction. While bypassed only the meters move.
template <std::size_t Banks>
class metered_dsp_fx_module : public dsp_fx_module {
public:
    enum meter_bank : std::size_t { input_bank, output_bank, reduction_bank };

    void process_bypassed(uint32_t frames, render_buffers&) override { decay_meters(frames); }

    void set_channel_info(const audio_channel_info& info) override {
        dsp_fx_module::set_channel_info(info);
        channels_ = info.get_channel_count();
    }

    const audio::level_meter& get_meter(std::size_t bank, std::size_t channel) const noexcept {
        return meters_.at(bank, channel);
    }
    // The view takes the meters' changed marks; the audio thread sets them again.
    audio::level_meter& get_meter(std::size_t bank, std::size_t channel) noexcept { return meters_.at(bank, channel); }
    // The channel count as the views read it: the layout itself changes under the chain's
    // lock, which the views do not take, so they read this copy of its count.
    int32_t get_meter_channels() const noexcept { return channels_.load(); }

protected:
    using dsp_fx_module::dsp_fx_module;

    // The meters fall (a reduction meter rises back) by the block's duration; false, with
    // nothing done, when there are no channels.
    bool decay_meters(uint32_t frames) noexcept {
        if (get_channel_info().get_channel_count() <= 0) return false;
        meters_.decay(block_ms(frames, get_sample_rate()), reduction_bank);
        return true;
    }
    // The largest maximum level of the output meters of the channels in use.
    // The editor reads it: the channel count from the copy it may read.
    float output_max_level() const noexcept { return meters_.max_level(output_bank, channels_.load()); }

    dynamics_meters<Banks> meters_;

private:
    shared_field<int32_t> channels_{get_channel_info().get_channel_count()};
};

// exp(-1 / frames), and 0 for a time shorter than one frame.
float time_coefficient(uint64_t frames) noexcept;

// The whole samples in 1 ms at a rate, as a delay within a ring: at least 1 (below 1 kHz the
// product is 0), at most ring_size, and 1 for a rate that is not a number.
uint32_t millisecond_delay(float sample_rate, uint32_t ring_size) noexcept;

} // namespace dsp::sampler
