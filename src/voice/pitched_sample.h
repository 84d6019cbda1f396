#pragma once
// A reader that plays a sample source at a set step (source frames per output frame) and
// follows its loop: what an effect plays a sample file of its own with (the calibration's
// test signals). Reads never wait, throw or allocate: a page the source cannot give in time
// reads as silence.
#include <cstdint>

#include "voice/sample_iterator.h"

namespace dsp::Iterators {

class pitched_sample : public sample_iterator {
public:
    // From frame start on, forward; the loop as given (mode 1 loops for ever).
    pitched_sample(audio::audio_sample_source* source, int64_t start, float step, float pre_read_seconds,
                   const audio::loop_region& loop);

    // Not while a read runs: the owner's lock keeps them apart.
    void set_step(float step) noexcept;
    float get_step() const noexcept { return step_; }

    // n frames of one source channel in place of out; past the end of a sample without a
    // loop the frames are 0. Returns the frames read from the sample.
    int64_t read_mono(float* out, int64_t n, uint32_t channel) noexcept;
    // Adds n frames of the first two source channels, scaled by the gains.
    int64_t read_stereo(float* first, float* second, float gain_first, float gain_second, int64_t n) noexcept;

private:
    float step_;
};

} // namespace dsp::Iterators
