#pragma once
// Reads a file object in many small pieces (headers, chunk headers, a few frames) while keeping
// one page of it in memory, so such reads cost no system call; large reads go straight to the
// file. Pages are aligned to the physical file, not to the window a sub-file shows, so readers
// of packed items hit the container's own pages. A reader belongs to one thread at a time; the
// pages and views it hands out may travel to others.
#include <cstdint>

#include "base/files/file.h"
#include "base/memory/data.h"
#include "base/memory/intrusive_ptr.h"
#include "base/memory/page.h"
#include "base/memory/quick_allocator.h"
#include "base/memory/reference_counter.h"

namespace files {

class basic_cached_file_reader : public memory::reference_counter {
public:
    explicit basic_cached_file_reader(uint64_t size) noexcept : size_(size) {}
    basic_cached_file_reader(const basic_cached_file_reader&) = delete;
    basic_cached_file_reader& operator=(const basic_cached_file_reader&) = delete;
    virtual ~basic_cached_file_reader() = default;

    // Copies up to count bytes from the position and moves it on; bytes_read is what came
    // (fewer only at the end of the file).
    virtual void read(void* destination, uint64_t count, uint64_t& bytes_read) = 0;
    // Up to count bytes from the position, a view into the cached page when the range lies in
    // one page, else a new buffer; null when nothing is left.
    virtual memory::data_ptr read_data(uint64_t count) = 0;
    // The page that holds position, made current; null at or beyond the end.
    virtual memory::data_page_ptr get_page(int64_t position) = 0;

    // Origins: 0 from the start, 1 from the position, 2 from the end (others from the start).
    // The target must lie inside [0, size): the end itself is refused too.
    void seek(int64_t offset, int32_t origin);

    int64_t get_position() const noexcept { return position_; }
    uint64_t size() const noexcept { return size_; }

protected:
    int64_t position_ = 0;
    uint64_t size_;
};

using cached_file_reader_ptr = memory::intrusive_ptr<basic_cached_file_reader>;

// A is a fixed-size block allocator of bytes; its block is the page, so the page size is the
// allocator's and can never outgrow the page buffer.
template <class A>
class cached_file_reader : public basic_cached_file_reader {
public:
    static constexpr uint64_t page_size = A::block_elements;
    using page_buffer = memory::mutable_data_ex<A>;

    // The file's size is taken once, here.
    explicit cached_file_reader(const file_ptr& source);

    void read(void* destination, uint64_t count, uint64_t& bytes_read) override;
    memory::data_ptr read_data(uint64_t count) override;
    memory::data_page_ptr get_page(int64_t position) override;

    const file_ptr& get_file() const noexcept { return file_; }
    // The page read last, or null.
    const memory::data_page_ptr& get_current_page() const noexcept { return page_; }

    CORVATH_POOLED_CLASS(cached_file_reader)

private:
    static_assert(sizeof(typename A::value_type) == 1 && page_size > 0);

    // The reader position where the page holding position begins (0 for the short first page
    // of a window that does not start on a page boundary).
    uint64_t page_start_of(uint64_t position) const noexcept;
    // Reads the page holding position and makes it current; null when no byte is there.
    memory::data_page_ptr load_page(uint64_t position);
    // Reads count bytes at position straight from the file, or throws failure.
    void read_direct(void* destination, uint64_t position, uint64_t count, const char* failure);
    // The current page when it holds every byte of [position, position + count).
    bool page_holds(uint64_t position, uint64_t count) const noexcept {
        return page_ && page_->get_data() && page_->contains(position, count);
    }

    file_ptr file_;
    memory::data_page_ptr page_;
    uint64_t base_offset_;
};

// The reader of every file the system walks in pages: 4096-byte pages from the page pool.
using page_cached_file_reader = cached_file_reader<memory::fix_size_quick_allocator<char, 4096>>;
extern template class cached_file_reader<memory::fix_size_quick_allocator<char, 4096>>;

} // namespace files
