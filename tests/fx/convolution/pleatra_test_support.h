#pragma once
// Generated impulses for the convolution reverb tests: a sample source over buffers the test
// owns, so no file and no audio pool is involved.
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "base/sync/event.h"
#include "base/test_wait.h"
#include "fx/convolution/convolution_test_support.h"
#include "fx/convolution/pleatra_prepare_state.h"
#include "fx/core/render_buffers.h"

namespace pleatra_test {

struct generated_impulse {
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    std::unique_ptr<audio::static_buffer_sample_source> source;

    // value(frame, channel)
    generated_impulse(uint32_t channel_count, uint64_t frames, float rate,
                      const std::function<float(uint64_t, uint32_t)>& value)
        : channels(channel_count, std::vector<float>(frames)) {
        for (uint32_t c = 0; c < channel_count; ++c) {
            for (uint64_t f = 0; f < frames; ++f) channels[c][f] = value(f, c);
            pointers.push_back(channels[c].data());
        }
        source = std::make_unique<audio::static_buffer_sample_source>(pointers.data(), int64_t(frames), channel_count,
                                                                      0, rate);
    }
    dsp::sampler::pleatra_source hold() const { return dsp::sampler::pleatra_source(source.get()); }
};

// Decaying noise per channel (a different seed each), with a click at frame 0.
inline generated_impulse decaying(uint32_t channel_count, uint64_t frames, float rate) {
    std::vector<std::vector<float>> made;
    for (uint32_t c = 0; c < channel_count; ++c) made.push_back(convolution_test::decaying_impulse(frames, 11 + c));
    return generated_impulse(channel_count, frames, rate, [made](uint64_t f, uint32_t c) { return made[c][f]; });
}

// Channel buffers of a module's block.
struct block {
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
    block(uint32_t channels, uint32_t frames) : data(channels, std::vector<float>(frames, 0.0f)) {
        for (auto& d : data) pointers.push_back(d.data());
    }
    float* const* get() { return pointers.data(); }
};

// Runs a job that does nothing through the preparation task and waits for it: the task runs its
// jobs one after the other, so every preparation queued before it has delivered by then.
inline bool drain(dsp::sampler::async_pleatra_task& task) {
    class marker : public synchronization::async_job {
    public:
        void execute() override { ran.signal(); }
        synchronization::event ran;
    };
    memory::intrusive_ptr<marker> job(new marker);
    task.add_job(job);
    return job->ran.wait(uint32_t(std::chrono::milliseconds(testing_support::hang_limit).count()));
}

} // namespace pleatra_test
