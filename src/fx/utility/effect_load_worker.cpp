#include "fx/utility/effect_load_worker.h"

#include <mutex>

namespace dsp::sampler {

namespace {
// Room for a pending load of this many modules at once; each module queues one job at most.
constexpr std::size_t k_queue_capacity = 256;
} // namespace

std::shared_ptr<synchronization::async_task> acquire_effect_load_worker() {
    static std::mutex guard;
    static std::weak_ptr<synchronization::async_task> shared;
    std::lock_guard<std::mutex> hold(guard);
    std::shared_ptr<synchronization::async_task> worker = shared.lock();
    if (!worker) {
        worker = std::make_shared<synchronization::async_task>(k_queue_capacity);
        worker->run();
        shared = worker;
    }
    return worker;
}

} // namespace dsp::sampler
