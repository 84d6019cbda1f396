#pragma once
// The renderer's input scratch: one row per channel in one block of the given memory source,
// laid out as every channel buffer set is. Rows only ever grow.
#include <cstdint>

#include "base/memory/buffers.h"
#include "base/memory/dynamic_memory.h"

namespace elastique {

class scratch_buffers : public memory::buffers<float> {
public:
    // Frames per row and rows; both must be above 0.
    scratch_buffers(memory::dynamic_memory& allocator, uint64_t _size, uint64_t _count)
        : memory::buffers<float>(_size, _count, allocator) {}

    // At least that many frames per row; a new block is taken only when they no longer fit.
    // Contents are not kept.
    void grow(uint64_t _size) {
        if (_size > size()) resize(_size);
    }
};

} // namespace elastique
