#pragma once
// The one interface through which the system reads and writes bytes: a counted object with
// an access type and a position of its own. Holders share it through file_ptr.
#include <cstdint>

#include "base/memory/intrusive_ptr.h"
#include "base/memory/reference_counter.h"

namespace files {

enum access_type : int32_t {
    File_Read_Access = 1,
    File_Write_Access = 2,
};

enum seek_origin : int32_t {
    seek_from_start = 0,
    seek_from_current = 1,
    seek_from_end = 2,
};

class file;
using file_ptr = memory::intrusive_ptr<file>;

class file : public memory::reference_counter_ex {
public:
    explicit file(int32_t access) noexcept : access_type_(access) {}
    // Takes only the other's access type.
    file(const file& other) noexcept : memory::reference_counter_ex(), access_type_(other.access_type_) {}
    file& operator=(const file&) = delete;
    virtual ~file() = default;

    // Origins: 0 from the start, 1 from the position, 2 from the end; others from the start.
    virtual void seek(int64_t offset, int32_t origin) = 0;
    virtual void read(void* destination, uint64_t bytes_to_read, uint64_t& bytes_read) = 0;
    virtual void write(const void* source, uint64_t bytes_to_write, uint64_t& bytes_written) = 0;
    virtual uint64_t size() = 0;
    // A new object on the same data with its own position 0.
    virtual file_ptr clone() = 0;
    // Where this file's first byte lies inside the physical file beneath it.
    virtual uint64_t get_base_offset() { return 0; }

    int32_t get_access_type() const noexcept { return access_type_; }
    int64_t get_position() const noexcept { return position_; }

protected:
    // The target of a seek, counted as origin says from this file's size and position.
    int64_t seek_target(int64_t offset, int32_t origin);

    int32_t access_type_;
    int64_t position_ = 0;
};

} // namespace files
