#pragma once
// A MIDI input as the menus pass it: the layer's and the mixer's (port, channel) pair.
#include <cstdint>

namespace dsp::sampler {

struct midi_connect {
    static constexpr int32_t all_channels = -1;

    int32_t port = 0;    // 0..31
    int32_t channel = 0; // 0..15, or all_channels

    friend bool operator==(const midi_connect&, const midi_connect&) = default;
};

} // namespace dsp::sampler
