#pragma once
// The process-wide helper of the convolution reverbs for work the audio thread may only ask
// for: automation that changes the impulse, or a host tempo change under tempo sync, raises a
// flag on the audio thread; this service's thread sees it within a few milliseconds and starts
// the preparation, on the module's own preparation thread or, for a module without one (a
// layer's reverb), on the shared worker kept here. It also frees the states the audio thread
// let go of. Made on first use off the audio thread and never destroyed: at exit (or when the
// library is unloaded) its threads stop and its worker goes, and modules may still leave it
// after that. The shared worker (a thread and the FFT plans of every size) is made at the
// first request that may need it: every layer joins the service, and most never ask for
// anything.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dsp::sampler {

class async_pleatra_task;

// What the service calls on a registered module, from its own thread, with the module still
// registered (removal waits for a call in progress), and only after the module raised a
// request: a module under construction or being taken apart is never called.
class pleatra_request_client {
public:
    virtual void serve_requests(async_pleatra_task& shared) = 0;

    // Any thread, the audio thread included: lock-free, wakes no one.
    void raise_request() noexcept { requested_.store(true, std::memory_order_release); }
    bool take_request() noexcept { return requested_.exchange(false, std::memory_order_acq_rel); }

protected:
    ~pleatra_request_client() = default;

private:
    std::atomic<bool> requested_{false};
};

class pleatra_request_service {
public:
    static constexpr int poll_milliseconds = 10;

    static pleatra_request_service& instance();

    pleatra_request_service();
    ~pleatra_request_service();
    pleatra_request_service(const pleatra_request_service&) = delete;
    pleatra_request_service& operator=(const pleatra_request_service&) = delete;

    void add(pleatra_request_client* client);
    // Returns once no call into the client runs.
    void remove(pleatra_request_client* client);
    // Serves now on the calling thread (tests, and owners that want no delay); nothing once stopped.
    void serve_now();
    // Stops the thread and frees the shared worker; modules may still be added and removed.
    void stop() noexcept;

private:
    void run();
    // Called with the lock held: the clients with a request are served.
    void serve_locked();

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<pleatra_request_client*> clients_;
    std::unique_ptr<async_pleatra_task> shared_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace dsp::sampler
