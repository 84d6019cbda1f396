#pragma once
// The allocator of all decoded sample data. One big-page pool serves exactly one channel
// buffer of one streaming page (the most frequent request, a lock-free pop); six pools of 4
// to 128 KiB serve the rest by one table lookup; anything larger comes from the heap and is
// only counted. Pools are topped up after loads so the audio thread seldom grows one, and a
// source that takes its pages there keeps shares of them (memory::kept_blocks on the pool that
// serves its sizes), which add up over every source.
// Counted: the audio pools and every source made from them share it (memory::intrusive_ptr),
// so sources held past the pools' teardown keep their memory.
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/memory/dynamic_memory.h"
#include "base/memory/quick_allocator.h"
#include "base/memory/reference_counter.h"

namespace quendel::filez {

class paged_memory : public memory::dynamic_memory, public memory::reference_counter_ex {
public:
    static constexpr std::size_t small_pool_count = 6;
    static constexpr uint64_t largest_small_block = 131072;

    // page_frames: frames per streaming page ("rf-hdd blocksize").
    explicit paged_memory(uint64_t page_frames);
    // The pools stay registered with the quick allocator until the process ends.
    ~paged_memory() override = default;

    void* allocate(std::size_t bytes) override;
    void free(void* block, std::size_t bytes) override;
    uint64_t get_max_size() const noexcept override { return ~uint64_t(0); }
    void release_unused() noexcept override;
    int64_t get_bytes_in_use() const noexcept override;
    int64_t get_bytes_reserved() const noexcept override;

    // Keeps `megabytes` of streaming pages and a chunk of each small pool spare, on top of the
    // sources' shares, and tops the pools up to them. For loading threads, never the audio thread.
    void keep_spare(uint64_t megabytes);
    // The same, once sample data has been taken (before, nothing).
    void prefill(uint64_t megabytes);
    // The pool that serves blocks of this size; null for sizes the heap serves.
    memory::quick_allocator_impl* pool_serving(std::size_t bytes) const noexcept;

    // The size of one page's channel buffer with its alignment slack.
    uint64_t get_page_buffer_size() const noexcept { return page_size_; }
    uint64_t get_half_page_size() const noexcept { return half_page_; }
    memory::quick_allocator_impl& big_page_pool() const noexcept { return *big_pages_; }
    memory::quick_allocator_impl& small_pool(std::size_t index) const noexcept { return *small_[index]; }
    int64_t get_heap_bytes() const noexcept { return heap_bytes_.load(std::memory_order_relaxed); }

private:
    memory::quick_allocator_impl* pool_for_class(uint64_t bytes) const noexcept { return classes_[(bytes - 1) >> 12]; }

    const uint64_t page_size_;
    const uint64_t half_page_;
    memory::quick_allocator_impl* big_pages_;
    memory::quick_allocator_impl* small_[small_pool_count];
    memory::quick_allocator_impl* classes_[32];
    // What prefill keeps spare: given up by release_unused, so that unused pools can go.
    std::unique_ptr<memory::kept_blocks> big_spare_;
    std::unique_ptr<memory::kept_blocks> small_spares_[small_pool_count];
    // The heap's bytes in use and reserved always hold the same value: one counter.
    std::atomic<int64_t> heap_bytes_{0};
};

} // namespace quendel::filez
