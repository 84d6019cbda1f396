#pragma once
// Copying and adding audio between buffer sets of different channel layouts: a layer into its
// mixer channel, a channel into a bus or an output, a send into a bus. Stateless free functions.
//
// Mono and stereo pairs (layouts 0 and 1) mix with a gain and a balance; every other pair is
// routed by speaker position (audio_channel_info::routed_channel) with the plain gain: a
// destination channel whose speaker the source lacks is left alone by the add variants and
// cleared by the copy variants. A null destination buffer is skipped; a layout below 0 on either
// side does nothing.
//
// Ramps move linearly from their start (the first sample's value) by (end - start) / n per
// sample. The gain-and-balance variants and apply_gain_ramp work four samples at a time on
// 16-byte aligned buffers and so touch n rounded up to a multiple of 4 (memory::buffers leaves
// that room); the lr variants touch exactly n.
#include <cstdint>

#include "fx/core/audio_channel_info.h"
#include "fx/core/value_ramp.h"

namespace dsp::sampler {

using ramp_pair = value_ramp::segment;

// Where a mix meters its source in the same pass: a constant-gain write that reads source
// channel j (below count) raises peaks[j] to that channel's largest magnitude over n frames and
// sets bit j of taken; channels read no such way are left for the caller to measure.
struct source_peaks {
    float* peaks = nullptr;
    uint32_t count = 0;
    uint32_t taken = 0;
};

void mix_add(float* const* destination, const audio_channel_info& destination_configuration,
             const float* const* source, const audio_channel_info& source_configuration, uint64_t n, float gain,
             float balance, source_peaks* peaks = nullptr) noexcept;
void mix_copy(float* const* destination, const audio_channel_info& destination_configuration,
              const float* const* source, const audio_channel_info& source_configuration, uint64_t n, float gain,
              float balance, source_peaks* peaks = nullptr) noexcept;

void mix_add_ramp(float* const* destination, const audio_channel_info& destination_configuration,
                  const float* const* source, const audio_channel_info& source_configuration, uint64_t n,
                  ramp_pair gains, ramp_pair balances) noexcept;
void mix_copy_ramp(float* const* destination, const audio_channel_info& destination_configuration,
                   const float* const* source, const audio_channel_info& source_configuration, uint64_t n,
                   ramp_pair gains, ramp_pair balances) noexcept;

// A gain and a balance over a block: ramps, or one value for each of its frames (gain_at,
// balance_at) where they move within it.
struct mix_level {
    ramp_pair gains{1.0f, 1.0f};
    ramp_pair balances{0.0f, 0.0f};
    const float* gain_at = nullptr;
    const float* balance_at = nullptr;
    bool per_frame() const noexcept { return gain_at != nullptr || balance_at != nullptr; }
};
// As the ramp variants, frame by frame where the level has values per frame (exactly n frames).
void mix_add_level(float* const* destination, const audio_channel_info& destination_configuration,
                   const float* const* source, const audio_channel_info& source_configuration, uint64_t n,
                   const mix_level& level) noexcept;
void mix_copy_level(float* const* destination, const audio_channel_info& destination_configuration,
                    const float* const* source, const audio_channel_info& source_configuration, uint64_t n,
                    const mix_level& level) noexcept;

// Left and right gains ramped apart; layouts beyond stereo take the left ramp.
void mix_add_lr_ramp(float* const* destination, const audio_channel_info& destination_configuration,
                     const float* const* source, const audio_channel_info& source_configuration, uint64_t n,
                     float left_start, float left_end, float right_start, float right_end) noexcept;
void mix_copy_lr_ramp(float* const* destination, const audio_channel_info& destination_configuration,
                      const float* const* source, const audio_channel_info& source_configuration, uint64_t n,
                      float left_start, float left_end, float right_start, float right_end) noexcept;

// Scales a buffer set in place; a channel whose ramp stands at 1 throughout is not touched.
void apply_gain_ramp(float* const* buffers, const audio_channel_info& configuration, uint64_t n, ramp_pair gains,
                     ramp_pair balances) noexcept;
// The same with a gain and a balance for each of exactly n frames (a mono layout takes the
// gains only).
void apply_gain_curve(float* const* buffers, const audio_channel_info& configuration, uint64_t n, const float* gains,
                      const float* balances) noexcept;

} // namespace dsp::sampler
