#include "base/files/sub_file.h"

#include <string>

#include "base/err/assert.h"
#include "base/files/file_error.h"
#include "base/files/hdd_file.h"

namespace files {

namespace {

// start + size <= total, without overflow.
bool window_fits(uint64_t start, uint64_t size, uint64_t total) noexcept {
    return size <= total && start <= total - size;
}

} // namespace

sub_file::sub_file(const file_ptr& _original_file, uint64_t start, uint64_t size)
    : file(_original_file ? _original_file->get_access_type() : File_Read_Access), original_(_original_file),
      start_(start), size_(size) {
    CORVATH_ASSERT(_original_file != nullptr);
    const uint64_t total = original_->size();
    if (!window_fits(start, size, total) || start > uint64_t(INT64_MAX))
        throw error::file("sub_file::sub_file() the window lies outside the file! start: " + std::to_string(start) +
                              " size: " + std::to_string(size) + " file size: " + std::to_string(total),
                          std::string(), std::string());
    place_original();
}

sub_file::sub_file(const sub_file& other, const file_ptr& original)
    : file(other), original_(original), start_(other.start_), size_(other.size_) {
    place_original();
}

file_ptr sub_file::clone() {
    CORVATH_ASSERT(get_access_type() == ::files::File_Read_Access);
    return file_ptr(new sub_file(*this, original_->clone()));
}

void sub_file::place_original() { original_->seek(int64_t(start_) + position_, seek_from_start); }

void sub_file::seek(int64_t offset, int32_t origin) {
    const int64_t target = seek_target(offset, origin);
    if (target < 0 || uint64_t(target) > uint64_t(INT64_MAX) - start_)
        throw err::logic_error("sub_file::seek() FAILED! Position: " + std::to_string(target));
    position_ = target;
    place_original();
}

void sub_file::read(void* destination, uint64_t bytes_to_read, uint64_t& bytes_read) {
    bytes_read = 0;
    if (position_ < 0 || uint64_t(position_) >= size_)
        throw err::logic_error("sub_file::read() END OF FILE! cannot read more!");
    const uint64_t left = size_ - uint64_t(position_);
    // The underlying file may have been moved by a clone's owner; place it every time.
    place_original();
    original_->read(destination, bytes_to_read < left ? bytes_to_read : left, bytes_read);
    position_ += int64_t(bytes_read);
}

void sub_file::write(const void* source, uint64_t bytes_to_write, uint64_t& bytes_written) {
    bytes_written = 0;
    place_original();
    original_->write(source, bytes_to_write, bytes_written);
    position_ += int64_t(bytes_written);
    if (uint64_t(position_) > size_) size_ = uint64_t(position_);
}

shared_ifile::shared_ifile(const file_ptr& _file_data) : file_(_file_data) {
    CORVATH_ASSERT(_file_data != nullptr && _file_data->get_access_type() == File_Read_Access);
    disk_ = dynamic_cast<hdd_file*>(file_.get());
    size_ = file_->size();
    if (file_->get_position() != 0) file_->seek(0, seek_from_start);
}

uint64_t shared_ifile::read_at(void* destination, uint64_t offset, uint64_t count) {
    if (disk_) {
        const uint64_t got = disk_->read_at(destination, offset, count);
        if (got == 0)
            throw err::exception(error::with_path_and_reason("hdd_file::read() cannot read from file!",
                                                             disk_->get_filepath().get_path(), 0) +
                                 "\nreason: nothing left to read at byte " + std::to_string(offset));
        return got;
    }
    platform::sys::scoped_lock<platform::sys::critical_region> hold(lock_);
    if (position_ != offset) {
        file_->seek(int64_t(offset), seek_from_start);
        position_ = offset;
    }
    uint64_t got = 0;
    file_->read(destination, count, got);
    position_ += got;
    return got;
}

shared_file_access::shared_file_access(shared_ifile* shared_data, uint64_t start, uint64_t size)
    : file(File_Read_Access), shared_(shared_data), start_(start), size_(size) {
    if (!shared_data || !window_fits(start, size, shared_data->size()))
        throw error::file("cannot access data area of file! the file might be corrupt!", std::string(), std::string());
}

void shared_file_access::read(void* destination, uint64_t bytes_to_read, uint64_t& bytes_read) {
    bytes_read = 0;
    if (position_ < 0 || uint64_t(position_) >= size_)
        throw err::exception("shared_file_access::read() END OF FILE! cannot read more! position: " +
                             std::to_string(uint64_t(position_)) + " size: " + std::to_string(size_));
    const uint64_t left = size_ - uint64_t(position_);
    bytes_read = shared_->read_at(destination, start_ + uint64_t(position_), bytes_to_read < left ? bytes_to_read : left);
    position_ += int64_t(bytes_read);
}

void shared_file_access::write(const void*, uint64_t, uint64_t& bytes_written) {
    bytes_written = 0;
    throw err::exception("shared_file_access::write() writing in shared readonly files is not allowed!!!");
}

file_ptr shared_file_access::clone() { return file_ptr(new shared_file_access(shared_, start_, size_)); }

} // namespace files
