#pragma once
// Where a layer hands the sample of a voice it removes: the project's deferred release queue,
// which lives in the engine above the voices.
#include "audio/cache/audio_sample_source.h"

namespace dsp::sampler {

class sample_release_target {
public:
    // Queues one reference and one use of the sample; a full queue throws
    // Container::error::fifo_stack_overflow and takes nothing.
    virtual void push(audio::audio_sample_source* sample) = 0;

protected:
    sample_release_target() = default;
    ~sample_release_target() = default;
};

} // namespace dsp::sampler
