#pragma once
// The kit's synthesis as a C++ object: grains of the input, taken around its pitch marks, laid
// out again at a new spacing (pitch) and a new rate through the input (time).
#include <cstdint>
#include <new>

#include "pitchtime/pitch_marks.h"

namespace platform::pitchtime {

class synthesis {
public:
    // marks may be null. Throws std::bad_alloc when the kit cannot create it (also for a block
    // size or channel count below 1).
    synthesis(const pitch_marks* marks, int block_frames, int channels)
        : handle_(pitchtime_synthesis_create(marks ? marks->handle() : nullptr, block_frames, channels)) {
        if (!handle_) throw std::bad_alloc();
    }
    ~synthesis() { pitchtime_synthesis_destroy(handle_); }
    synthesis(const synthesis&) = delete;
    synthesis& operator=(const synthesis&) = delete;

    void set_marks(const pitch_marks* marks) noexcept {
        pitchtime_synthesis_set_marks(handle_, marks ? marks->handle() : nullptr);
    }
    void reset() noexcept { pitchtime_synthesis_reset(handle_); }
    void set_input_position(int64_t frame) noexcept { pitchtime_synthesis_set_input_position(handle_, frame); }
    // Input frames the next process() takes for that much output; negative once finished.
    int64_t input_frames_needed(int64_t output_frames) noexcept {
        return pitchtime_synthesis_input_frames_needed(handle_, output_frames);
    }
    // A status code of pitchtime.h.
    int process(const float* const* input, int64_t input_frames, float* const* output) noexcept {
        return pitchtime_synthesis_process(handle_, input, input_frames, output);
    }
    void set_pitch_factor(float factor) noexcept { pitchtime_synthesis_set_pitch_factor(handle_, factor); }
    void set_time_factor(float factor) noexcept { pitchtime_synthesis_set_time_factor(handle_, factor); }
    void set_noise_decorrelation(bool on) noexcept { pitchtime_synthesis_set_noise_decorrelation(handle_, on ? 1 : 0); }
    bool has_finished() const noexcept { return pitchtime_synthesis_has_finished(handle_) != 0; }

private:
    pitchtime_synthesis* handle_;
};

} // namespace platform::pitchtime
