#pragma once
// Oscillator shapes that modulation effects and the editor read instead of computing them per
// sample. Built once per process, before any instance processes audio, and read-only after:
// readers on any thread need no lock. Each table has one extra entry repeating the first, so
// a reader may interpolate between entries i and i + 1 for every i below the length.
#include <cstdint>

namespace dsp {

struct wave_tables {
    static constexpr uint32_t length = 2048;
    static constexpr uint32_t fine_length = 8192;

    float sine[length + 1];           // 0.999 sin(2 pi i / 2048)
    float saturated_sine[length + 1]; // 1 - e^(-14.985 s) above zero, e^(14.985 s) - 1 below
    float falling_ramp[length + 1];   // 32767/32768 down to -32735/32768 in integer steps
    float fine_sine[fine_length + 1]; // sin(2 pi i / 8192), walked with an LFO phase record
};

// Builds the tables on the first call (thread-safe); later calls do nothing. The process-wide
// state calls it at load so no audio thread pays for it.
void build_wave_tables();
// The tables, built if they were not yet.
const wave_tables& get_wave_tables();

} // namespace dsp
