#include "fx/convolution/pleatra_request_service.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "base/memory/never_destroyed.h"
#include "fx/convolution/pleatra_prepare_state.h"

namespace dsp::sampler {

pleatra_request_service& pleatra_request_service::instance() {
    // Never destroyed: a module that goes after the exit handlers began (one a static holds,
    // one a host never closed) still leaves it. Its threads stop where its destructor would
    // have run, before anything made earlier goes.
    static memory::never_destroyed<pleatra_request_service> service;
    static const bool stops_at_exit = std::atexit([] { service.get().stop(); }) == 0;
    (void)stops_at_exit;
    return service.get();
}

pleatra_request_service::pleatra_request_service() : thread_([this] { run(); }) {}

pleatra_request_service::~pleatra_request_service() { stop(); }

void pleatra_request_service::stop() noexcept {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::unique_ptr<async_pleatra_task> shared;
    {
        std::lock_guard<std::mutex> hold(lock_);
        shared = std::move(shared_);
        // Nothing of the service's is left on the heap once its library is unloaded.
        if (clients_.empty()) std::vector<pleatra_request_client*>().swap(clients_);
    }
}

void pleatra_request_service::add(pleatra_request_client* client) {
    std::lock_guard<std::mutex> hold(lock_);
    clients_.push_back(client);
}

void pleatra_request_service::remove(pleatra_request_client* client) {
    std::lock_guard<std::mutex> hold(lock_);
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void pleatra_request_service::serve_now() {
    std::lock_guard<std::mutex> hold(lock_);
    serve_locked();
}

void pleatra_request_service::serve_locked() {
    // Stopped (the process exits): no worker is made again.
    if (stopping_) return;
    for (auto* client : clients_) {
        if (!client->take_request()) continue;
        try {
            if (!shared_) shared_ = std::make_unique<async_pleatra_task>();
        } catch (const std::exception&) {
            // No worker now: the request is raised again for the next round.
            client->raise_request();
            return;
        }
        client->serve_requests(*shared_);
    }
}

void pleatra_request_service::run() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!stopping_) {
        wake_.wait_for(hold, std::chrono::milliseconds(poll_milliseconds));
        if (stopping_) break;
        serve_locked();
    }
}

} // namespace dsp::sampler
