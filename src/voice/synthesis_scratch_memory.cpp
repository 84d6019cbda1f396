#include "voice/synthesis_scratch_memory.h"

#include <algorithm>
#include <new>
#include <string>

#include "audio/cache/audio_sample_source.h"
#include "base/err/exception.h"
#include "base/memory/quick_allocator.h"

namespace dsp::sampler {

namespace {

// Pools of blocks past the size classes are made once and kept: every call would make another.
memory::quick_allocator_impl& small_pool() {
    static memory::quick_allocator_impl& pool =
        memory::get_quick_allocator(synthesis_scratch_memory::small_block, 64, 1);
    return pool;
}

memory::quick_allocator_impl& large_pool() {
    static memory::quick_allocator_impl& pool =
        memory::get_quick_allocator(synthesis_scratch_memory::large_block, 4, 1);
    return pool;
}

// What reserve keeps spare in either pool.
memory::kept_blocks& small_spare() {
    static memory::kept_blocks kept(small_pool());
    return kept;
}

memory::kept_blocks& large_spare() {
    static memory::kept_blocks kept(large_pool());
    return kept;
}

memory::quick_allocator_impl* pool_for(std::size_t bytes) {
    if (bytes <= synthesis_scratch_memory::small_block) return &small_pool();
    if (bytes <= synthesis_scratch_memory::large_block) return &large_pool();
    return nullptr;
}

} // namespace

synthesis_scratch_memory::synthesis_scratch_memory() {
    small_pool();
    large_pool();
}

synthesis_scratch_memory& synthesis_scratch_memory::instance() {
    static synthesis_scratch_memory memory;
    return memory;
}

void* synthesis_scratch_memory::allocate(std::size_t bytes) {
    memory::quick_allocator_impl* pool = pool_for(bytes);
    if (audio::audio_thread_scope::active() && (pool == nullptr || pool->get_free_blocks() <= 0))
        throw err::runtime_error("synthesis_scratch_memory::allocate() no reserved block for " +
                                 std::to_string(bytes) + " bytes on the audio thread!");
    return pool != nullptr ? pool->allocate() : ::operator new(bytes);
}

void synthesis_scratch_memory::free(void* block, std::size_t bytes) {
    if (memory::quick_allocator_impl* pool = pool_for(bytes)) pool->free(block);
    else ::operator delete(block);
}

int64_t synthesis_scratch_memory::get_bytes_in_use() const noexcept {
    return small_pool().get_bytes_in_use() + large_pool().get_bytes_in_use();
}

int64_t synthesis_scratch_memory::get_bytes_reserved() const noexcept {
    return small_pool().get_bytes_reserved() + large_pool().get_bytes_reserved();
}

void synthesis_scratch_memory::reserve(uint64_t small_count, uint64_t large_count) {
    small_spare().set(std::max(small_spare().get(), int64_t(small_count)));
    large_spare().set(std::max(large_spare().get(), int64_t(large_count)));
    small_pool().top_up_kept_blocks();
    large_pool().top_up_kept_blocks();
}

bool synthesis_scratch_memory::holds_reserve() const noexcept {
    return small_pool().holds_kept_blocks() && large_pool().holds_kept_blocks();
}

bool synthesis_scratch_memory::can_serve(std::size_t bytes) const noexcept {
    const memory::quick_allocator_impl* pool = pool_for(bytes);
    return pool != nullptr && pool->get_free_blocks() > 0;
}

} // namespace dsp::sampler
