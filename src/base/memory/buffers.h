#pragma once
// A set of equally long channel arrays in one heap block: a table of channel pointers first,
// then the arrays, each starting on a 16-byte boundary and one 16-byte-rounded stride apart,
// so vector loops may run over whole groups up to the stride. The block comes from a memory
// source: the heap unless the owner names another (the voices' scratch takes sample memory).
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "base/err/assert.h"
#include "base/memory/dynamic_memory.h"

namespace memory {

template <class T = float>
class buffers {
public:
    buffers(uint64_t _size, uint64_t _count, dynamic_memory& source = heap_memory::instance())
        : source_(&source), size_(_size), count_(_count) {
        CORVATH_ASSERT(_size != 0 && _count != 0);
        stride_ = stride_for(size_);
        allocate(block_bytes_for(stride_, count_));
    }
    buffers(const buffers&) = delete;
    buffers& operator=(const buffers&) = delete;
    buffers(buffers&& other) noexcept { take(other); }
    buffers& operator=(buffers&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~buffers() { release(); }

    uint64_t size() const noexcept { return size_; }
    uint64_t count() const noexcept { return count_; }
    uint64_t stride() const noexcept { return stride_; }
    uint64_t block_bytes() const noexcept { return block_bytes_; }

    T* get(uint64_t _index) const noexcept {
        CORVATH_ASSERT(_index < count());
        return table_[_index];
    }
    T* operator[](uint64_t index) const noexcept { return get(index); }
    // The pointer table, for code that takes channel pointer arrays.
    T* const* channels() const noexcept { return table_; }

    // New frame count for every channel. The block is replaced only when it is too small;
    // contents are not kept either way.
    void resize(uint64_t _size) {
        CORVATH_ASSERT(_size != 0);
        const uint64_t stride = stride_for(_size);
        const uint64_t bytes = block_bytes_for(stride, count_);
        if (bytes > block_bytes_) {
            void* old = block_;
            const uint64_t old_bytes = block_bytes_;
            allocate(bytes);
            source_->free(old, old_bytes);
        }
        size_ = _size;
        stride_ = stride;
        build_table();
    }

    static uint64_t stride_for(uint64_t size) noexcept { return (size * sizeof(T) + 15) & ~uint64_t(15); }
    static uint64_t block_bytes_for(uint64_t stride, uint64_t count) noexcept {
        return (stride + sizeof(T*)) * count + 32;
    }

private:
    void allocate(uint64_t bytes) {
        block_ = source_->allocate(bytes);
        block_bytes_ = bytes;
        build_table();
    }
    void build_table() noexcept {
        table_ = static_cast<T**>(block_);
        const auto table_end = reinterpret_cast<uintptr_t>(table_ + count_);
        auto* first = reinterpret_cast<char*>((table_end + 15) & ~uintptr_t(15));
        for (uint64_t i = 0; i < count_; ++i) table_[i] = reinterpret_cast<T*>(first + i * stride_);
    }
    void release() noexcept {
        if (block_) source_->free(block_, block_bytes_);
        block_ = nullptr;
        table_ = nullptr;
    }
    void take(buffers& other) noexcept {
        source_ = other.source_;
        size_ = std::exchange(other.size_, 0);
        count_ = std::exchange(other.count_, 0);
        stride_ = std::exchange(other.stride_, 0);
        block_bytes_ = std::exchange(other.block_bytes_, 0);
        block_ = std::exchange(other.block_, nullptr);
        table_ = std::exchange(other.table_, nullptr);
    }

    dynamic_memory* source_ = &heap_memory::instance();
    uint64_t size_ = 0;
    uint64_t count_ = 0;
    uint64_t stride_ = 0;
    uint64_t block_bytes_ = 0;
    void* block_ = nullptr;
    T** table_ = nullptr;
};

} // namespace memory
