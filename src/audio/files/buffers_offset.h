#pragma once
// The channel pointers a read fills: the caller's pointers, each moved on by the frames
// written so far. Up to ten are held inline; more go to the heap.
#include <cstdint>
#include <memory>

namespace memory {

class buffers_offset {
public:
    static constexpr uint64_t inline_buffers = 10;

    // A null buffer stays null (its channel is skipped).
    buffers_offset(float* const* buffers, uint64_t buffers_count, uint64_t offset = 0);
    buffers_offset(const buffers_offset&) = delete;
    buffers_offset& operator=(const buffers_offset&) = delete;

    float* const* get() const noexcept { return pointers_; }
    uint64_t size() const noexcept { return count_; }
    void advance(uint64_t frames) noexcept;

private:
    float* inline_[inline_buffers] = {};
    std::unique_ptr<float*[]> heap_;
    float** pointers_;
    uint64_t count_;
};

} // namespace memory
