#include "fx/core/audio_channel_info.h"

namespace dsp::sampler {

namespace {

// Channels of each layout, by id: the speakers its name lists.
constexpr int8_t k_layout_channels[audio_channel_info::layout_count] = {
    1, 2, 1, 3, 3, 4, 3, 4, 3, 4,                     // 0..9: mono, stereo, centre, 2.1, 3.0/3.1 variants
    4, 5, 4, 5, 4, 5, 5, 6, 5, 6,                     // 10..19: 4.0/4.1, quad, 5.0/5.1 film and DTS
    5, 6, 6, 7, 7, 8, 7, 8, 9,                        // 20..28: 5.x music, 6.x EX, 7.x SDDS, 8.1 reserved
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, // 29..44: "1 channel" ..
    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, // 45..60: .. "32 channels"
    2, 2, 2, 2, 2,                                    // 61..65: the 2.0 pairs
    4, 5, 5, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 9,      // 66..80: alternative 3.1 .. 8.1 orders
    11,                                               // 81: 10.1
    6, 7, 7,                                          // 82..84: Audio Units ITU orders
};

constexpr int32_t k_layout_of_count[9] = {0, 1, 4, 14, 16, 22, 24, 25, 79};

} // namespace

int32_t audio_channel_info::channels_of_layout(int32_t layout_id) noexcept {
    return layout_id >= 0 && layout_id < layout_count ? k_layout_channels[layout_id] : 0;
}

audio_channel_info::audio_channel_info(int32_t layout_id) noexcept
    : layout_id_(layout_id), channel_count_(channels_of_layout(layout_id)) {}

audio_channel_info audio_channel_info::from_channel_count(int32_t channels) noexcept {
    if (channels < 1 || channels > 9) return audio_channel_info(-1, 0);
    return audio_channel_info(k_layout_of_count[channels - 1]);
}

} // namespace dsp::sampler
