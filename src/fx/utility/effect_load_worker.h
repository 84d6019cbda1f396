#pragma once
// The worker thread that loads effect sample data asked for where no file may be read (a
// parameter set on the audio thread). The audio thread only raises a request's flag, which
// neither allocates nor wakes anyone; the worker looks at every registered request every few
// milliseconds and serves the raised ones. One for the process while any module holds it: made
// by the first holder, stopped and joined when the last lets go. Holders, registration and
// removal stay off the audio thread.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dsp::sampler {

class effect_load_request {
public:
    virtual ~effect_load_request() = default;

    // Any thread, the audio thread included: lock-free, allocates nothing, makes no call.
    void raise() noexcept { raised_.store(true); }
    // Raised and not yet served, or being served now.
    bool is_pending() const noexcept { return raised_.load() || serving_.load(); }

protected:
    // On the worker, once for one or more raises.
    virtual void serve() = 0;

private:
    friend class effect_load_worker;
    std::atomic<bool> raised_{false};
    std::atomic<bool> serving_{false};
};

class effect_load_worker {
public:
    static constexpr int poll_milliseconds = 5;

    effect_load_worker();
    ~effect_load_worker();
    effect_load_worker(const effect_load_worker&) = delete;
    effect_load_worker& operator=(const effect_load_worker&) = delete;

    void add(std::shared_ptr<effect_load_request> request);
    // A request being served is served to its end first.
    void remove(const effect_load_request* request);

private:
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<std::shared_ptr<effect_load_request>> requests_;
    bool stopping_ = false;
    std::mutex serving_; // held while requests are served
    std::thread thread_;
};

std::shared_ptr<effect_load_worker> acquire_effect_load_worker();

} // namespace dsp::sampler
