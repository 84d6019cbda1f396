#pragma once
// The operations of the pitch-synchronous kit that the pitch-and-time wrapper calls, as one
// abstract interface: our kit (platform/pitchtime) stands behind it in the product, a double
// with exact, predictable positions in tests. Pitch marks stay the kit's own container: they
// are plain data that every kit reads the same way.
#include <cstdint>
#include <memory>

#include "pitchtime/pitch_marks.h"

namespace elastique {

using pitch_mark = platform::pitchtime::mark;
using kit_pitch_marks = platform::pitchtime::pitch_marks;

// One analysis: takes a signal block by block and leaves its marks in the container it was
// made over. Results are the kit's status codes: 0, or negative for a failure.
class kit_analysis {
public:
    virtual ~kit_analysis() = default;
    virtual int process(const float* const* channels, int64_t frames) = 0;
    virtual int finish() = 0;
};

// One synthesis. One request, one process: process() produces exactly the frames named by the
// latest input_frames_needed(), from exactly the input frames that call answered. The marks
// are read, not copied: they must outlive their use and stay unchanged while used.
class kit_synthesis {
public:
    virtual ~kit_synthesis() = default;

    // Other marks (null for none); also resets.
    virtual void set_marks(const kit_pitch_marks* marks) noexcept = 0;
    // Pitch and time factors back to 1, the option off, no input or output yet.
    virtual void reset() noexcept = 0;
    // Fresh: where playing starts. Later: the next input frame is this source frame (a loop).
    virtual void set_input_position(int64_t frame) noexcept = 0;
    // Input frames the next process() takes for that much output; negative once finished.
    virtual int64_t input_frames_needed(int64_t output_frames) noexcept = 0;
    virtual int process(const float* const* input, int64_t input_frames, float* const* output) noexcept = 0;
    // Output fundamental / input fundamental.
    virtual void set_pitch_factor(float factor) noexcept = 0;
    // Output length / input length.
    virtual void set_time_factor(float factor) noexcept = 0;
    // The one boolean synthesis option the callers hand on.
    virtual void set_option(bool on) noexcept = 0;
    virtual bool has_finished() const noexcept = 0;
};

class kit {
public:
    virtual ~kit() = default;

    // Both throw err::runtime_error when the kit cannot make the object (bad channel count,
    // sample rate or block size, or no memory).
    virtual std::unique_ptr<kit_analysis> create_analysis(kit_pitch_marks& target, int channels,
                                                          float sample_rate) const = 0;
    virtual std::unique_ptr<kit_synthesis> create_synthesis(const kit_pitch_marks* marks, int block_frames,
                                                            int channels) const = 0;

    // Our pitch-synchronous overlap-add kit.
    static const kit& ours();
};

} // namespace elastique
