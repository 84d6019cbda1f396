#include "engine/layer/layer_dispatcher.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <string>

#include "audio/cache/audio_sample_source.h"
#include "base/err/exception.h"
#include "base/memory/quick_allocator.h"
#include "engine/layer/layer_audio.h"
#include "voice/voice.h"
#include "sys/scheduling.h"
#include "sys/spin_lock.h"

namespace dsp::sampler {

namespace {

constexpr int error_level = err::log_level_error;
constexpr int warning_level = err::log_level_warning;
using err::log_file_and_console;
constexpr std::chrono::microseconds spin_before_sleeping{20};
// The audio thread's scheduling is read again after this many blocks on the same thread: a
// host may change it, and reading it costs a system call.
constexpr uint32_t scheduling_check_blocks = 4096;

// A host without real-time privileges refuses every worker of every project alike: said
// once per process, by the housekeeping (the refusal is met on the audio thread).
std::atomic<bool> g_priority_refusal_logged{false};
std::atomic<int> g_priority_refusal{0};

void take_scheduling(synchronization::thread& worker, const platform::sys::audio_scheduling& audio) noexcept {
    const int rc = worker.try_set_priority(audio.policy, audio.priority);
    if (rc != 0) g_priority_refusal.store(rc, std::memory_order_relaxed);
}

void log_priority_refusal() {
    const int rc = g_priority_refusal.load(std::memory_order_relaxed);
    if (rc == 0 || g_priority_refusal_logged.exchange(true)) return;
    err::log(err::with_error_id("layer_dispatcher::run() the audio thread's real-time priority refused, "
                                "layer worker threads run at normal priority",
                                rc),
             warning_level, log_file_and_console);
}

} // namespace

// ---- worker ------------------------------------------------------------------------------

layer_process_thread_ex::layer_process_thread_ex(layer_dispatcher& owner, std::size_t scratch_frames)
    : owner_(owner), scratch_(scratch_frames) {}

layer_process_thread_ex::~layer_process_thread_ex() {
    request_end();
    finish_before_destruction();
}

void layer_process_thread_ex::request_end() noexcept {
    // Once only: a second take would wrap the flag to -1, which still reads as "run".
    if (run_flag_.load(std::memory_order_acquire) <= 0) return;
    run_flag_.fetch_sub(1, std::memory_order_acq_rel);
    try {
        wake_.signal();
    } catch (const err::exception&) {
        // Logged when it was built; the join below would then wait for a thread that
        // sleeps for good, but an event that cannot be set leaves no other way.
    }
}

void* layer_process_thread_ex::execute() {
    // Made before the first block: making it then would allocate.
    memory::make_thread_cache();
    // Layers render here as on the host's audio thread: a late disk page plays silence.
    const audio::audio_thread_scope audio_thread;
    for (;;) {
        wake_.wait(synchronization::event::wait_forever);
        if (run_flag_.load(std::memory_order_acquire) == 0) return nullptr;
        owner_.serve(*this);
    }
}

// ---- dispatcher --------------------------------------------------------------------------

layer_dispatcher::layer_dispatcher(std::size_t processors)
    : processors_(std::max<std::size_t>(processors, 1)), ring_(ring_capacity), scratch_(initial_scratch_frames) {
    // A failure on the way leaves the workers made so far to their destructors, which end
    // and join them.
    workers_.reserve(processors_ - 1);
    for (std::size_t i = 0; i + 1 < processors_; ++i)
        workers_.push_back(std::make_unique<layer_process_thread_ex>(*this, initial_scratch_frames));
    // They run at normal priority until the first block tells them the audio thread's.
    for (auto& worker : workers_) worker->run();
}

// The workers render the audio thread's layers while it waits for them: they take its
// priority, never more (a higher one would starve the host's own audio threads).
void layer_dispatcher::follow_audio_thread() noexcept {
    // A number of each thread's own: a new thread may reuse an ended one's handle.
    static std::atomic<uint64_t> thread_numbers{0};
    thread_local const uint64_t this_thread = thread_numbers.fetch_add(1) + 1;
    if (driver_ == this_thread && ++blocks_since_check_ < scheduling_check_blocks) return;
    driver_ = this_thread;
    blocks_since_check_ = 0;
    const platform::sys::audio_scheduling now = platform::sys::get_thread_scheduling(pthread_self());
    platform::sys::note_audio_scheduling(now);
    if (now == workers_scheduling_) return;
    workers_scheduling_ = now;
    // Only on a change: the first block, or a host that changed its thread's priority.
    for (auto& worker : workers_) take_scheduling(*worker, now);
}

layer_dispatcher::~layer_dispatcher() {
    // Wake them all first so they end side by side, then join in index order.
    for (auto& worker : workers_) worker->request_end();
    for (auto& worker : workers_) worker.reset();
}

void layer_dispatcher::begin_block() noexcept { close_block(); }

void layer_dispatcher::run() noexcept {
    follow_audio_thread();
    const uint64_t block = block_;
    const layer_work_item first = take(block, nullptr);

    // Reports of workers that overran an earlier block would only wake us early.
    while (done_.try_wait()) {
    }
    // The audio thread renders one busy layer and one worker's worth of voice frames itself; a
    // worker more than the rest needs would only cost its wake-up and the wait for its report.
    std::size_t to_wake = workers_.size();
    if (counted_) {
        const std::size_t shares = voice_frames_ / voice_frames_per_worker;
        to_wake = std::min(busy_items_ > 0 ? busy_items_ - 1 : 0, shares > 0 ? shares - 1 : 0);
    }
    busy_items_ = 0;
    voice_frames_ = 0;
    counted_ = false;
    for (auto& worker : workers_) {
        if (to_wake == 0) break;
        // A late worker is neither woken nor waited for: it has a block of its own to end.
        if (worker->busy_.load(std::memory_order_acquire)) continue;
        --to_wake;
        worker->block_ = block;
        worker->waits_for_pages_ = audio::audio_thread_scope::waits_for_pages();
        worker->busy_.store(true, std::memory_order_relaxed);
        try {
            worker->wake_.signal();
        } catch (const err::exception&) {
            worker->busy_.store(false, std::memory_order_release);
        }
    }

    if (first.kind != layer_work_item::none) {
        process_guarded(first, scratch_);
        drain(block, nullptr, scratch_);
    }
    wait_for_workers(block);
    close_block();
}

void layer_dispatcher::resize(std::size_t frames) {
    // A late worker may still be rendering with its scratch.
    wait_for_late_workers();
    if (scratch_.get_frames() < frames) scratch_.resize(frames);
    for (auto& worker : workers_)
        if (worker->scratch_.get_frames() < frames) worker->scratch_.resize(frames);
}

void layer_dispatcher::wait_for_late_workers() {
    if (!any_worker_busy()) return;
    idle_waiters_.fetch_add(1, std::memory_order_seq_cst);
    {
        std::unique_lock<std::mutex> hold(idle_mutex_);
        idle_.wait(hold, [this] { return !any_worker_busy(); });
    }
    idle_waiters_.fetch_sub(1, std::memory_order_seq_cst);
}

std::size_t layer_dispatcher::get_busy_worker_count() const noexcept {
    return static_cast<std::size_t>(std::count_if(workers_.begin(), workers_.end(), [](const auto& worker) {
        return worker->busy_.load(std::memory_order_acquire);
    }));
}

void layer_dispatcher::process_item(const layer_work_item& item, render_buffers& scratch) {
    switch (item.kind) {
    case layer_work_item::render:
        item.layer->process_block(item.frames, scratch);
        break;
    case layer_work_item::idle:
        item.layer->idle_block(item.frames);
        break;
    default:
        break;
    }
}

void layer_dispatcher::log_failures() {
    const uint64_t failed = failures_.exchange(0, std::memory_order_acq_rel);
    const uint64_t late = late_blocks_.exchange(0, std::memory_order_acq_rel);
    if (failed != 0) {
        std::string text = "layer_dispatcher::run() a layer failed to render";
        if (first_failure_ready_.load(std::memory_order_acquire)) {
            text += ": ";
            text += first_failure_;
            first_failure_ready_.store(false, std::memory_order_relaxed);
            first_failure_claimed_.store(false, std::memory_order_release);
        }
        text += " (" + std::to_string(failed) + (failed == 1 ? " time)" : " times)");
        err::log(text, error_level, log_file_and_console);
    }
    if (late != 0)
        err::log("layer_dispatcher::run() a worker did not finish within " + std::to_string(wait_limit_ms_) + " ms (" +
                     std::to_string(late) + (late == 1 ? " block)" : " blocks)"),
                 error_level, log_file_and_console);
    const uint64_t skipped = skipped_.exchange(0, std::memory_order_acq_rel);
    if (skipped != 0)
        err::log("layer_dispatcher::run() a layer a late worker was still rendering was skipped (" +
                     std::to_string(skipped) + (skipped == 1 ? " time)" : " times)"),
                 error_level, log_file_and_console);
    log_priority_refusal();
    // Voices ended on the rendering threads by missing sample data are logged here too.
    voice::log_failed_voices();
}

layer_work_item layer_dispatcher::take(uint64_t block, layer_process_thread_ex* taker) noexcept {
    synchronization::scoped_lock<synchronization::spin_lock> hold(ring_lock_);
    if (block != block_) return {};
    while (!ring_.empty()) {
        const layer_work_item item = ring_.pop();
        // Rendering a layer a late worker is inside would run it on two threads at once.
        if (item.layer != nullptr && held_by_late_worker(item.layer, block)) {
            skipped_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        if (taker != nullptr) {
            taker->holding_block_ = block;
            taker->holding_.store(item.layer, std::memory_order_relaxed);
        }
        return item;
    }
    return {};
}

// Under the ring lock, which every taker holds while it marks what it holds.
bool layer_dispatcher::held_by_late_worker(const layer_audio* layer, uint64_t block) const noexcept {
    for (const auto& worker : workers_)
        if (worker->holding_.load(std::memory_order_acquire) == layer && worker->holding_block_ != block) return true;
    return false;
}

void layer_dispatcher::drain(uint64_t block, layer_process_thread_ex* taker, render_buffers& scratch) noexcept {
    for (layer_work_item item = take(block, taker); item.kind != layer_work_item::none; item = take(block, taker)) {
        process_guarded(item, scratch);
        if (taker != nullptr) taker->holding_.store(nullptr, std::memory_order_release);
    }
}

void layer_dispatcher::process_guarded(const layer_work_item& item, render_buffers& scratch) noexcept {
    try {
        process_item(item, scratch);
    } catch (const err::exception& e) {
        note_failure(e.what());
    } catch (const std::exception& e) {
        note_failure(e.what());
    } catch (...) {
        note_failure("unknown error");
    }
}

void layer_dispatcher::serve(layer_process_thread_ex& worker) noexcept {
    {
        // An offline block waits for its pages on the workers too.
        const audio::audio_thread_scope block_scope(worker.waits_for_pages_);
        drain(worker.block_, &worker, worker.scratch_);
    }

    // Sequentially consistent with the waiter count below (see wait_for_late_workers).
    worker.busy_.store(false, std::memory_order_seq_cst);
    try {
        done_.signal();
    } catch (const err::exception&) {
        // Logged when it was built. The worker stays: the audio thread reads the busy flag
        // and waits no longer than its limit.
    }
    // Only an edit waiting for late workers costs a lock here.
    if (idle_waiters_.load(std::memory_order_seq_cst) != 0) {
        std::lock_guard<std::mutex> hold(idle_mutex_);
        idle_.notify_all();
    }
}

void layer_dispatcher::wait_for_workers(uint64_t block) noexcept {
    if (workers_.empty()) return;
    using clock = std::chrono::steady_clock;
    const clock::time_point start = clock::now();
    // Workers that were woken to little work are done within microseconds: watch for
    // that before paying for a sleep and a wake-up of this thread.
    for (unsigned round = 0; any_worker_busy(block); ++round) {
        if ((round & 63) == 0 && clock::now() - start > spin_before_sleeping) break;
        platform::sys::cpu_pause();
    }
    const clock::time_point deadline = start + std::chrono::milliseconds(wait_limit_ms_);
    while (any_worker_busy(block)) {
        const clock::time_point now = clock::now();
        if (now >= deadline) {
            late_blocks_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        const int rc = done_.wait_for(static_cast<unsigned>(left));
        // A semaphore that cannot wait: keep watching the flags until the deadline.
        if (rc != 0 && rc != ETIMEDOUT) platform::yield_thread();
    }
}

// The workers woken for the block (a worker's block changes only while it is idle).
bool layer_dispatcher::any_worker_busy(uint64_t block) const noexcept {
    return std::any_of(workers_.begin(), workers_.end(), [block](const auto& worker) {
        return worker->block_ == block && worker->busy_.load(std::memory_order_acquire);
    });
}

bool layer_dispatcher::any_worker_busy() const noexcept {
    return std::any_of(workers_.begin(), workers_.end(),
                       [](const auto& worker) { return worker->busy_.load(std::memory_order_seq_cst); });
}

void layer_dispatcher::close_block() noexcept {
    synchronization::scoped_lock<synchronization::spin_lock> hold(ring_lock_);
    ring_.clear();
    busy_items_ = 0;
    voice_frames_ = 0;
    counted_ = false;
    ++block_;
}

void layer_dispatcher::note_failure(const char* what) noexcept {
    failures_.fetch_add(1, std::memory_order_acq_rel);
    bool expected = false;
    if (!first_failure_claimed_.compare_exchange_strong(expected, true, std::memory_order_acquire)) return;
    std::strncpy(first_failure_, what != nullptr ? what : "", sizeof(first_failure_) - 1);
    first_failure_[sizeof(first_failure_) - 1] = '\0';
    first_failure_ready_.store(true, std::memory_order_release);
}

} // namespace dsp::sampler
