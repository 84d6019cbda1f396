#include "base/sync/thread.h"

#include <cerrno>

#include "base/err/assert.h"
#include "base/err/exception.h"
#include "base/sync/errors.h"
#include "sys/scheduling.h"

namespace synchronization {

namespace {
// The thread object whose body runs on this thread, if any.
thread_local const thread* t_current_thread = nullptr;
// Set when the body destroyed its own object: the end of the thread must not touch it.
thread_local bool t_object_destroyed = false;

constexpr int body_error_level = err::log_level_error;
constexpr int priority_refused_level = err::log_level_warning;
using err::log_file_and_console;
} // namespace

thread::~thread() { finish_before_destruction(); }

void thread::run() {
    const int32_t task_executed = started_.fetch_add(1, std::memory_order_acq_rel);
    CORVATH_ASSERT(task_executed == 0);
    // Counted up before the body can end and count down.
    running_.store(1, std::memory_order_release);
    pthread_t handle{};
    const int rc = pthread_create(&handle, nullptr, &thread::start_routine, this);
    if (rc != 0) {
        running_.store(0, std::memory_order_release);
        started_.store(0, std::memory_order_release);
        throw error::task_runtime_error("task::run() pthread_create failed!", rc);
    }
    handle_ = handle;
    has_handle_.store(true, std::memory_order_release);
    // The last touch of the object here: a body may destroy its own object, so it starts
    // only once this is stored.
    published_.store(true, std::memory_order_release);
}

void thread::stop() {}

void* thread::start_routine(void* self_pointer) {
    auto* self = static_cast<thread*>(self_pointer);
    while (!self->published_.load(std::memory_order_acquire)) platform::yield_thread();
    t_current_thread = self;
    void* result = nullptr;
    try {
        result = self->execute();
    } catch (const err::exception& e) {
        err::log(e.what(), body_error_level, log_file_and_console);
    } catch (...) {
        err::log("unknown error in thread!", body_error_level, log_file_and_console);
    }
    if (t_object_destroyed) {
        // The body let go of the last reference to its own object: nothing of it is left.
        t_object_destroyed = false;
        t_current_thread = nullptr;
        return result;
    }
    self->result_.store(result, std::memory_order_release);
    self->running_.fetch_sub(1, std::memory_order_acq_rel);
    // The last touch of the object: whoever waits joins this thread before destroying it.
    self->finished_.signal();
    t_current_thread = nullptr;
    return result;
}

bool thread::is_current_thread() const noexcept { return t_current_thread == this; }

bool thread::wait_until_thread_is_finished(uint32_t timeout_ms) {
    if (is_current_thread())
        throw error::task_runtime_error("thread::wait_until_thread_is_finished() pthread_join failed!", EDEADLK);
    if (!has_handle_.load(std::memory_order_acquire)) return true;
    // Wait for the end outside the join lock, so several waiters never spin on it.
    if (finished_.status() == 0 && !finished_.wait_until_set(timeout_ms)) return false;
    if (!claim_handle()) return true;
    const int rc = pthread_join(handle_, nullptr);
    if (rc != 0) throw error::task_runtime_error("thread::wait_until_thread_is_finished() pthread_join failed!", rc);
    return true;
}

bool thread::claim_handle() noexcept {
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(join_lock_);
        if (joined_) return false;
        joined_ = true;
    }
    // A priority request that began before the claim still uses the handle.
    while (handle_users_.load(std::memory_order_acquire) != 0) platform::yield_thread();
    return true;
}

void thread::stop_and_wait() {
    stop();
    if (!is_current_thread()) wait_until_thread_is_finished(wait_forever);
}

void thread::finish_before_destruction() noexcept {
    if (is_current_thread()) {
        // Destroyed from its own body: nobody can join it, so let it clean up after itself,
        // and tell the end of the thread that the object is gone.
        t_object_destroyed = true;
        if (claim_handle()) pthread_detach(pthread_self());
        return;
    }
    if (!has_handle_.load(std::memory_order_acquire)) return;
    try {
        wait_until_thread_is_finished(wait_forever);
    } catch (const err::exception&) {
        // Already logged when it was built; a destructor cannot pass it on.
    }
}

int thread::try_set_priority(int policy, int level) noexcept {
    {
        // Only the check is locked: the system call runs outside, and a join waits for it.
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(join_lock_);
        if (!has_handle_.load(std::memory_order_acquire) || joined_) return ESRCH;
        handle_users_.fetch_add(1, std::memory_order_acq_rel);
    }
    const int rc = platform::sys::set_thread_priority(handle_, policy, level);
    handle_users_.fetch_sub(1, std::memory_order_acq_rel);
    return rc;
}

int thread::posix_set_priority(int policy, int level) {
    const int rc = try_set_priority(policy, level);
    if (rc != 0)
        err::log(err::with_error_id("thread::posix_set_priority() pthread_setschedparam failed! priority left unchanged",
                                    rc),
                 priority_refused_level, log_file_and_console);
    return rc;
}

} // namespace synchronization
