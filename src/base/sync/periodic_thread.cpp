#include "base/sync/periodic_thread.h"

#include <utility>

namespace synchronization {

periodic_thread::periodic_thread(uint32_t interval_ms, std::function<void()> round)
    : interval_ms_(interval_ms), round_(std::move(round)) {}

periodic_thread::~periodic_thread() {
    stop();
    finish_before_destruction();
}

void periodic_thread::stop() {
    running_.store(false, std::memory_order_release);
    wake_.signal();
}

void* periodic_thread::execute() {
    while (running_.load(std::memory_order_acquire)) {
        wake_.wait(interval_ms_);
        if (!running_.load(std::memory_order_acquire)) break;
        try {
            round_();
        } catch (...) {
            // The round's own errors are its to report; the next round tries again.
        }
    }
    return nullptr;
}

} // namespace synchronization
