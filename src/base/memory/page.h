#pragma once
// One cached stretch of a file: the reader positions [start, end) and the buffer holding those
// bytes. Pages are shared between threads (atomic count); their bytes never change once read.
#include <cstdint>
#include <utility>

#include "base/memory/data.h"
#include "base/memory/intrusive_ptr.h"
#include "base/memory/reference_counter.h"

namespace memory {

template <class D>
class page : public reference_counter_ex {
public:
    page(uint64_t start, uint64_t end, D data) noexcept : start_(start), end_(end), data_(std::move(data)) {}
    page(const page&) = delete;
    page& operator=(const page&) = delete;
    virtual ~page() = default;

    uint64_t get_start() const noexcept { return start_; }
    uint64_t get_end() const noexcept { return end_; }
    uint64_t get_size() const noexcept { return end_ - start_; }
    const D& get_data() const noexcept { return data_; }

    bool contains(uint64_t position) const noexcept { return position >= start_ && position < end_; }
    // Every byte of [position, position + count), with no sum that could wrap around.
    bool contains(uint64_t position, uint64_t count) const noexcept {
        return position >= start_ && position <= end_ && count <= end_ - position;
    }

protected:
    uint64_t start_;
    uint64_t end_;
    D data_;
};

class data_page : public page<intrusive_ptr<data>> {
public:
    using page::page;

    // The page's bytes from a reader position inside it.
    const uint8_t* bytes_at(uint64_t position) const noexcept { return data_->get_data() + (position - start_); }

    CORVATH_POOLED_CLASS(data_page)
};

using data_page_ptr = intrusive_ptr<data_page>;

} // namespace memory
