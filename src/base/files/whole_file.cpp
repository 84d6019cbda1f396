#include "base/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "base/files/file_error.h"
#include "base/files/hdd_file.h"
#include "base/files/replacement_file.h"

namespace files {

namespace {

constexpr const char* cannot_write_message =
    "cannot open file for write access! it may be opened by another application?";

// The bytes into the (new, empty) file, on the disk before it returns; false with errno set.
bool write_whole(const std::string& path, const char* data, std::size_t size) {
    const int out = open_retrying(path, O_WRONLY | O_CLOEXEC);
    if (out < 0) return false;
    bool written = true;
    while (written && size > 0) {
        const ssize_t put = ::write(out, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // No error and nothing written: the disk took no more.
            if (put == 0) errno = ENOSPC;
            written = false;
            break;
        }
        data += put;
        size -= std::size_t(put);
    }
    while (written && ::fsync(out) != 0)
        if (errno != EINTR) written = false;
    const int saved = errno;
    // A file system that writes at close (NFS) reports a full disk only there.
    if (::close(out) != 0 && written && errno != EINTR) return false;
    errno = saved;
    return written;
}

} // namespace

void write_data_to_file(const filepath& path, const memory::data& buffer) {
    if (!path.is_valid()) throw error::cannot_open_file(cannot_write_message, std::string());
    write_data_to_file(path.get_path(), buffer.get_data(), std::size_t(buffer.get_size()));
}

void write_data_to_file(const std::string& target, const void* data, std::size_t size) {
    // Follows a link, keeps the replaced file's mode, writes a device or pipe through.
    replacement_file temporary(target);
    // Rewriting the file in place instead would leave it half-written after a crash.
    if (!temporary.is_open())
        throw error::cannot_open_file("write_data_to_file() cannot create a new file beside the file to replace it safely!",
                                      target, errno);
    if (!write_whole(temporary.get_path(), static_cast<const char*>(data), size))
        throw error::cannot_open_file("write_data_to_file() cannot write the file!", target, errno);
    if (!temporary.replace_target())
        throw error::cannot_open_file("write_data_to_file() cannot replace the file with the new contents!", target,
                                      errno);
}

void append_data_to_file(const filepath& path, const memory::data& buffer) {
    hdd_file out(path, File_Write_Access, true);
    out.seek(0, seek_from_end);
    uint64_t written = 0;
    if (buffer.get_size() != 0) out.write(buffer.get_data(), buffer.get_size(), written);
}

memory::data_ptr read_whole_file(file& source) {
    const uint64_t size = source.size();
    if (size == 0) return memory::data_ptr(new memory::data(nullptr, 0));
    memory::intrusive_ptr<memory::heap_data> buffer(new memory::heap_data(size + 15, size));
    source.seek(0, seek_from_start);
    uint64_t got = 0;
    source.read(buffer->get_mutable_data(), size, got);
    buffer->set_size(got);
    return buffer;
}

std::string read_file_to_string(const filepath& path) {
    hdd_file in(path, File_Read_Access);
    const uint64_t size = in.size();
    std::string bytes;
    if (size == 0) return bytes;
    bytes.resize(std::size_t(size));
    uint64_t got = 0;
    in.read(bytes.data(), size, got);
    bytes.resize(std::size_t(got));
    return bytes;
}

} // namespace files
