#include "base/sync/async_task.h"

#include <utility>

#include "base/err/exception.h"

namespace synchronization {

namespace {
constexpr int job_error_level = err::log_level_critical;
using err::log_file_and_console;
} // namespace

async_job::~async_job() = default;
async_job_ex::~async_job_ex() = default;

basic_async_task::basic_async_task() = default;
basic_async_task::~basic_async_task() = default;

void basic_async_task::stop() {
    run_flag_.fetch_sub(1, std::memory_order_acq_rel);
    semaphore_.signal();
}

void* basic_async_task::execute() {
    // Above 0, not "not 0": a second stop must not set the worker going again.
    while (run_flag_.load(std::memory_order_acquire) > 0) {
        busy_.store(1, std::memory_order_release);
        execute_one_job();
        busy_.store(0, std::memory_order_release);
        passes_.fetch_add(1, std::memory_order_acq_rel);
        semaphore_.wait();
    }
    drop_queued_jobs();
    return nullptr;
}

void basic_async_task::shut_down() noexcept {
    if (is_running() && !is_current_thread()) {
        try {
            stop();
        } catch (const err::exception&) {
            // Logged when built; the join below still waits for the worker.
        }
    }
    finish_before_destruction();
}

// --- ring -----------------------------------------------------------------------------

async_task::async_task(std::size_t capacity) : jobs_(capacity) {}

async_task::~async_task() { shut_down(); }

void async_task::add_job(const memory::intrusive_ptr<async_job>& job) {
    {
        scoped_lock<spin_lock> hold(push_lock_);
        jobs_.push(job);
    }
    job_queued();
}

bool async_task::try_add_job(const memory::intrusive_ptr<async_job>& job) noexcept {
    {
        scoped_lock<spin_lock> hold(push_lock_);
        // Producers push under the lock, so the ring cannot fill between the test and the push.
        if (jobs_.full()) return false;
        jobs_.push(job);
    }
    try {
        job_queued();
    } catch (...) {
        // Queued all the same: the worker finds it with the next wake-up.
    }
    return true;
}

void async_task::execute_one_job() {
    try {
        if (jobs_.empty()) return;
        memory::intrusive_ptr<async_job> job = jobs_.pop();
        job->execute();
    } catch (const err::exception& e) {
        err::log(e.what(), job_error_level, log_file_and_console);
    } catch (...) {
    }
}

void async_task::drop_queued_jobs() noexcept {
    while (!jobs_.empty()) {
        jobs_.pop();
        // Each dropped job takes its own signal with it, if the signal is there yet.
        semaphore_.try_wait();
    }
}

// --- list -----------------------------------------------------------------------------

async_task_ex::~async_task_ex() { shut_down(); }

void async_task_ex::add_job(const memory::intrusive_ptr<async_job>& job) {
    {
        scoped_lock<spin_lock> hold(list_lock_);
        jobs_.push_back(job);
    }
    job_queued();
}

memory::intrusive_ptr<async_job> async_task_ex::take_first_job() noexcept {
    memory::intrusive_ptr<async_job> job;
    scoped_lock<spin_lock> hold(list_lock_);
    if (auto* node = jobs_.first_node()) {
        job = std::move(node->holder());
        jobs_.pop_front();
    }
    return job;
}

void async_task_ex::execute_one_job() {
    memory::intrusive_ptr<async_job> job = take_first_job();
    if (!job) return;
    try {
        job->execute();
    } catch (...) {
        // The list worker swallows its jobs' errors.
    }
}

void async_task_ex::clear() noexcept {
    std::size_t queued = 0;
    {
        scoped_lock<spin_lock> hold(list_lock_);
        queued = jobs_.size();
    }
    // The semaphore is left alone: a wake-up taken here could be that of a job added at this
    // moment, which would then wait for the next one. The worker passes over the wake-ups of
    // the jobs dropped here. Jobs are dropped outside the lock.
    for (; queued > 0; --queued) {
        memory::intrusive_ptr<async_job> job = take_first_job();
        if (!job) break;
        job.reset();
    }
}

void async_task_ex::drop_queued_jobs() noexcept {
    while (memory::intrusive_ptr<async_job> job = take_first_job()) {
        job.reset();
        semaphore_.try_wait();
    }
}

} // namespace synchronization
