#pragma once
// Measuring a sample's tempo: the whole sample reduced to one amplitude envelope is compared
// with itself shifted by one 4/4 bar at candidate tempos from 220 down to 90 beats per
// minute, coarsely in steps of 0.1 and then frame by frame around the best; the shift that
// matches best gives the tempo. It reads the whole sample and sums about 1500 passes over it,
// so it runs as a job on a worker task, never on the thread that asks.
#include <cstdint>
#include <optional>

#include "audio/tools/tempo_estimate.h"
#include "base/memory/intrusive_ptr.h"
#include "base/sync/async_job.h"
#include "base/sync/event.h"
#include "voice/zone.h"

namespace synchronization {
class async_task_ex;
}

namespace dsp::sampler {

// Measures one zone on a worker: holds the zone while it runs, stores the tempo (held to
// 0..999) as the zone's sample tempo and then signals. A zone without sample, or whose
// sample is silent, keeps its tempo; an error of the sample is logged and changes nothing.
class tempo_detection_job : public synchronization::async_job {
public:
    explicit tempo_detection_job(zone_ptr target);
    ~tempo_detection_job() override;

    void execute() override;
    // True once the job ran; false when the time ran out first.
    bool wait(uint32_t timeout_ms) noexcept { return done_.wait(timeout_ms); }
    // The measured tempo, once the job ran; none when nothing was measured.
    std::optional<double> get_result() const noexcept { return result_; }

private:
    zone_ptr zone_;
    std::optional<double> result_;
    synchronization::event done_;
};

using tempo_detection_job_ptr = memory::intrusive_ptr<tempo_detection_job>;

// Queues a measurement of every selected zone, in vector order, on the worker; returns the
// jobs so that the caller can wait for them.
std::vector<tempo_detection_job_ptr> detect_tempo_of_selected_zones(const zone_vector& zones,
                                                                    synchronization::async_task_ex& worker);

} // namespace dsp::sampler
