#pragma once
// The memory of the pitch-and-time voices' input scratch: blocks of two sizes from pools that
// are reserved with the voices, so that a voice started or rendered on the audio thread takes
// nothing from the heap. A request larger than the large block, or one the pools cannot serve
// on the audio thread, throws err::runtime_error there (the voice ends and is counted as failed);
// elsewhere it comes from the pools, grown as needed, or from the heap.
#include <cstddef>
#include <cstdint>

#include "base/memory/dynamic_memory.h"

namespace dsp::sampler {

class synthesis_scratch_memory final : public memory::dynamic_memory {
public:
    // A voice's first scratch: 512 frames of up to three channels.
    static constexpr uint64_t small_block = 8192;
    // What a synthesis asking for more input at once grows into.
    static constexpr uint64_t large_block = 65536;

    static synthesis_scratch_memory& instance();

    void* allocate(std::size_t bytes) override;
    void free(void* block, std::size_t bytes) override;
    uint64_t get_max_size() const noexcept override { return ~uint64_t(0); }
    void release_unused() noexcept override {}
    int64_t get_bytes_in_use() const noexcept override;
    int64_t get_bytes_reserved() const noexcept override;

    // Keeps small_count first scratches and large_count grown ones spare, beside what other
    // owners keep in the same pools, and tops the pools up to them; not on the audio thread.
    void reserve(uint64_t small_count, uint64_t large_count);
    // Whether the scratches taken since the last top-up have eaten into the spare.
    bool holds_reserve() const noexcept;
    // Whether a voice's first scratch of that many bytes can be had now without the heap.
    bool can_serve(std::size_t bytes) const noexcept;

private:
    synthesis_scratch_memory();
};

} // namespace dsp::sampler
