#include "base/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "base/files/file_error.h"
#include "base/files/hdd_file.h"
#include "base/files/replacement_file.h"

namespace files {

namespace {

// The file that writing to path really changes: a link's target.
std::string real_target(const filepath& path) {
    struct stat info;
    if (::lstat(path.get_path().c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> target(realpath(path.get_path().c_str(), nullptr), &std::free);
        if (target) return target.get();
    }
    return path.get_path();
}

constexpr const char* cannot_write_message =
    "cannot open file for write access! it may be opened by another application?";

// Writes the whole range at offset; false with errno set on failure.
bool write_all_at(int fd, const char* bytes, uint64_t count, uint64_t offset) noexcept {
    while (count > 0) {
        const ssize_t done = ::pwrite(fd, bytes, std::size_t(std::min<uint64_t>(count, 1u << 30)), off_t(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes += done;
        count -= uint64_t(done);
        offset += uint64_t(done);
    }
    return true;
}

// Where no file can be made beside the target (a read-only folder holding a writable file),
// the target is rewritten in place; should that fail half-way, its old bytes are put back.
void write_in_place(const std::string& target, const memory::data& buffer) {
    const int fd = open_retrying(target, O_RDWR | O_CLOEXEC);
    if (fd < 0) throw error::cannot_open_file(cannot_write_message, target);
    struct closer {
        int fd;
        ~closer() { ::close(fd); }
    } const closing{fd};

    hdd_file old_file{filepath(target), File_Read_Access};
    const memory::data_ptr old_bytes = read_whole_file(old_file);
    const char* bytes = reinterpret_cast<const char*>(buffer.get_data());
    if (write_all_at(fd, bytes, buffer.get_size(), 0) && ::ftruncate(fd, off_t(buffer.get_size())) == 0 &&
        ::fsync(fd) == 0)
        return;
    const int failure = errno;
    if (write_all_at(fd, reinterpret_cast<const char*>(old_bytes->get_data()), old_bytes->get_size(), 0))
        (void)::ftruncate(fd, off_t(old_bytes->get_size()));
    throw error::cannot_open_file(
        err::with_error_id("write_data_to_file() cannot write the new contents in place!", failure), target);
}

} // namespace

void write_data_to_file(const filepath& path, const memory::data& buffer) {
    if (!path.is_valid()) throw error::cannot_open_file(cannot_write_message, std::string());
    const std::string target = real_target(path);
    replacement_file temporary(target);
    if (!temporary.is_open()) {
        write_in_place(target, buffer);
        return;
    }
    struct stat old_file;
    if (::stat(target.c_str(), &old_file) == 0) ::chmod(temporary.get_path().c_str(), old_file.st_mode & 07777);
    {
        hdd_file out(filepath(temporary.get_path()), File_Write_Access);
        uint64_t written = 0;
        if (buffer.get_size() != 0) out.write(buffer.get_data(), buffer.get_size(), written);
        out.sync();
    }
    if (!temporary.replace_target())
        throw error::cannot_open_file(
            err::with_error_id("write_data_to_file() cannot replace the file with the new contents!", errno), target);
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

} // namespace files
