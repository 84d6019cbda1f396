#pragma once
// One budget over the pages of every streamed source: the bytes of pages that nobody holds
// (no page reference, no page list, no read job) stay within it, least recently used going
// first. Its lock guards the page tables of all its sources as well, so that a request of
// one source may evict another source's page.
//
// Work per request is bounded: pages are kept in one use order, and a request looks at a few
// of the oldest only. Nothing tells us when a holder lets go of a page, so what is held is
// tracked from both ends: a page handed to a holder (get, a page list) keeps its place in
// the use order but does not count as idle until a later look finds it let go of; a page
// found held at the old end leaves the use order (set aside) and joins it again, at the old
// end, once it is let go of. Either list is looked at a few pages per request.
//
// The audio thread takes the lock, so other threads hold it only for a few steps: pages taken
// out under it are deleted once it is released (by `locked`), and a walk over many pages (a
// source that goes, a clear, trim_all) lets go of it every pages_per_hold pages. The audio
// thread's pre-reads, mere hints, take it only when it is free.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "audio/cache/float_buffers_data_page.h"
#include "sys/spin_lock.h"

namespace audiofiles::cache {

class streamed_page_budget {
public:
    // Keeps a library of a thousand streamed samples far below 256 MB of idle pages.
    static constexpr uint64_t default_idle_bytes = uint64_t(96) << 20;
    // Oldest pages a request looks at, and pages of each held list it looks at again.
    static constexpr uint64_t trim_steps_per_request = 8;
    static constexpr uint64_t recheck_steps_per_request = 8;
    // Pages a walk over many pages looks at before it lets go of the lock again.
    static constexpr uint64_t pages_per_hold = 32;

    // Holds lock(); the pages let go of meanwhile are deleted after it is released.
    class locked {
    public:
        explicit locked(streamed_page_budget& budget) noexcept;
        // Takes the lock only if it is free now: owns() says whether it did.
        locked(streamed_page_budget& budget, std::try_to_lock_t) noexcept;
        ~locked();
        bool owns() const noexcept { return owns_; }
        locked(const locked&) = delete;
        locked& operator=(const locked&) = delete;

    private:
        streamed_page_budget& budget_;
        bool owns_ = true;
    };

    explicit streamed_page_budget(uint64_t idle_bytes = default_idle_bytes) noexcept;
    // Its sources must have gone first (the process-wide one is never destroyed).
    ~streamed_page_budget();
    streamed_page_budget(const streamed_page_budget&) = delete;
    streamed_page_budget& operator=(const streamed_page_budget&) = delete;

    // The budget of the audio pools' streamed samples.
    static streamed_page_budget& process_wide();

    void set_idle_bytes(uint64_t bytes) noexcept { idle_limit_.store(bytes, std::memory_order_relaxed); }
    uint64_t get_idle_bytes_limit() const noexcept { return idle_limit_.load(std::memory_order_relaxed); }

    platform::sys::spin_lock& lock() noexcept { return lock_; }

    // Under a `locked`: a new page of owner's slot index, a page used now, a page handed to a
    // holder, a page that goes.
    void add(float_buffers_data_page& page, direct_from_disk_async_ex& owner, uint64_t index) noexcept;
    void touch(float_buffers_data_page& page) noexcept;
    void hold(float_buffers_data_page& page) noexcept;
    void remove(float_buffers_data_page& page) noexcept;
    // Under a `locked`: a page out of the use order and its table, which nobody holds, is
    // deleted once the lock is released.
    void let_go(float_buffers_data_page& page) noexcept;
    // Under a `locked`: evicts idle pages, oldest first, while the idle bytes and `incoming`
    // more may be over the budget, looking at no more than `steps` pages.
    void trim(uint64_t steps, uint64_t incoming = 0) noexcept;

    // Not for the audio thread: down to the budget, looking at every page, a few at a time.
    void trim_all() noexcept;
    uint64_t get_resident_bytes();
    uint64_t get_resident_pages();
    // Counts the pages nobody holds now, walking every page.
    uint64_t get_idle_bytes();

private:
    struct page_list {
        float_buffers_data_page* oldest = nullptr;
        float_buffers_data_page* newest = nullptr;
    };

    static bool is_idle(const float_buffers_data_page& page) noexcept {
        return page.get_reference_count() == 0 && page.is_done();
    }
    static void link_newest(page_list& list, float_buffers_data_page& page) noexcept;
    static void link_oldest(page_list& list, float_buffers_data_page& page) noexcept;
    static void unlink(page_list& list, float_buffers_data_page& page) noexcept;
    void unhand(float_buffers_data_page& page) noexcept;
    void set_aside(float_buffers_data_page& page) noexcept;
    void recheck(uint64_t steps) noexcept;
    void evict(float_buffers_data_page& page) noexcept;

    platform::sys::spin_lock lock_;
    std::atomic<uint64_t> idle_limit_;
    // Pages in use order; those found held at its old end; those handed to holders (a second
    // list through the same pages, linked by their handed_ links).
    page_list in_order_;
    page_list set_aside_;
    float_buffers_data_page* handed_oldest_ = nullptr;
    float_buffers_data_page* handed_newest_ = nullptr;
    uint64_t resident_bytes_ = 0;
    uint64_t set_aside_bytes_ = 0;
    uint64_t handed_bytes_ = 0;
    uint64_t resident_pages_ = 0;
    uint64_t handed_pages_ = 0;
    // Let go of under the lock, chained through their older links: deleted after it.
    float_buffers_data_page* let_go_ = nullptr;
};

} // namespace audiofiles::cache
