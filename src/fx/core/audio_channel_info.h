#pragma once
// A channel configuration: a speaker layout id (0 mono, 1 stereo, 2..84 the surround and
// multi-channel layouts, -1 none) and its channel count.
#include <cstdint>

namespace dsp::sampler {

class audio_channel_info {
public:
    static constexpr int32_t layout_count = 85;

    // The channel count comes from the layout table; ids outside it have no channels.
    explicit audio_channel_info(int32_t layout_id = 1) noexcept;
    audio_channel_info(int32_t layout_id, int32_t channel_count) noexcept
        : layout_id_(layout_id), channel_count_(channel_count) {}

    // The layout of 1..9 channels; none (-1, 0 channels) for other counts.
    static audio_channel_info from_channel_count(int32_t channels) noexcept;
    static int32_t channels_of_layout(int32_t layout_id) noexcept;

    int32_t get_layout_id() const noexcept { return layout_id_; }
    int32_t get_channel_count() const noexcept { return channel_count_; }

    bool operator==(const audio_channel_info&) const noexcept = default;

private:
    int32_t layout_id_;
    int32_t channel_count_;
};

} // namespace dsp::sampler
