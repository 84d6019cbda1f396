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
// state calls it at load so no audio thread pays for it, nor waits while another builds them.
void build_wave_tables();
// The tables, built if they were not yet.
const wave_tables& get_wave_tables();
// Whether they are built, without building them.
bool wave_tables_built() noexcept;

// A table of length + 1 entries read at a 32-bit phase (a whole cycle is 2^32): the top 11
// bits pick the entry, the low 21 bits interpolate linearly towards the next one. The oscillators
// of the modulation effects keep such a phase so it wraps by itself.
inline float read_wave_table(const float* table, uint32_t phase) noexcept {
    const uint32_t k = phase >> 21;
    const float frac = float(phase & 0x1FFFFFu) * (1.0f / 2097152.0f);
    return table[k] + (table[k + 1] - table[k]) * frac;
}

} // namespace dsp
