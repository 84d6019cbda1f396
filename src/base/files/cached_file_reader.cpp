#include "base/files/cached_file_reader.h"

#include <cstring>

#include "base/err/assert.h"
#include "base/err/exception.h"

namespace files {

namespace {

constexpr const char* read_failed = "cached_file_reader::read failed!";
constexpr const char* read_data_failed = "cached_file_reader::read_data failed!";

uint64_t smaller(uint64_t a, uint64_t b) noexcept { return a < b ? a : b; }

} // namespace

void basic_cached_file_reader::seek(int64_t offset, int32_t origin) {
    int64_t from = 0;
    if (origin == seek_from_current)
        from = position_;
    else if (origin == seek_from_end)
        from = int64_t(size_);
    int64_t target;
    // A sum past the 64-bit range lies past the end (or before the start) all the same.
    if (__builtin_add_overflow(from, offset, &target)) target = offset > 0 ? INT64_MAX : -1;
    if (target < 0) throw err::logic_error("cached_file_reader::seek() Underflow Error!");
    if (uint64_t(target) >= size_) throw err::logic_error("cached_file_reader::seek() Overflow Error!");
    position_ = target;
}

template <class A>
cached_file_reader<A>::cached_file_reader(const file_ptr& source)
    : basic_cached_file_reader(0), file_(source), base_offset_(source ? source->get_base_offset() : 0) {
    CORVATH_ASSERT(source != nullptr);
    // Positions are signed; no real file comes near the limit.
    size_ = smaller(file_->size(), uint64_t(INT64_MAX));
}

template <class A>
uint64_t cached_file_reader<A>::page_start_of(uint64_t position) const noexcept {
    const uint64_t aligned = (position + base_offset_) / page_size * page_size;
    return aligned > base_offset_ ? aligned - base_offset_ : 0;
}

template <class A>
memory::data_page_ptr cached_file_reader<A>::load_page(uint64_t position) {
    const uint64_t start = page_start_of(position);
    if (start >= size_) return nullptr;
    const uint64_t aligned = (position + base_offset_) / page_size * page_size;
    const uint64_t end = smaller(size_, aligned + page_size - base_offset_);
    const uint64_t length = end - start;

    memory::intrusive_ptr<page_buffer> buffer(new page_buffer(page_size, length));
    if (file_->get_position() != int64_t(start)) file_->seek(int64_t(start), seek_from_start);
    uint64_t got = 0;
    file_->read(buffer->get_mutable_data(), length, got);
    // A file that shrank since the reader was made gives a short page, or none.
    if (got == 0) return nullptr;
    buffer->set_size(smaller(got, length));
    page_ = new memory::data_page(start, start + buffer->get_size(), memory::data_ptr(buffer));
    return page_;
}

template <class A>
void cached_file_reader<A>::read_direct(void* destination, uint64_t position, uint64_t count, const char* failure) {
    if (file_->get_position() != int64_t(position)) file_->seek(int64_t(position), seek_from_start);
    uint64_t done = 0;
    while (done < count) {
        uint64_t got = 0;
        file_->read(static_cast<uint8_t*>(destination) + done, count - done, got);
        if (got == 0) break;
        done += got;
    }
    if (done != count) throw err::runtime_error(failure);
}

template <class A>
void cached_file_reader<A>::read(void* destination, uint64_t count, uint64_t& bytes_read) {
    bytes_read = 0;
    const uint64_t wanted = smaller(count, size_ - uint64_t(position_));
    if (wanted == 0) return;
    auto* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;

    // The head from the page we already hold.
    if (page_ && page_->get_data() && page_->contains(uint64_t(position_))) {
        done = smaller(wanted, page_->get_end() - uint64_t(position_));
        std::memcpy(out, page_->bytes_at(uint64_t(position_)), done);
        position_ += int64_t(done);
    }
    if (done == wanted) {
        bytes_read = done;
        return;
    }

    // Whole pages before the page of the last byte go straight to the destination...
    const uint64_t last_page = page_start_of(uint64_t(position_) + (wanted - done) - 1);
    if (uint64_t(position_) < last_page) {
        const uint64_t direct = last_page - uint64_t(position_);
        read_direct(out + done, uint64_t(position_), direct, read_failed);
        done += direct;
        position_ += int64_t(direct);
    }

    // ...and the tail comes from that page, which stays cached for the reads that follow.
    const uint64_t rest = wanted - done;
    const memory::data_page_ptr tail = load_page(uint64_t(position_));
    if (!tail || !tail->contains(uint64_t(position_), rest)) throw err::runtime_error(read_failed);
    std::memcpy(out + done, tail->bytes_at(uint64_t(position_)), rest);
    position_ += int64_t(rest);
    bytes_read = wanted;
}

template <class A>
memory::data_ptr cached_file_reader<A>::read_data(uint64_t count) {
    const uint64_t wanted = smaller(count, size_ - uint64_t(position_));
    if (wanted == 0) return nullptr;
    const uint64_t position = uint64_t(position_);

    if (!page_holds(position, wanted)) {
        if (page_start_of(position + wanted - 1) > position) {
            // The range spans pages: it is copied into a buffer of its own.
            memory::intrusive_ptr<memory::heap_data> buffer(new memory::heap_data(wanted, wanted));
            uint64_t got = 0;
            read(buffer->get_mutable_data(), wanted, got);
            buffer->set_size(got);
            return buffer;
        }
        load_page(position);
        if (!page_holds(position, wanted)) throw err::runtime_error(read_data_failed);
    }
    memory::data_ptr view(new memory::child_data_reference(page_->get_data(), position - page_->get_start(), wanted));
    position_ += int64_t(wanted);
    return view;
}

template <class A>
memory::data_page_ptr cached_file_reader<A>::get_page(int64_t position) {
    if (position < 0 || uint64_t(position) >= size_) return nullptr;
    if (page_ && page_->get_data() && page_->contains(uint64_t(position))) return page_;
    return load_page(uint64_t(position));
}

template class cached_file_reader<memory::fix_size_quick_allocator<char, 4096>>;

} // namespace files
