#include "audio/pitchtime/scratch_buffers.h"

#include "base/err/assert.h"
#include "base/memory/buffers.h"

namespace elastique {

namespace {

using layout = memory::buffers<float>;

} // namespace

scratch_buffers::scratch_buffers(memory::dynamic_memory& allocator, uint64_t _size, uint64_t _count)
    : allocator_(&allocator), size_(_size), count_(_count) {
    CORVATH_ASSERT(_size != 0 && _count != 0);
    stride_ = layout::stride_for(size_);
    block_bytes_ = layout::block_bytes_for(stride_, count_);
    block_ = allocator_->allocate(block_bytes_);
    lay_out();
}

scratch_buffers::~scratch_buffers() { allocator_->free(block_, block_bytes_); }

void scratch_buffers::grow(uint64_t _size) {
    CORVATH_ASSERT(_size != 0);
    if (_size <= size_) return;
    const uint64_t stride = layout::stride_for(_size);
    const uint64_t bytes = layout::block_bytes_for(stride, count_);
    if (bytes > block_bytes_) {
        void* block = allocator_->allocate(bytes);
        allocator_->free(block_, block_bytes_);
        block_ = block;
        block_bytes_ = bytes;
    }
    size_ = _size;
    stride_ = stride;
    lay_out();
}

void scratch_buffers::lay_out() noexcept {
    table_ = static_cast<float**>(block_);
    const auto table_end = reinterpret_cast<uintptr_t>(table_ + count_);
    auto* first = reinterpret_cast<char*>((table_end + 15) & ~uintptr_t(15));
    for (uint64_t i = 0; i < count_; ++i) table_[i] = reinterpret_cast<float*>(first + i * stride_);
}

} // namespace elastique
