#pragma once
// The early reflections of the reverb two: the mono input on a tap delay line read by eight
// taps per model (after the reflection pre-delay), each tap weighted and placed left or right
// by the spread law 0.7 sqrt(1 -+ s), then diffused by a figure-eight room. Model 0 ("none")
// has no taps. The taps and the room are ours; docs/formats.md lists them.
//
// set_sample_rate sizes the line for the longest pre-delay and tap and the room for its
// delays; the audio thread only moves taps within the line.
#include <array>
#include <cstdint>

#include "fx/amp/figure8_reverb.h"
#include "fx/amp/tap_delay_line.h"

namespace dsp::sampler {

class early_reflections {
public:
    static constexpr int32_t model_count = 5; // 0 none, 1 hall, 2 cathedral, 3 room, 4 plate
    // The model menu's items, and the same in the eight characters a host shows.
    static constexpr const char* model_labels[model_count] = {"none", "hall", "cathedral", "room", "plate"};
    static constexpr const char* model_host_texts[model_count] = {"none", "hall", "cathed.", "room", "plate"};
    static constexpr int32_t tap_count = 8;
    static constexpr float max_pre_delay_ms = 300.0f;

    struct tap {
        float ms;     // after the reflection pre-delay
        float weight; // 0..1
        float side;   // -1 left, +1 right
    };
    using tap_row = std::array<tap, tap_count>;

    // A stored model outside 0..4 is taken at the nearer end.
    static int32_t clamp_model(int32_t model) noexcept;
    // The taps of models 1..4; null for model 0.
    static const tap_row* taps_of(int32_t model) noexcept;
    // The longest tap of any model, in ms.
    static float longest_tap_ms() noexcept;
    // The room's delays, filters and output weights at a rate (allocates when its lines grow).
    static void configure_room(CDSPModule_Figure8reverb& room, float rate);
    // Delay in frames of a tap at a pre-delay: round((pre + tap) x rate / 1000), at least 1.
    static float tap_frames(float pre_delay_ms, float tap_ms, float rate) noexcept;

    early_reflections();
    early_reflections(const early_reflections&) = delete;
    early_reflections& operator=(const early_reflections&) = delete;

    // Sizes line and room for the rate (allocates) and clears them.
    void set_sample_rate(float rate);
    void clear() noexcept;
    // Audio thread: the taps of a model at a pre-delay, within the line.
    void set_taps(int32_t model, float pre_delay_ms) noexcept;

    // The mono sum of in0 and in1 through the taps (spread by spread_percent) and the room,
    // into left and right (which may not alias the inputs).
    void process(const float* in0, const float* in1, uint32_t n, float spread_percent, float* left,
                 float* right) noexcept;
    // After a block: small room states flushed; false (everything cleared) when the room or the
    // block's input was not finite.
    bool finish_block() noexcept;

    int32_t model() const noexcept { return model_; }
    const tap_delay_line& line() const noexcept { return line_; }
    const CDSPModule_Figure8reverb& room() const noexcept { return room_; }

private:
    float rate_ = 44100.0f;
    int32_t model_ = 0;
    float pre_delay_ms_ = 0.0f;
    tap_delay_line line_;
    CDSPModule_Figure8reverb room_;
    float input_sum_ = 0.0f;
};

} // namespace dsp::sampler
