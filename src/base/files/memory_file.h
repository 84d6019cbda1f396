#pragma once
// Growable files held in memory pages. Clones share one storage and see each other's writes;
// a spin lock guards the page list and the size, so clones may be read on other threads while
// one of them appends. Bytes never written (a gap left by seeking past the end) read as zeros.
#include <atomic>
#include <cstdint>

#include "base/containers/item_list.h"
#include "base/files/file.h"
#include "base/memory/data_page.h"
#include "sys/spin_lock.h"

namespace files {

class paged_memory_vector {
public:
    using page = memory::CBuffersDataPage<char, std::allocator<char>>;
    using page_reference = memory::buffers_data_page_reference_ex<char, 10, std::allocator<char>>;

    paged_memory_vector() = default;
    paged_memory_vector(const paged_memory_vector&) = delete;
    paged_memory_vector& operator=(const paged_memory_vector&) = delete;

    uint64_t size();
    // Makes the bytes up to end exist, growing the size to it when it is larger.
    void extend(uint64_t end);
    // The page holding position, counted, from position on; throws when position is at or
    // beyond the size.
    page_reference get(uint64_t position);

    int64_t add_share() noexcept { return share_count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    int64_t remove_share() noexcept { return share_count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
    Container::counting_list<page> pages_;
    uint64_t size_ = 0;     // bytes written so far
    uint64_t capacity_ = 0; // end of the last page; pages grow geometrically beyond the size
    std::atomic<int64_t> share_count_{0};
    platform::sys::spin_lock lock_;
};

class memory_file : public file {
public:
    memory_file();
    ~memory_file() override;

    void seek(int64_t offset, int32_t origin) override;
    // Reads what lies between the position and the size; a read at or beyond the size throws.
    void read(void* _destination, uint64_t _bytes_to_read, uint64_t& bytes_read) override;
    void write(const void* _source, uint64_t _bytes_to_write, uint64_t& bytes_written) override;
    uint64_t size() override { return storage_->size(); }
    file_ptr clone() override;

private:
    explicit memory_file(const memory_file& other);
    // Copies between the storage and a buffer, page by page, from the position on.
    template <class Copy>
    void copy_pages(uint64_t count, Copy copy);

    paged_memory_vector* storage_;
};

} // namespace files
