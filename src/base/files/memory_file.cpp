#include "base/files/memory_file.h"

#include <cstring>

#include "base/err/assert.h"
#include "base/err/exception.h"

namespace files {

namespace {

// Smallest page; every new page is at least as large as everything before it, so a file
// written in small pieces keeps few pages and the page lookup stays short.
constexpr uint64_t min_page_bytes = 4096;

} // namespace

uint64_t paged_memory_vector::size() {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    return size_;
}

void paged_memory_vector::extend(uint64_t end) {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    if (end > capacity_) {
        uint64_t bytes = end - capacity_;
        if (bytes < capacity_) bytes = capacity_;
        if (bytes < min_page_bytes) bytes = min_page_bytes;
        pages_.push_back(memory::intrusive_ptr<page>(new page(capacity_, bytes, 1)));
        capacity_ += bytes;
    }
    if (end > size_) size_ = end;
}

paged_memory_vector::page_reference paged_memory_vector::get(uint64_t position) {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    if (position < size_)
        for (page& p : pages_)
            if (p.contains(position)) return page_reference(&p, position);
    throw err::runtime_error("paged_memory_vector::get() can't get the requested page!");
}

memory_file::memory_file() : file(File_Write_Access), storage_(new paged_memory_vector) { storage_->add_share(); }

memory_file::memory_file(const memory_file& other) : file(other), storage_(other.storage_) { storage_->add_share(); }

memory_file::~memory_file() {
    if (storage_->remove_share() == 0) delete storage_;
}

file_ptr memory_file::clone() { return file_ptr(new memory_file(*this)); }

void memory_file::seek(int64_t offset, int32_t origin) { position_ = seek_target(offset, origin); }

template <class Copy>
void memory_file::copy_pages(uint64_t count, Copy copy) {
    uint64_t done = 0;
    do {
        if (position_ < 0) throw err::runtime_error("paged_memory_vector::get() can't get the requested page!");
        const paged_memory_vector::page_reference ref = storage_->get(uint64_t(position_));
        const uint64_t in_page = ref.get_end() - ref.get_first();
        const uint64_t step = count - done < in_page ? count - done : in_page;
        copy(ref.get_buffer(0), done, step);
        done += step;
        position_ += int64_t(step);
    } while (done < count);
}

void memory_file::read(void* _destination, uint64_t _bytes_to_read, uint64_t& bytes_read) {
    CORVATH_ASSERT(_destination != 0);
    CORVATH_ASSERT(_bytes_to_read != 0);
    bytes_read = 0;
    const uint64_t end = storage_->size();
    uint64_t count = _bytes_to_read;
    if (position_ >= 0 && uint64_t(position_) < end && count > end - uint64_t(position_))
        count = end - uint64_t(position_);
    auto* out = static_cast<char*>(_destination);
    copy_pages(count, [out](char* page_bytes, uint64_t done, uint64_t step) { std::memcpy(out + done, page_bytes, step); });
    bytes_read = count;
}

void memory_file::write(const void* _source, uint64_t _bytes_to_write, uint64_t& bytes_written) {
    CORVATH_ASSERT(_source != 0);
    CORVATH_ASSERT(_bytes_to_write != 0);
    bytes_written = 0;
    if (position_ < 0 || uint64_t(position_) > UINT64_MAX - _bytes_to_write)
        throw err::runtime_error("paged_memory_vector::get() can't get the requested page!");
    storage_->extend(uint64_t(position_) + _bytes_to_write);
    const auto* in = static_cast<const char*>(_source);
    copy_pages(_bytes_to_write,
               [in](char* page_bytes, uint64_t done, uint64_t step) { std::memcpy(page_bytes, in + done, step); });
    bytes_written = _bytes_to_write;
}

} // namespace files
