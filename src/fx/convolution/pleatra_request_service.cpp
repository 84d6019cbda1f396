#include "fx/convolution/pleatra_request_service.h"

#include <algorithm>
#include <chrono>

#include "fx/convolution/pleatra_prepare_state.h"

namespace dsp::sampler {

pleatra_request_service& pleatra_request_service::instance() {
    static pleatra_request_service service;
    return service;
}

pleatra_request_service::pleatra_request_service() : thread_([this] { run(); }) {}

pleatra_request_service::~pleatra_request_service() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    shared_.reset();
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
