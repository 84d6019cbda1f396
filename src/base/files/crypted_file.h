#pragma once
// A file view that unscrambles what it reads from another file and scrambles what it writes,
// inside a window of file positions. The key byte of each byte follows its absolute file
// position, so reading in pieces of any size, in any order, gives the same bytes as reading
// at once. The key of our own files is in crypted_file_key.h.
#include <cstdint>
#include <string>

#include "base/files/file.h"

namespace cryption {

// Exclusive-or with a repeating key: scrambling and unscrambling are the same operation.
class easy_crypt {
public:
    // Changes the bytes of buffer, which hold the file positions from position on, that lie
    // inside [window_start, window_end): each with key[file position mod key length].
    static void apply(void* buffer, uint64_t count, int64_t position, int64_t window_start,
                      int64_t window_end, const std::string& key) noexcept;
};

namespace files {

template <class Crypt> class crypted_file : public ::files::file {
public:
    // _file must not be null; an empty key throws err::logic_error. The view reads and
    // writes at _file's position.
    crypted_file(const ::files::file_ptr& _file, int64_t window_start, int64_t window_end,
                 const std::string& key, void* user_data = nullptr);
    ~crypted_file() override;

    void seek(int64_t offset, int32_t origin) override;
    void read(void* destination, uint64_t bytes_to_read, uint64_t& bytes_read) override;
    // The caller's bytes stay as they are: a scrambled copy is written.
    void write(const void* source, uint64_t bytes_to_write, uint64_t& bytes_written) override;
    uint64_t size() override { return file_->size(); }
    // Over a clone of the underlying file, at this view's position.
    ::files::file_ptr clone() override;
    uint64_t get_base_offset() override { return file_->get_base_offset(); }

    void* get_user_data() const noexcept { return user_data_; }

private:
    ::files::file_ptr file_;
    int64_t window_start_;
    int64_t window_end_;
    std::string key_;
    void* user_data_;
};

extern template class crypted_file<easy_crypt>;

} // namespace files
} // namespace cryption
