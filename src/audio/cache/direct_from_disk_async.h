#pragma once
// The asynchronous streaming cache. A sample is cut into pages of N frames; a page is read by
// a job on the audio task when a reader first needs it or asks for it ahead of time.
//
// Where this differs from "keep every page until clear":
// - Eviction: pages that nobody holds (no page reference, no page list, no read job) count
//   against one budget in bytes over every source of a streamed_page_budget; past it the
//   least recently used idle pages go first (use = get, pre_read passing the page, or its
//   request). Held pages are never evicted. A request evicts a few pages at most.
// - Late pages: on a thread marked by audio::audio_thread_scope a page that is not read yet
//   is not waited for: the reader gets a short stretch of silence and asks again later. The
//   late page is counted and logged later, off the audio thread (by the read worker or the
//   next read elsewhere). Other threads wait, logging "waiting for audio data" once per wait,
//   and give up with err::runtime_error after get_wait_limit_ms().
// - Failed reads: a read job that fails (or is dropped unexecuted) marks its page failed and
//   silent; a waiting reader then returns that page. The failure is logged once, by the task.
//   A failed page that nobody holds is evicted like any other, so a later request reads again.
// - Refused requests: a full job ring refuses a read; pre_read stops there without an error,
//   and get gives silence on the audio thread (elsewhere the refusal passes to the caller).
// - Pools: pages, jobs and page-list nodes come from quick-allocator pools and page buffers
//   from the page allocator; reserve_pools keeps a spare for streaming in them outside the
//   audio thread, so that requesting a page there takes nothing from the heap in steady state.
//   A source that keeps every page ready (keep_every_page_ready) holds a share of each of
//   those pools for every page it does not hold now, on top of the spare and of every other
//   source's share: however many such sources play, none takes what another counts on.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/cache/cached_audio_file.h"
#include "audio/cache/counted_hold.h"
#include "audio/cache/float_buffers_data_page.h"
#include "audio/cache/streamed_page_budget.h"
#include "base/memory/quick_allocator.h"
#include "base/sync/async_job.h"
#include "base/sync/async_task.h"

namespace audiofiles::cache {

class direct_from_disk_async_ex : public audiofile {
public:
    static constexpr uint32_t default_wait_limit_ms = 2000;

    enum class page_state { absent, requested, loaded, failed };

    // The task runs the read jobs; it, the allocator and the budget must outlive the source. A
    // reader of more channels than a page holds, or a page length of 0, throws err::runtime_error.
    direct_from_disk_async_ex(synchronization::async_task& audio_task, audiofiles::audiofile* _pAudioFile,
                              memory::dynamic_memory& allocator, uint64_t page_frames, int64_t initial_count,
                              streamed_page_budget& budget = streamed_page_budget::process_wide());
    ~direct_from_disk_async_ex() override;

    // Deletes every page that nobody holds and that is no longer being read.
    void clear() override;
    // The page holding frame, waited for until it is read (or failed: then silent); on the audio
    // thread never waited for (silence while it is late). A frame outside the sample throws
    // err::out_of_range.
    ::audio::float_buffers_data_page_reference get(int64_t frame) override;
    // Requests the pages of a range without waiting for them, in bounded time and without
    // throwing; the list overload also pins every page of the range with a reference in the
    // caller's list (as far as its requests got).
    void pre_read(int64_t first_frame, int64_t frames, bool forward) override;
    void pre_read(::audio::page_reference_list& pages, int64_t first_frame, int64_t frames, bool forward) override;

    // A new page for frames [first, first + count) with its read job queued; stored in the
    // table. Called under the budget's `locked`; a refused job throws (nothing is stored).
    float_buffers_data_page* request_page(uint64_t first, uint64_t count);
    // The page holding frame, requested through request_page. Called with the table lock held.
    float_buffers_data_page* append(int64_t frame);

    uint64_t get_page_frames() const noexcept { return page_frames_; }
    uint64_t get_page_count() const noexcept { return page_count_; }
    page_state get_page_state(uint64_t index);
    uint64_t get_resident_pages();
    // Reads that found their page not yet read: waited for, or played as silence.
    uint64_t get_waits() const noexcept { return waits_.load(std::memory_order_relaxed); }
    streamed_page_budget& get_budget() const noexcept { return budget_; }

    // Late pages of the audio thread not logged yet, in every source; logs them (for threads
    // that may write the log, never the audio thread).
    static uint64_t get_unreported_late_pages() noexcept;
    static void report_late_pages() noexcept;

