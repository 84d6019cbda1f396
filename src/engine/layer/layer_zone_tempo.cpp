// The zone page's tempo analysis of the selected zones: measured on a worker, off every lock
// the render takes.
#include "engine/layer/layer_audio.h"
#include "voice/tempo_detection.h"

namespace dsp::sampler {

std::vector<tempo_detection_job_ptr> layer_audio::analyse_selected_zones_tempo(synchronization::async_task_ex& worker) const {
    // Counted references, so that a zone deleted meanwhile stays alive for its job.
    zone_vector measured;
    for (zone_ptr& z : get_selected_zone_list())
        if (!z->is_midi_file()) measured.push_back(std::move(z));
    return detect_tempo_of_selected_zones(measured, worker);
}

} // namespace dsp::sampler
