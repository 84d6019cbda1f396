#pragma once
// The phase record that every low-frequency oscillator advances per frame (effects, LFO
// modulators, the table builder), and the wrap step that ends a cycle. Each record draws its
// random levels from a generator of its own: renderers run on several threads at once, so a
// shared generator would need a lock (or race), and a record is only ever used by one thread.
#include <cmath>
#include <cstdint>

namespace dsp {

// A small generator owned by one phase record: 31-bit draws (0 .. 2^31 - 1) from a 64-bit
// state, lock-free. Each new generator starts from its own seed, taken from a process-wide
// atomic counter, so records built at the same moment still draw apart.
class lfo_random {
public:
    lfo_random() noexcept;
    explicit lfo_random(uint64_t seed) noexcept : state_(seed) {}

    void seed(uint64_t value) noexcept { state_ = value; }
    // The next draw, 0 .. 2^31 - 1.
    uint32_t next() noexcept;
    // The next draw as a level r 2^-30 - 1 in [-1, 1).
    double level() noexcept { return double(next()) * (1.0 / 1073741824.0) - 1.0; }

private:
    uint64_t state_;
};

struct lfo_phase {
    double frequency = 0.0;   // Hz
    double sample_rate = 0.0;
    double increment = 0.0;   // cycles per frame: frequency / sample rate
    double phase = 0.0;       // 0 <= phase < 1 after each wrap (while the increment is not negative)
    double wrap_marker = -1.0; // the pulse level: -1 from each wrap until the pulse width is reached
    double random_value = 0.0; // the random level, drawn at init and at every wrap
    double smoothing = 0.0;
    double smoothing_step = 0.0; // 200 / sample rate
    double smoothing_2 = 0.0;
    lfo_random random;
    // The interpolated sine's chunk of 32 frames (lfo_waveforms.h): the phase at its start, the
    // sine at its start and end, and how many of its frames have been rendered; while one is
    // open, phase is chunk_start plus those frames' increments. sine_carried: the next chunk
    // starts with the last one's end.
    double chunk_start = 0.0;
    double chunk_sine[2] = {};
    uint32_t chunk_done = 0;
    bool sine_carried = false;

    // All fields as above, a random level drawn, then one wrap step (a start phase of 1 or
    // more wraps at once).
    void init(double frequency_hz, double rate, double start_phase) noexcept;
};

// Ends a cycle: when the phase has reached 1, the pulse level becomes -1, a new random level
// is drawn and the phase keeps its fractional part; otherwise nothing changes.
inline void lfo_random_step(lfo_phase& p) noexcept {
    if (p.phase < 1.0) return;
    p.wrap_marker = -1.0;
    p.random_value = p.random.level();
    p.phase -= std::floor(p.phase);
}

} // namespace dsp
