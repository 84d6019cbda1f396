#pragma once
// Deletes layers on the engine's job task, away from the audio and editor threads: a
// replaced layer may hold much sample data and many effects. Then the samples that only the
// audio pools still hold go, and the pools are topped up for the next load.
#include <cstddef>

#include "base/sync/async_job.h"
#include "engine/layer/layer_audio.h"
#include "engine/layer/layer_retirement.h"

namespace dsp::sampler {

class layer_destructor_job : public synchronization::async_job {
public:
    explicit layer_destructor_job(layer_retirement* engine) noexcept : engine_(engine) {}
    // A job dropped unexecuted still deletes its layers.
    ~layer_destructor_job() override;

    // Takes an unlinked layer node; the job now owns the layer.
    void take_layer(layer_node* node) noexcept { layers_.link_node(layers_.end(), node); }

    void execute() override;

    layer_retirement* get_engine() const noexcept { return engine_; }
    std::size_t size() const noexcept { return layers_.size(); }

private:
    layer_retirement* engine_;
    layer_list layers_;
};

} // namespace dsp::sampler
