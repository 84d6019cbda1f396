#pragma once
// Renders the layers of one audio block on several processors. Each block the layer sets
// push one work item per layer; the audio thread wakes the idle workers, takes items itself
// until the ring is empty and then waits, within a time limit, until every worker it woke
// has reported. Workers and the audio thread each own their render scratch, so any layer can
// be rendered on any of them.
//
// A worker that overran the limit is late: it takes nothing of later blocks, later blocks
// neither wake nor wait for it, and the layer it is still inside is skipped (no render, no
// idle work) until it comes out. Edits that delete or change layers wait for late workers
// first (wait_for_late_workers).
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <vector>

#include "base/containers/fifo_stack.h"
#include "base/sync/event.h"
#include "base/sync/locks.h"
#include "base/sync/semaphore.h"
#include "base/sync/thread.h"
#include "fx/core/render_buffers.h"
#include "sys/scheduling.h"

namespace dsp::sampler {

class layer_audio;
class layer_dispatcher;

struct layer_work_item {
    static constexpr int32_t none = 0; // only the item that stands for an empty ring
    static constexpr int32_t render = 1;
    static constexpr int32_t idle = 2;

    layer_audio* layer = nullptr;
    int32_t kind = none;
    int32_t frames = 0;
};
static_assert(sizeof(layer_work_item) == 16);

// One worker: sleeps on its wake event between blocks, drains the ring with its own scratch
// when woken, then reports on the dispatcher's done semaphore.
class layer_process_thread_ex : public synchronization::thread {
public:
    layer_process_thread_ex(layer_dispatcher& owner, std::size_t scratch_frames);
    // Ends the thread (run flag to 0, wake) and joins it.
    ~layer_process_thread_ex() override;

    void stop() override {}

    std::size_t get_scratch_frames() const noexcept { return scratch_.get_frames(); }

protected:
    void* execute() override;

private:
    friend class layer_dispatcher;

    void request_end() noexcept;

    layer_dispatcher& owner_;
    synchronization::event wake_;
    std::atomic<int32_t> run_flag_{1};
    render_buffers scratch_;
    // True from the wake-up until the worker has drained its block; a worker still busy
    // with an earlier block is not woken again.
    std::atomic<bool> busy_{false};
    // The block it was woken for; written by the audio thread before the wake-up, read by
    // the worker after it.
    uint64_t block_ = 0;
    // The block renders offline: sample reads wait for their pages. Written and read as block_.
    bool waits_for_pages_ = false;
    // The layer it is rendering and that layer's block (set under the ring lock when the
    // item is taken; the layer is cleared when the render is over).
    std::atomic<layer_audio*> holding_{nullptr};
    uint64_t holding_block_ = 0;
};

class layer_dispatcher {
public:
    static constexpr std::size_t ring_capacity = 4096;
    static constexpr std::size_t initial_scratch_frames = 2048;
    // How long the audio thread waits for the workers before it ends the block without
    // them: far beyond any sane render, short of a hung host.
    static constexpr uint32_t default_wait_limit_ms = 2000;

    // processors: the threads that render, the audio thread included (at least 1); one
    // fewer worker threads are started, at normal priority until a block runs: then they take
    // the priority of the audio thread that runs the blocks.
    explicit layer_dispatcher(std::size_t processors);
    layer_dispatcher(const layer_dispatcher&) = delete;
    layer_dispatcher& operator=(const layer_dispatcher&) = delete;
    // Wakes every worker with its run flag at 0 and joins it; no item is processed.
    ~layer_dispatcher();

    std::size_t get_processor_count() const noexcept { return processors_; }
    std::size_t get_worker_count() const noexcept { return workers_.size(); }

    // Audio thread, before the block's pushes: drops whatever a block that failed before
    // its run left in the ring, so stale items are never rendered.
    void begin_block() noexcept;
    // Audio thread, before run. A full ring throws Container::error::fifo_stack_overflow
    // and keeps the items pushed before.
    void push(const layer_work_item& item) { ring_.push(item); }
    // Voice frames (voices times the block's frames) that pay for waking a worker: with less
    // work for it, its wake-up and report cost more than its share saves (64 voices of a
    // 256-frame block).
    static constexpr std::size_t voice_frames_per_worker = 16384;
    // The same, with the voices the item's layer renders. Once a block's pushes say so, run
    // wakes a worker only for each voice_frames_per_worker of the block's voice frames past
    // the audio thread's own share, and never more than the busy items need beside the one the
    // audio thread renders: a worker woken for little or nothing costs more than it renders.
    void push(const layer_work_item& item, std::size_t voices) {
        ring_.push(item);
        counted_ = true;
        if (voices == 0) return;
        ++busy_items_;
        voice_frames_ += voices * std::size_t(std::max(item.frames, 1));
    }
    std::size_t get_pending_count() const noexcept { return ring_.size(); }

