#include "base/files/whole_file.h"

#include <sys/stat.h>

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

} // namespace

void write_data_to_file(const filepath& path, const memory::data& buffer) {
    if (!path.is_valid()) throw error::cannot_open_file(cannot_write_message, std::string());
    const std::string target = real_target(path);
    replacement_file temporary(target);
    // Rewriting the file in place instead would leave it half-written after a crash.
    if (!temporary.is_open())
        throw error::cannot_open_file(
            err::with_error_id("write_data_to_file() cannot create a new file beside the file to replace it safely!",
                               errno),
            target);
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
