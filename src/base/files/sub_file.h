#pragma once
// Windows onto other files. A sub_file is a window of one file object that grows while it is
// written. A shared_file_access is a read-only window onto one physical file that any number
// of threads read at once (every item of a sample package is read this way). Windows that do
// not fit into their file are refused with an error.
#include <cstdint>

#include "base/files/file.h"
#include "sys/critical_region.h"

namespace files {

class hdd_file;

class sub_file : public file {
public:
    // A window of size bytes from start; it must lie inside the underlying file.
    sub_file(const file_ptr& _original_file, uint64_t start, uint64_t size);

    void seek(int64_t offset, int32_t origin) override;
    void read(void* destination, uint64_t bytes_to_read, uint64_t& bytes_read) override;
    // Writes at the position; the window grows when the position passes its end.
    void write(const void* source, uint64_t bytes_to_write, uint64_t& bytes_written) override;
    uint64_t size() override { return size_; }
    file_ptr clone() override;
    uint64_t get_base_offset() override { return original_->get_base_offset() + start_; }

private:
    sub_file(const sub_file& other, const file_ptr& original);
    // Places the underlying file at the window's position.
    void place_original();

    file_ptr original_;
    uint64_t start_;
    uint64_t size_;
};

// The shared state of the accessors of one physical file. Disk files are read with positioned
// reads and no lock; other files are moved and read under a lock, one reader at a time.
class shared_ifile {
public:
    explicit shared_ifile(const file_ptr& _file_data);
    shared_ifile(const shared_ifile&) = delete;
    shared_ifile& operator=(const shared_ifile&) = delete;

    // Reads up to count bytes at offset; fewer only at the end of the file.
    uint64_t read_at(void* destination, uint64_t offset, uint64_t count);

    uint64_t size() const noexcept { return size_; }
    uint64_t get_base_offset() { return file_->get_base_offset(); }

private:
    file_ptr file_;
    hdd_file* disk_ = nullptr; // the same file when it is a disk file
    platform::sys::critical_region lock_;
    uint64_t size_;
    uint64_t position_ = 0;
};

class shared_file_access : public file {
public:
    // shared_data must outlive the accessor. A window that does not fit throws files::error::file.
    shared_file_access(shared_ifile* shared_data, uint64_t start, uint64_t size);

    void seek(int64_t offset, int32_t origin) override { position_ = seek_target(offset, origin); }
    void read(void* destination, uint64_t bytes_to_read, uint64_t& bytes_read) override;
    void write(const void* source, uint64_t bytes_to_write, uint64_t& bytes_written) override;
    uint64_t size() override { return size_; }
    file_ptr clone() override;
    uint64_t get_base_offset() override { return shared_->get_base_offset() + start_; }

private:
    shared_ifile* shared_;
    uint64_t start_;
    uint64_t size_;
};

} // namespace files
