#pragma once
// The resampling read kernels: one output sample per step, read from an iterator's pages with
// linear interpolation, following its segment (plain run, forward loop, forward/backward loop),
// fetching pages as the position leaves them and pre-reading ahead once per call.
//
// Every kernel returns the outputs written: n, or fewer when the range ended (the iterator's
// active flag is then cleared and the rest of the output is left untouched). None throws,
// waits or allocates: a page the source cannot give reads as silence.
//
// They are instances of one template (resample_kernels.cpp) over the source channels read, the
// output form (replace, add with a constant gain, add with a gain curve) and the step kind.
#include <cstdint>

#include "voice/sample_iterator.h"

namespace dsp::Iterators {

struct output_pair {
    float* first;
    float* second;
};
struct gain_pair {
    float first;
    float second;
};
struct gain_curve_pair {
    const float* first;
    const float* second;
};

// Asks for the cache lines the next read of n frames at about this step will take from the
// iterator's present page, so that they arrive while something else is rendered. A hint: it
// reads nothing and changes nothing.
void prefetch_reads(const sample_iterator& it, double step, int64_t n) noexcept;

int64_t resample_channel_replacing(sample_iterator& it, float* out, int64_t n, uint32_t channel, float step);
int64_t resample_channel_add(sample_iterator& it, float* out, int64_t n, uint32_t channel, float gain, float step);
int64_t resample_channel_add_gain_curve(sample_iterator& it, float* out, const float* gain, int64_t n,
                                        uint32_t channel, float step);
int64_t resample_channel_add_gain_curve_step_curve(sample_iterator& it, float* out, const float* gain, int64_t n,
                                                   const float* step, uint32_t channel);
int64_t resample_channel_add_step_curve(sample_iterator& it, float* out, int64_t n, const float* step,
                                        uint32_t channel, float gain);

int64_t resample_mono_to_stereo_add(sample_iterator& it, output_pair out, gain_pair gain, int64_t n, float step);
int64_t resample_mono_to_stereo_add_gain_curves(sample_iterator& it, output_pair out, gain_curve_pair gain, int64_t n,
                                                float step);
int64_t resample_mono_to_stereo_add_gain_curves_step_curve(sample_iterator& it, output_pair out,
                                                           gain_curve_pair gain, int64_t n, const float* step);
int64_t resample_mono_to_stereo_add_step_curve(sample_iterator& it, output_pair out, gain_pair gain, int64_t n,
                                               const float* step);

int64_t resample_stereo_add(sample_iterator& it, output_pair out, gain_pair gain, int64_t n, float step);
int64_t resample_stereo_add_gain_curves(sample_iterator& it, output_pair out, gain_curve_pair gain, int64_t n,
                                        float step);
int64_t resample_stereo_add_gain_curves_step_curve(sample_iterator& it, output_pair out, gain_curve_pair gain,
                                                   int64_t n, const float* step);
int64_t resample_stereo_add_step_curve(sample_iterator& it, output_pair out, gain_pair gain, int64_t n,
                                       const float* step);

// The step curve held in runs: a run holds the curve's step at its first frame for up to
// held_run_frames frames, and ends early at the first frame whose step strays more than
// held_step_tolerance from it (half a cent), so the held pitch never lies further from the
// curve's than that (a curve too steep for runs of eight frames is read as it stands for the
// next run's frames). Held, the runs read with the fast kernels of a constant step. A run goes
// on into the next call through the iterator's held_step and held_left, and where it ends
// depends only on the curve's frames: the same reading comes out at any block size.
constexpr int32_t held_run_frames = 64;
constexpr float held_step_tolerance = 2.8885e-4f; // 2^(0.5 / 1200) - 1

int64_t resample_channel_add_held_steps(sample_iterator& it, float* out, int64_t n, const float* step,
                                        uint32_t channel, float gain);
int64_t resample_channel_add_gain_curve_held_steps(sample_iterator& it, float* out, const float* gain, int64_t n,
                                                   const float* step, uint32_t channel);
int64_t resample_mono_to_stereo_add_held_steps(sample_iterator& it, output_pair out, gain_pair gain, int64_t n,
                                               const float* step);
int64_t resample_mono_to_stereo_add_gain_curves_held_steps(sample_iterator& it, output_pair out,
                                                           gain_curve_pair gain, int64_t n, const float* step);
int64_t resample_stereo_add_held_steps(sample_iterator& it, output_pair out, gain_pair gain, int64_t n,
                                       const float* step);
int64_t resample_stereo_add_gain_curves_held_steps(sample_iterator& it, output_pair out, gain_curve_pair gain,
                                                   int64_t n, const float* step);

} // namespace dsp::Iterators
