#pragma once
// Waveform overviews kept between showings, and the worker that builds them. A long sample's
// overview reads the whole sample once; it is built on the worker, never where the display
// draws, and kept in the cache so that showing the sample again builds nothing.
//
// The cache keys an entry by the sample source it was built from and holds one count of that
// source: while the entry lives no other source can take the address, so an overview is never
// mistaken for another sample's. An entry whose source nobody else holds any more (the sample
// was let go) is dropped at the next look-up. One budget in bytes for all overviews; past it
// the least recently shown go first. Cache: one thread (the GUI thread). Builder: requests and
// results on that thread, the building on its worker.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/cache/audio_sample_source.h"
#include "audio/cache/counted_hold.h"
#include "audio/display/overview_sample_source.h"
#include "base/memory/intrusive_ptr.h"
#include "base/sync/async_job.h"
#include "base/sync/async_task.h"

namespace tools {

using overview_ref = std::shared_ptr<overview_sample_source>;

class overview_cache {
public:
    static constexpr uint64_t default_budget = uint64_t(64) << 20;

    explicit overview_cache(uint64_t budget_bytes = default_budget) : budget_(budget_bytes) {}

    // The overview of the source, marked as just shown; null when none is kept.
    overview_ref find(audio::audio_sample_source* source);
    // Keeps the overview (replacing one of the same source), then evicts past the budget.
    void insert(audio::audio_sample_source* source, overview_ref overview);
    // Drops the entries of sources nobody else holds.
    void drop_unused();
    void clear() { entries_.clear(); }

    uint64_t get_bytes() const noexcept;
    std::size_t size() const noexcept { return entries_.size(); }
    uint64_t get_budget() const noexcept { return budget_; }

private:
    struct entry {
        audio::counted_hold<audio::audio_sample_source> source;
        int64_t length = 0;
        uint32_t channels = 0;
        overview_ref overview;
        uint64_t bytes = 0;
        uint64_t shown = 0;
    };
    void evict();

    std::vector<entry> entries_;
    uint64_t budget_;
    uint64_t clock_ = 0;
};

// One build of an overview on the worker.
class overview_job : public synchronization::async_job {
public:
    explicit overview_job(audio::audio_sample_source& source) : source_(&source) {}
    void execute() override;
    void cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
    bool is_done() const noexcept { return done_.load(std::memory_order_acquire); }
    // After is_done: the overview, or null when cancelled or failed.
    const overview_ref& get_result() const noexcept { return result_; }
    audio::audio_sample_source* get_source() const noexcept { return source_.get(); }

private:
    audio::counted_hold<audio::audio_sample_source> source_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> done_{false};
    overview_ref result_;
};

// The worker of one editor. Its destructor cancels what runs and waits for it.
class overview_builder {
public:
    overview_builder();
    ~overview_builder();
    overview_builder(const overview_builder&) = delete;
    overview_builder& operator=(const overview_builder&) = delete;

    // Queues a build; null when the queue is full (the caller asks again later).
    memory::intrusive_ptr<overview_job> request(audio::audio_sample_source& source);
    // Any other job for the same worker (the automatic slicing); false when the queue is full.
    bool submit(const memory::intrusive_ptr<synchronization::async_job>& job) { return task_.try_add_job(job); }
    // Cancels every job still queued or running and waits until the worker is idle.
    void cancel_all();

private:
    synchronization::async_task task_;
    std::vector<memory::intrusive_ptr<overview_job>> issued_;
};

} // namespace tools
