#pragma once
// Worker tasks: one thread that runs queued jobs one after the other. async_task queues in
// a bounded ring and refuses a job when it is full; async_task_ex queues in an unbounded
// list. The worker sleeps on a semaphore that every queued job signals once, so it never
// polls. A job's error is logged (ring) or swallowed (list); the worker goes on.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/containers/fifo_stack.h"
#include "base/containers/item_list.h"
#include "base/memory/intrusive_ptr.h"
#include "base/sync/async_job.h"
#include "base/sync/locks.h"
#include "base/sync/semaphore.h"
#include "base/sync/thread.h"

namespace synchronization {

// The worker loop the two tasks share; they differ in how they queue.
class basic_async_task : public thread {
public:
    ~basic_async_task() override;

    // Lets the worker end after the job it is executing; jobs still queued are dropped
    // unexecuted. Throws error::semaphore_signal_error when the worker cannot be woken.
    void stop() override;

    bool is_busy() const noexcept { return busy_.load(std::memory_order_acquire) != 0; }
    uint64_t get_passes() const noexcept { return passes_.load(std::memory_order_acquire); }

protected:
    basic_async_task();

    void* execute() override;
    // One signal per queued job.
    void job_queued() { semaphore_.signal(); }
    // Stops the worker and joins it: destructors of derived tasks call this while the
    // queue the worker reads still exists.
    void shut_down() noexcept;

    virtual void execute_one_job() = 0;
    virtual void drop_queued_jobs() noexcept = 0;

    semaphore semaphore_{0};

private:
    std::atomic<int32_t> run_flag_{1};
    std::atomic<int32_t> busy_{0};
    std::atomic<uint64_t> passes_{0};
};

class async_task : public basic_async_task {
public:
    explicit async_task(std::size_t capacity);
    ~async_task() override;

    // Throws Container::error::fifo_stack_overflow when the ring is full (the job is not
    // queued, the queued ones are unaffected).
    void add_job(const memory::intrusive_ptr<async_job>& job);
    // The same without an exception: false for a full ring (the audio thread's form, as
    // throwing allocates).
    bool try_add_job(const memory::intrusive_ptr<async_job>& job) noexcept;

protected:
    void execute_one_job() override;
    void drop_queued_jobs() noexcept override;

private:
    Container::fifo_stack<memory::intrusive_ptr<async_job>> jobs_;
    spin_lock push_lock_;
};

class async_task_ex : public basic_async_task {
public:
    async_task_ex() = default;
    ~async_task_ex() override;

    void add_job(const memory::intrusive_ptr<async_job>& job);

    // Drops the jobs queued now, unexecuted. The job the worker is executing runs on. Their
    // wake-ups stay with the semaphore; the worker finds no job for them and sleeps again.
    void clear() noexcept;

protected:
    void execute_one_job() override;
    void drop_queued_jobs() noexcept override;

private:
    memory::intrusive_ptr<async_job> take_first_job() noexcept;

    spin_lock list_lock_;
    Container::counting_list<async_job> jobs_;
};

} // namespace synchronization
