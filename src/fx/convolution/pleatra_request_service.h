#pragma once
// The process-wide helper of the convolution reverbs for work the audio thread may only ask
// for: a host tempo change under tempo sync raises a flag on the audio thread; this service's
// thread sees it within a few milliseconds and starts the preparation, on the module's own
// preparation thread or, for a module without one (a layer's reverb), on the shared worker
// kept here. Made on first use off the audio thread; lives for the process.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dsp::sampler {

class async_pleatra_task;

// What the service calls on a registered module, from its own thread, with the module still
// registered (removal waits for a call in progress).
class pleatra_request_client {
public:
    virtual void serve_requests(async_pleatra_task& shared) = 0;

protected:
    ~pleatra_request_client() = default;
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
    // Serves now on the calling thread (tests, and owners that want no delay).
    void serve_now();
    async_pleatra_task& shared_task();

private:
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<pleatra_request_client*> clients_;
    std::unique_ptr<async_pleatra_task> shared_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace dsp::sampler