    // Audio thread: renders every pushed item exactly once, here and on the workers, and
    // leaves the ring empty. A layer that throws stays silent for the block; the others
    // render. Never waits longer than the wait limit for the workers.
    void run() noexcept;

    // Outside the audio thread, with no block running (under the lock the blocks take):
    // every scratch, the workers' included, grows to at least frames. Waits for late workers.
    void resize(std::size_t frames);
    // Outside the audio thread, with no block running: returns once no worker is inside a
    // layer, so the caller may delete or change any layer. Waits as long as a late worker
    // takes (a render that never ends would make any deletion unsafe).
    void wait_for_late_workers();
    render_buffers& get_scratch() noexcept { return scratch_; }
    const layer_process_thread_ex& get_worker(std::size_t index) const noexcept { return *workers_[index]; }

    static void process_item(const layer_work_item& item, render_buffers& scratch);

    void set_wait_limit(uint32_t milliseconds) noexcept { wait_limit_ms_ = milliseconds; }
    // Renders that threw, blocks that ended before every worker they woke had reported, and
    // items skipped because a late worker was still inside their layer, since the last
    // log_failures.
    uint64_t get_failure_count() const noexcept { return failures_.load(std::memory_order_acquire); }
    uint64_t get_late_block_count() const noexcept { return late_blocks_.load(std::memory_order_acquire); }
    uint64_t get_skipped_count() const noexcept { return skipped_.load(std::memory_order_acquire); }
    // Workers still busy with a block before the current one (or inside any block while
    // none runs).
    std::size_t get_busy_worker_count() const noexcept;
    // Outside the audio thread: logs and resets what went wrong since the last call, and the
    // voices that ended because their sample data was missing.
    void log_failures();

private:
    friend class layer_process_thread_ex;

    // The next item of the block, passing over layers a late worker is inside; the taking
    // worker (null: the audio thread) is marked as holding the item's layer.
    layer_work_item take(uint64_t block, layer_process_thread_ex* taker) noexcept;
    bool held_by_late_worker(const layer_audio* layer, uint64_t block) const noexcept;
    void drain(uint64_t block, layer_process_thread_ex* taker, render_buffers& scratch) noexcept;
    void process_guarded(const layer_work_item& item, render_buffers& scratch) noexcept;
    void serve(layer_process_thread_ex& worker) noexcept;
    void wait_for_workers(uint64_t block) noexcept;
    bool any_worker_busy(uint64_t block) const noexcept;
    bool any_worker_busy() const noexcept;
    void close_block() noexcept;
    void note_failure(const char* what) noexcept;

    const std::size_t processors_;
    Container::fifo_stack<layer_work_item> ring_;
    // Guards taking items and the block number.
    synchronization::spin_lock ring_lock_;
    // Advanced when a block closes: a worker that overran its block takes nothing of the next.
    // The block's busy items and their voice frames, when its pushes said (counted_).
    std::size_t busy_items_ = 0;
    std::size_t voice_frames_ = 0;
    bool counted_ = false;
    uint64_t block_ = 0;
    synchronization::semaphore done_{0};
    render_buffers scratch_;
    uint32_t wait_limit_ms_ = default_wait_limit_ms;

    // For wait_for_late_workers: a worker that goes idle while someone waits says so.
    std::mutex idle_mutex_;
    std::condition_variable idle_;
    std::atomic<int32_t> idle_waiters_{0};

    std::atomic<uint64_t> failures_{0};
    std::atomic<uint64_t> late_blocks_{0};
    std::atomic<uint64_t> skipped_{0};
    std::atomic<bool> first_failure_claimed_{false};
    std::atomic<bool> first_failure_ready_{false};
    char first_failure_[256] = {};

    // The audio thread's side only: the thread that ran the last block and what the workers took.
    void follow_audio_thread() noexcept;
    uint64_t driver_ = 0; // the thread's number, 0 before the first block
    uint32_t blocks_since_check_ = 0;
    platform::sys::audio_scheduling workers_scheduling_{};

    // Last, so the workers end before anything they use goes.
    std::vector<std::unique_ptr<layer_process_thread_ex>> workers_;
};

} // namespace dsp::sampler
