#pragma once
// The renderer's input scratch: equally long float rows for every channel in one block taken
// from a given memory source, laid out as memory::buffers lays out its heap block (channel
// pointer table first, rows on 16-byte boundaries one 16-byte-rounded stride apart).
#include <cstdint>

#include "base/memory/dynamic_memory.h"

namespace elastique {

class scratch_buffers {
public:
    // Frames per row and rows; both must be above 0.
    scratch_buffers(memory::dynamic_memory& allocator, uint64_t _size, uint64_t _count);
    scratch_buffers(const scratch_buffers&) = delete;
    scratch_buffers& operator=(const scratch_buffers&) = delete;
    ~scratch_buffers();

    uint64_t size() const noexcept { return size_; }
    uint64_t count() const noexcept { return count_; }
    uint64_t stride() const noexcept { return stride_; }
    uint64_t block_bytes() const noexcept { return block_bytes_; }
    float* const* channels() const noexcept { return table_; }

    // At least that many frames per row. A new block is taken (and the old one given back)
    // only when the rows no longer fit the current one; contents are not kept.
    void grow(uint64_t _size);

private:
    void lay_out() noexcept;

    memory::dynamic_memory* allocator_;
    uint64_t size_;
    uint64_t count_;
    uint64_t stride_;
    uint64_t block_bytes_;
    void* block_ = nullptr;
    float** table_ = nullptr;
};

} // namespace elastique
