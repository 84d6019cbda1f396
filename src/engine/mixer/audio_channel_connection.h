#pragma once
// Where a mixer channel sends its audio, as the routing menus pass it: the channel's route kind
// and the id of the channel it feeds.
#include <cstdint>

namespace dsp::sampler {

struct audio_channel_connection {
    // Into the mixer channel of that id; (0, 0) is not routed.
    static constexpr int32_t to_channel = 3;

    int32_t type = 0;
    int32_t channel_id = 0;

    friend bool operator==(const audio_channel_connection&, const audio_channel_connection&) = default;
};

} // namespace dsp::sampler
