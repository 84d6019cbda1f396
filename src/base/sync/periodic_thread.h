#pragma once
// A thread that runs one round of work at a fixed interval until it is stopped, for workers
// that poll because the threads that feed them (the audio thread) cannot wake them. A round
// that throws ends only that round; the next one tries again.
#include <atomic>
#include <cstdint>
#include <functional>

#include "base/sync/event.h"
#include "base/sync/thread.h"

namespace synchronization {

class periodic_thread : public thread {
public:
    periodic_thread(uint32_t interval_ms, std::function<void()> round);
    // Stops and joins it while the round's objects still exist.
    ~periodic_thread() override;

    void stop() override;

protected:
    void* execute() override;

private:
    const uint32_t interval_ms_;
    const std::function<void()> round_;
    event wake_;
    std::atomic<bool> running_{true};
};

} // namespace synchronization
