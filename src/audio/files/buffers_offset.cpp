#include "audio/files/buffers_offset.h"

#include "base/err/assert.h"

namespace memory {

buffers_offset::buffers_offset(float* const* buffers, uint64_t buffers_count, uint64_t offset)
    : pointers_(inline_), count_(buffers_count) {
    CORVATH_ASSERT(buffers_count > 0);
    if (count_ > inline_buffers) {
        heap_.reset(new float*[count_]);
        pointers_ = heap_.get();
    }
    for (uint64_t k = 0; k < count_; ++k) pointers_[k] = buffers[k] ? buffers[k] + offset : nullptr;
}

void buffers_offset::advance(uint64_t frames) noexcept {
    for (uint64_t k = 0; k < count_; ++k)
        if (pointers_[k]) pointers_[k] += frames;
}

} // namespace memory
