#pragma once
// What the project and its layer sets need of the engine when replaced layers go: the
// retirement of the job that deletes them (an open editor's gate first, else the job task),
// and the audio pools the job tidies afterwards. The engine implements it; the sets only hold
// a pointer.
#include "base/memory/intrusive_ptr.h"

namespace quendel::filez {
class audio_pools;
}

namespace dsp::sampler {

class layer_destructor_job;

class layer_retirement {
public:
    virtual void retire_layers(const memory::intrusive_ptr<layer_destructor_job>& job) = 0;
    // Null: no pools to tidy.
    virtual quendel::filez::audio_pools* get_layer_pools() const noexcept = 0;

protected:
    ~layer_retirement() = default;
};

} // namespace dsp::sampler
