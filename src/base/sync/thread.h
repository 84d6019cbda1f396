#pragma once
// The thin wrapper over POSIX threads that all background work runs on. A thread object is
// counted, runs one body, logs whatever error escapes it and is joined before it goes away.
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "base/memory/intrusive_ptr.h"
#include "base/memory/reference_counter.h"
#include "sys/event.h"
#include "sys/spin_lock.h"

namespace synchronization {

class thread : public memory::reference_counter_ex {
public:
    static constexpr uint32_t wait_forever = platform::sys::event::wait_forever;

    thread() = default;
    thread(const thread&) = delete;
    thread& operator=(const thread&) = delete;
    // Joins a thread that is still running: no body may outlive its object.
    virtual ~thread();

    // Starts the body on a new thread; a thread object starts at most once.
    void run();

    // Asks the body to end; the base has nothing to ask.
    virtual void stop();

    // Waits up to timeout_ms for the body to end, then joins the thread. False when the
    // time ran out first (the thread is left running and can be waited for again). True at
    // once for a thread that was never started or is already joined.
    bool wait_until_thread_is_finished(uint32_t timeout_ms);

    // stop(), then wait without a time limit. From the thread's own body it only stops.
    void stop_and_wait();

    // Sets the scheduling policy and the priority for a level from 1 to 99. A refusal (a
    // real-time policy without privileges) is logged and returned, never raised.
    int posix_set_priority(int policy, int level);
    // The same request without the log line, for callers that report a refusal themselves.
    int try_set_priority(int policy, int level) noexcept;

    bool is_running() const noexcept { return running_.load(std::memory_order_acquire) != 0; }
    // What the body returned; null while it runs and after an error.
    void* get_result() const noexcept { return result_.load(std::memory_order_acquire); }

protected:
    virtual void* execute() = 0;

    // For destructors of derived classes whose body uses their members: waits for the body
    // to end while those members still exist.
    void finish_before_destruction() noexcept;
    bool is_current_thread() const noexcept;

private:
    static void* start_routine(void* self);
    // Marks the handle joined or detached; false when someone did so before. Waits for
    // priority requests that still use the handle.
    bool claim_handle() noexcept;

    std::atomic<int32_t> running_{0};
    std::atomic<int32_t> started_{0};
    pthread_t handle_{};
    std::atomic<bool> has_handle_{false};
    std::atomic<bool> published_{false}; // run() has stored the handle and lets go
    std::atomic<void*> result_{nullptr};
    platform::sys::event finished_;
    platform::sys::spin_lock join_lock_;
    bool joined_ = false; // under join_lock_
    // Priority requests between their check and the end of their system call.
    std::atomic<int32_t> handle_users_{0};
};

// A thread whose body calls one member function of an object it does not own.
template <class T>
class object_task : public thread {
public:
    using method = void* (T::*)();

    static memory::intrusive_ptr<object_task> create(T* object, method body) {
        return memory::intrusive_ptr<object_task>(new object_task(object, body));
    }
    ~object_task() override { finish_before_destruction(); }

protected:
    void* execute() override { return (object_->*method_)(); }

private:
    object_task(T* object, method body) noexcept : object_(object), method_(body) {}

    T* object_;
    method method_;
};

} // namespace synchronization
