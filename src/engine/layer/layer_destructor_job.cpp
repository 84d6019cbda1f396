#include "engine/layer/layer_destructor_job.h"

#include "audio/pools/audio_pools.h"

namespace dsp::sampler {

layer_destructor_job::~layer_destructor_job() = default;

void layer_destructor_job::execute() {
    layers_.clear();
    if (engine_ == nullptr) return;
    quendel::filez::audio_pools* pools = engine_->get_layer_pools();
    if (pools == nullptr) return;
    // Reads still queued may hold sources of the layers just deleted.
    pools->wait_for_pending_jobs();
    pools->purge_unused();
    pools->prefill();
}

} // namespace dsp::sampler
