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
      big_pages_(&memory::get_quick_allocator(page_size_, 256, 0)) {
    for (std::size_t i = 0; i < small_pool_count; ++i)
        small_[i] = &memory::get_quick_allocator(k_small_pools[i].block_size, k_small_pools[i].blocks_per_chunk, 0);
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

void paged_memory::reserve_blocks(std::size_t bytes, uint64_t count) {
    if (bytes == 0 || count == 0) return;
    memory::quick_allocator_impl* pool = nullptr;
    if (bytes >= half_page_ && bytes <= page_size_) pool = big_pages_;
    else if (bytes <= largest_small_block) pool = pool_for_class(bytes);
    else if (bytes < page_size_) pool = big_pages_;
    if (pool == nullptr) return;
    while (pool->get_free_blocks() < static_cast<int64_t>(count)) pool->grow();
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
    big_pages_->release_all_chunks_if_unused();
    for (memory::quick_allocator_impl* pool : small_) pool->release_all_chunks_if_unused();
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
    if (megabytes == 0 || get_bytes_in_use() == 0) return;
    for (memory::quick_allocator_impl* pool : small_)
        if (pool->get_free_blocks() <= static_cast<int64_t>(pool->get_blocks_per_chunk()) - 1) pool->grow();
    const int64_t wanted = static_cast<int64_t>(megabytes) << 20;
    while (big_pages_->get_bytes_reserved() - big_pages_->get_bytes_in_use() < wanted) big_pages_->grow();
}

} // namespace quendel::filez
