#include "audio/cache/paged_memory.h"

#include <new>

#include "base/err/exception.h"

namespace quendel::filez {

namespace {

struct small_pool_geometry {
    uint64_t block_size;
    uint64_t blocks_per_chunk;
};
constexpr small_pool_geometry k_small_pools[paged_memory::small_pool_count] = {
    {4096, 256}, {8192, 256}, {16384, 128}, {32768, 32}, {65536, 16}, {131072, 16},
};

} // namespace

paged_memory::paged_memory(uint64_t page_frames)
    : page_size_((page_frames * 4 + 31) & ~uint64_t(15)), half_page_(page_size_ / 2),
      big_pages_(&memory::get_quick_allocator(page_size_, 256, 0)),
      big_spare_(std::make_unique<memory::kept_blocks>(*big_pages_)) {
    for (std::size_t i = 0; i < small_pool_count; ++i) {
        small_[i] = &memory::get_quick_allocator(k_small_pools[i].block_size, k_small_pools[i].blocks_per_chunk, 0);
        small_spares_[i] = std::make_unique<memory::kept_blocks>(*small_[i]);
    }
    // Index (size - 1) >> 12: 0 -> 4 KiB, 1 -> 8 KiB, 2..3 -> 16 KiB, 4..7 -> 32 KiB, ...
    for (std::size_t index = 0; index < 32; ++index) {
        std::size_t pool = 0;
        while ((uint64_t(index) + 1) * 4096 > k_small_pools[pool].block_size) ++pool;
        classes_[index] = small_[pool];
    }
}

void* paged_memory::allocate(std::size_t bytes) {
    if (bytes >= half_page_ && bytes <= page_size_) return big_pages_->allocate();
    if (bytes == 0) throw err::runtime_error("paged_memory::allocate(): cannot return a memory size of 0 bytes!");
    if (bytes <= largest_small_block) return pool_for_class(bytes)->allocate();
    if (bytes < page_size_) return big_pages_->allocate();
    void* block = ::operator new(bytes);
    heap_bytes_.fetch_add(static_cast<int64_t>(bytes), std::memory_order_relaxed);
    return block;
}

memory::quick_allocator_impl* paged_memory::pool_serving(std::size_t bytes) const noexcept {
    if (bytes >= half_page_ && bytes <= page_size_) return big_pages_;
    if (bytes == 0) return nullptr;
    if (bytes <= largest_small_block) return pool_for_class(bytes);
    return bytes < page_size_ ? big_pages_ : nullptr;
}

void paged_memory::free(void* block, std::size_t bytes) {
    if (bytes == page_size_ || (bytes >= half_page_ && bytes < page_size_)) {
        big_pages_->free(block);
        return;
    }
    if (bytes == 0) throw err::runtime_error("paged_memory::free(): cannot free a memory size of 0 bytes!");
    if (bytes <= largest_small_block) {
        pool_for_class(bytes)->free(block);
        return;
    }
    if (bytes >= page_size_) {
        heap_bytes_.fetch_sub(static_cast<int64_t>(bytes), std::memory_order_relaxed);
        ::operator delete(block);
        return;
    }
    big_pages_->free(block);
}

void paged_memory::release_unused() noexcept {
    // Pools that sources keep shares of keep their chunks; the spare goes until the next prefill.
    big_spare_->set(0);
    big_pages_->release_all_chunks_if_unused();
    for (std::size_t i = 0; i < small_pool_count; ++i) {
        small_spares_[i]->set(0);
        small_[i]->release_all_chunks_if_unused();
    }
}

int64_t paged_memory::get_bytes_in_use() const noexcept {
    int64_t sum = big_pages_->get_bytes_in_use() + get_heap_bytes();
    for (const memory::quick_allocator_impl* pool : small_) sum += pool->get_bytes_in_use();
    return sum;
}

int64_t paged_memory::get_bytes_reserved() const noexcept {
    int64_t sum = big_pages_->get_bytes_reserved() + get_heap_bytes();
    for (const memory::quick_allocator_impl* pool : small_) sum += pool->get_bytes_reserved();
    return sum;
}

void paged_memory::prefill(uint64_t megabytes) {
    if (get_bytes_in_use() != 0) keep_spare(megabytes);
}

void paged_memory::keep_spare(uint64_t megabytes) {
    if (megabytes == 0) return;
    for (std::size_t i = 0; i < small_pool_count; ++i) {
        small_spares_[i]->set(int64_t(small_[i]->get_blocks_per_chunk()));
        small_[i]->top_up_kept_blocks();
    }
    const uint64_t wanted = megabytes << 20;
    big_spare_->set(int64_t((wanted + page_size_ - 1) / page_size_));
    big_pages_->top_up_kept_blocks();
}

} // namespace quendel::filez
