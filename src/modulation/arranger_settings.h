#pragma once
// The play settings that a layer holds for its MIDI-file zones and each arranger module copies:
// humanising percentages, transpose and velocity handling, grid and speed. Tracks read it while
// the editor writes it; each field is a parameter value that reads whole.
#include <cstdint>

#include "fx/core/parameter_values.h"

namespace dsp::sampler {

struct arranger_settings {
    using percent = values::straight_float<0, 100, 10>;
    using offset = values::integer<-127, 127>;
    using velocity = values::integer<0, 127>;

    percent swing;
    percent jitter;
    percent velocity_randomisation;
    percent skipping;
    percent note_length;
    offset transpose;
    offset velocity_offset;
    velocity input_velocity_low;
    velocity input_velocity_high;
    velocity output_velocity_low;
    velocity output_velocity_high;
    int32_t grid = -1;  // note-length index, -1 none
    int32_t speed = 0;  // region speed 0..4

    arranger_settings(float swing_percent, float jitter_percent, float randomisation_percent, float skipping_percent,
                      float note_length_percent, int32_t transpose_, int32_t velocity_offset_, int32_t in_low,
                      int32_t in_high, int32_t out_low, int32_t out_high, int32_t grid_, int32_t speed_) noexcept
        : swing(swing_percent), jitter(jitter_percent), velocity_randomisation(randomisation_percent),
          skipping(skipping_percent), note_length(note_length_percent), transpose(transpose_),
          velocity_offset(velocity_offset_), input_velocity_low(in_low), input_velocity_high(in_high),
          output_velocity_low(out_low), output_velocity_high(out_high), grid(grid_), speed(speed_) {}

    // A layer's block: velocities pass unchanged, no grid, normal speed.
    static arranger_settings for_layer(float swing_percent, float jitter_percent, float randomisation_percent,
                                       float skipping_percent, float note_length_percent) noexcept {
        return arranger_settings(swing_percent, jitter_percent, randomisation_percent, skipping_percent,
                                 note_length_percent, 0, 0, 0, 127, 0, 127, -1, 0);
    }
};

} // namespace dsp::sampler
