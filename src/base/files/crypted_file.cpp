#include "base/files/crypted_file.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/err/assert.h"
#include "base/err/exception.h"

namespace cryption {

namespace {

// Writes are scrambled through a copy of at most this size.
constexpr uint64_t write_piece = 1u << 16;

} // namespace

void easy_crypt::apply(void* buffer, uint64_t count, int64_t position, int64_t window_start,
                       int64_t window_end, const std::string& key) noexcept {
    if (key.empty() || count == 0 || position < 0) return;
    const int64_t end = count > uint64_t(INT64_MAX - position) ? INT64_MAX : position + int64_t(count);
    const int64_t first = window_start > position ? window_start : position;
    const int64_t last = window_end < end ? window_end : end;
    if (first >= last) return;
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    const uint64_t length = key.size();
    uint64_t k = uint64_t(first) % length;
    for (int64_t i = first; i < last; ++i) {
        bytes[i - position] ^= static_cast<unsigned char>(key[k]);
        if (++k == length) k = 0;
    }
}

namespace files {

template <class Crypt>
crypted_file<Crypt>::crypted_file(const ::files::file_ptr& _file, int64_t window_start, int64_t window_end,
                                  const std::string& key, void* user_data)
    : ::files::file(_file ? _file->get_access_type() : ::files::File_Read_Access), file_(_file),
      window_start_(window_start), window_end_(window_end), key_(key), user_data_(user_data) {
    CORVATH_ASSERT(_file != nullptr);
    // A key read from a stored block may come out empty; there is nothing to scramble with.
    if (key_.empty()) throw err::logic_error("crypted_file::crypted_file() the key must not be empty!");
    position_ = file_->get_position();
}

template <class Crypt> crypted_file<Crypt>::~crypted_file() = default;

template <class Crypt> void crypted_file<Crypt>::seek(int64_t offset, int32_t origin) {
    file_->seek(offset, origin);
    position_ = file_->get_position();
}

template <class Crypt>
void crypted_file<Crypt>::read(void* destination, uint64_t bytes_to_read, uint64_t& bytes_read) {
    bytes_read = 0;
    const int64_t start = file_->get_position();
    file_->read(destination, bytes_to_read, bytes_read);
    Crypt::apply(destination, bytes_read, start, window_start_, window_end_, key_);
    position_ = start + int64_t(bytes_read);
}

template <class Crypt>
void crypted_file<Crypt>::write(const void* source, uint64_t bytes_to_write, uint64_t& bytes_written) {
    bytes_written = 0;
    const char* bytes = static_cast<const char*>(source);
    std::vector<char> copy(bytes_to_write < write_piece ? bytes_to_write : write_piece);
    while (bytes_written < bytes_to_write) {
        const uint64_t left = bytes_to_write - bytes_written;
        const uint64_t count = left < copy.size() ? left : copy.size();
        std::copy(bytes + bytes_written, bytes + bytes_written + count, copy.begin());
        const int64_t start = file_->get_position();
        Crypt::apply(copy.data(), count, start, window_start_, window_end_, key_);
        uint64_t put = 0;
        file_->write(copy.data(), count, put);
        bytes_written += put;
        position_ = start + int64_t(put);
        if (put != count) break;
    }
}

template <class Crypt>::files::file_ptr crypted_file<Crypt>::clone() {
    ::files::file_ptr copy = file_->clone();
    copy->seek(position_, ::files::seek_from_start);
    return ::files::file_ptr(new crypted_file(copy, window_start_, window_end_, key_, user_data_));
}

template class crypted_file<easy_crypt>;

} // namespace files
} // namespace cryption
