#pragma once
// The kit's analysis as a C++ object: feeds a signal block by block and leaves its pitch
// marks in a container.
#include <cstdint>
#include <new>

#include "pitchtime/pitch_marks.h"

namespace platform::pitchtime {

class analysis {
public:
    // Throws std::bad_alloc when the kit cannot create it (also for a channel count below 1
    // or a sample rate that is not positive).
    analysis(pitch_marks& target, int channels, float sample_rate)
        : handle_(pitchtime_analysis_create(target.handle(), channels, sample_rate)) {
        if (!handle_) throw std::bad_alloc();
    }
    ~analysis() { pitchtime_analysis_destroy(handle_); }
    analysis(const analysis&) = delete;
    analysis& operator=(const analysis&) = delete;

    // Status codes of pitchtime.h.
    int process(const float* const* channels, int64_t frames) noexcept {
        return pitchtime_analysis_process(handle_, channels, frames);
    }
    int finish() noexcept { return pitchtime_analysis_finish(handle_); }

private:
    pitchtime_analysis* handle_;
};

} // namespace platform::pitchtime
