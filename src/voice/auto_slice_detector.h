#pragma once
// Automatic slicing: an onset detector that walks a sample's first channel and places a slice
// marker at the zero crossing before every strong transient. A level envelope (a running RMS
// of rectified samples, rises weighted up) chases a threshold that climbs while the envelope
// is above it; how far it climbed when the envelope falls back tells a strong transient from a
// weak one. Higher sensitivity starts the threshold lower and lowers the margin of a strong
// transient, so more onsets count.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/tools/marker.h"

namespace audio {
class audio_sample_source;
}

namespace dsp::sampler {

// The running RMS over a window of N values, as the onset detector reads it.
class rms_accumulator {
public:
    explicit rms_accumulator(std::size_t n);
    void reset() noexcept;
    void add(float v) noexcept;
    float rms() const noexcept;

private:
    std::vector<float> window_;
    std::size_t write_ = 0;
    float sum_ = 0.0f;
};

} // namespace dsp::sampler

namespace VST::quendel {

class auto_slice_detector {
public:
    static constexpr std::size_t default_window = 128;

    // Fills the list it is given; made by its caller for one run.
    explicit auto_slice_detector(tools::marker_list& list, std::size_t rms_window = default_window);

    // Replaces the list's markers that are not kept by a marker at frame 0 and one per strong
    // onset of the source's first channel; sensitivity 0..100 (the callers clamp it). Without a
    // source only the kept markers stay (and the one at 0). The list ends sorted with its ends
    // recomputed.
    void detect(audio::audio_sample_source* source, float sensitivity);
    // Replaces the list's markers that are not kept by count markers evenly over length frames
    // (at i * length / count); a count of 0 or less leaves only the kept ones, one above the
    // length counts as the length. The list ends sorted with its ends recomputed.
    void fix_grid(int64_t length, int64_t count);
    // One block of first-channel samples of the detection.
    void process(const float* samples, std::size_t count);

private:
    tools::marker_list& list_;
    dsp::sampler::rms_accumulator window_;
    audio::audio_sample_source* source_ = nullptr;
    float previous_ = 0.0f;
    float envelope_ = 0.0f;
    bool falling_ = false;
    float threshold_ = 1.0f;
    float sensitivity_ = 0.0f;
    float rate_ = 44100.0f;
    bool triggered_ = true;
    float threshold_at_trigger_ = 0.0f;
    int64_t trigger_frame_ = 0;
    bool armed_ = true;
    float last_accepted_ = 0.0f;
    int64_t frame_ = 0;
};

} // namespace VST::quendel