    void set_wait_limit_ms(uint32_t ms) noexcept { wait_limit_ms_.store(ms, std::memory_order_relaxed); }
    uint32_t get_wait_limit_ms() const noexcept { return wait_limit_ms_.load(std::memory_order_relaxed); }

    // Keeps the pools of pages, read jobs and page-list nodes `pages` blocks spare for streamed
    // sources, on top of what sources that keep every page ready hold, and tops them up; for
    // the loading thread, never the audio thread.
    static void reserve_pools(uint64_t pages);

    // From now on the memory of every page this source does not hold is kept ready for it: its
    // buffers in the pools of `memory` (which must be the source's allocator) and a page object,
    // a read job and a page-list node in theirs, so that its pages are made on the audio thread
    // without the heap. The shares go with the source. Tops the pools up: not for the audio thread.
    void keep_every_page_ready(quendel::filez::paged_memory& memory);
    bool keeps_every_page_ready() const noexcept { return ready_ != nullptr; }

    // A read job's error: logged the first time for each cause in this file, so that a file
    // that went bad is told once, not once per page (the page's place in the text aside).
    void log_read_error(const std::string& text) noexcept;

    CORVATH_POOLED_CLASS(direct_from_disk_async_ex)

protected:
    // Each page asked of the disk, of that many frames, under the budget's lock.
    virtual void note_page_request(uint64_t /*frames*/) noexcept {}

private:
    friend class streamed_page_budget;
    struct ready_shares;

    void pre_read_pages(::audio::page_reference_list* pages, int64_t first_frame, int64_t frames, bool forward);
    float_buffers_data_page& page_for(uint64_t index);
    // A new page, made anywhere; put in place with its read job under the budget's lock (a
    // refused job throws, and the page goes).
    float_buffers_data_page* make_page(uint64_t first, uint64_t count);
    float_buffers_data_page& install_page(float_buffers_data_page& page);
    // Off the audio thread: use(page) under the budget's lock with the page of the index, made
    // outside the lock first when the table has none.
    template <class Use>
    void with_page(uint64_t index, Use use);
    void pin(::audio::page_reference_list* pages, float_buffers_data_page& page);
    // The budget evicted the page of that slot (under its lock).
    void forget_page(uint64_t index) noexcept;
    ::audio::float_buffers_data_page_reference late_page(uint64_t frame) noexcept;
    void wait_until_done(const float_buffers_data_page& page, uint64_t index);
    // Under the budget's lock: the page of that slot was made (+1) or went (-1).
    void count_resident(uint64_t index, int64_t change) noexcept;
    // visit(index, page) for every slot that holds a page, under the budget's lock, which is
    // let go of every pages_per_hold slots.
    template <class Visit>
    void for_each_slot(Visit visit);

    synchronization::async_task& audio_task_;
    streamed_page_budget& budget_;
    const uint64_t page_frames_;
    const uint64_t page_count_;
    // Under the budget's lock: the page of each index (null when absent), and how many
    // entries are not null.
    std::unique_ptr<float_buffers_data_page*[]> table_;
    uint64_t resident_ = 0;
    std::atomic<uint32_t> wait_limit_ms_{default_wait_limit_ms};
    std::atomic<uint64_t> waits_{0};
    // The causes logged, as hashes (0 free); a cause beyond them is logged each time.
    std::array<std::atomic<uint64_t>, 4> logged_errors_{};
    // The shares kept ready for the pages not held, when every page is kept ready.
    std::unique_ptr<ready_shares> ready_;
};

// Reads one page on the audio task. It keeps its source and its page counted until it ends;
// whatever way it ends, the page is then loaded or failed, never left waited for.
class async_read_job : public synchronization::async_job_ex {
public:
    async_read_job(direct_from_disk_async_ex& source, float_buffers_data_page& page, audiofiles::audiofile& reader);
    ~async_read_job() override;

    // Fills the page from the reader; a reader error, no frames or too few frames fail the
    // page, and the source logs the error once per cause.
    void execute() override;

    CORVATH_POOLED_CLASS(async_read_job)

private:
    ::audio::counted_hold<direct_from_disk_async_ex> source_;
    ::audio::counted_hold<float_buffers_data_page> page_;
    audiofiles::audiofile* reader_;
};

} // namespace audiofiles::cache
