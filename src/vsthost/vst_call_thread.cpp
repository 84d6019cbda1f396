#include "vsthost/vst_call_thread.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <system_error>

namespace vst {

struct vst_call_thread::shared_state {
    std::mutex lock;
    std::condition_variable changed;
    std::function<void()> call; // waiting to run
    bool running = false;
    bool held = false; // the running call outran its bound
    bool stopping = false;
    uint64_t finished = 0; // calls run to their end
};

namespace {

void serve(const std::shared_ptr<vst_call_thread::shared_state>& s) {
    std::unique_lock<std::mutex> hold(s->lock);
    for (;;) {
        s->changed.wait(hold, [&] { return s->stopping || s->call; });
        if (!s->call) return;
        std::function<void()> call = std::move(s->call);
        s->call = nullptr;
        s->running = true;
        hold.unlock();
        try {
            call();
        } catch (...) {
            // A plug-in that throws has still returned.
        }
        call = nullptr;
        hold.lock();
        s->running = false;
        s->held = false;
        ++s->finished;
        s->changed.notify_all();
        if (s->stopping) return;
    }
}

} // namespace

vst_call_thread::vst_call_thread() : shared_(std::make_shared<shared_state>()) {}

vst_call_thread::~vst_call_thread() {
    if (!thread_.joinable()) return;
    bool held;
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->stopping = true;
        held = shared_->held;
    }
    shared_->changed.notify_all();
    // The thread holds the shared state itself; it ends when (if ever) the plug-in returns.
    if (held) thread_.detach();
    else thread_.join();
}

bool vst_call_thread::run(std::function<void()> call, std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> hold(shared_->lock);
    if (!thread_.joinable()) {
        // Started under the lock, so that callers racing for the first call start one thread.
        try {
            std::shared_ptr<shared_state> s = shared_;
            thread_ = std::thread([s] {
                // Named, so that a look at the process tells the slots' threads apart.
                pthread_setname_np(pthread_self(), "vst call");
                serve(s);
            });
        } catch (const std::system_error&) {
            return false;
        }
    }
    if (shared_->held || shared_->running || shared_->call) return false;
    const uint64_t ticket = shared_->finished + 1;
    shared_->call = std::move(call);
    shared_->changed.notify_all();
    if (shared_->changed.wait_for(hold, bound, [&] { return shared_->finished >= ticket; })) return true;
    shared_->held = true;
    return false;
}

bool vst_call_thread::is_held() const noexcept {
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->held;
}

} // namespace vst
