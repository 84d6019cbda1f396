#include "fx/utility/effect_load_worker.h"

#include <algorithm>
#include <chrono>

#include "base/err/exception.h"

namespace dsp::sampler {

effect_load_worker::effect_load_worker() : thread_([this] { run(); }) {}

effect_load_worker::~effect_load_worker() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void effect_load_worker::add(std::shared_ptr<effect_load_request> request) {
    std::lock_guard<std::mutex> hold(lock_);
    requests_.push_back(std::move(request));
}

void effect_load_worker::remove(const effect_load_request* request) {
    std::lock_guard<std::mutex> serving(serving_);
    std::lock_guard<std::mutex> hold(lock_);
    requests_.erase(std::remove_if(requests_.begin(), requests_.end(),
                                   [request](const auto& r) { return r.get() == request; }),
                    requests_.end());
}

void effect_load_worker::run() {
    std::vector<std::shared_ptr<effect_load_request>> raised;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait_for(hold, std::chrono::milliseconds(poll_milliseconds), [this] { return stopping_; });
            if (stopping_) return;
            raised.clear();
            for (const auto& r : requests_)
                if (r->raised_.load()) raised.push_back(r);
        }
        if (raised.empty()) continue;
        std::lock_guard<std::mutex> serving(serving_);
        for (const auto& r : raised) {
            // Marked as served before the flag drops, so that a waiter never sees neither.
            r->serving_.store(true);
            if (r->raised_.exchange(false)) {
                try {
                    r->serve();
                } catch (const std::exception& e) {
                    err::log(std::string("effect load worker: a load failed: ") + e.what(), err::log_level_error,
                             err::log_file_and_console);
                }
            }
            r->serving_.store(false);
        }
        raised.clear();
    }
}

std::shared_ptr<effect_load_worker> acquire_effect_load_worker() {
    static std::mutex guard;
    static std::weak_ptr<effect_load_worker> shared;
    std::lock_guard<std::mutex> hold(guard);
    std::shared_ptr<effect_load_worker> worker = shared.lock();
    if (!worker) {
        worker = std::make_shared<effect_load_worker>();
        shared = worker;
    }
    return worker;
}

} // namespace dsp::sampler
