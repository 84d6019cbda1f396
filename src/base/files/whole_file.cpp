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

constexpr const char* cannot_write_message =
    "cannot open file for write access! it may be opened by another application?";

} // namespace

void write_data_to_file(const filepath& path, const memory::data& buffer) {
    if (!path.is_valid()) throw error::cannot_open_file(cannot_write_message, std::string());
    const std::string target = path.get_path();
    // Follows a link, keeps the replaced file's mode, writes a device or pipe through.
    replacement_file temporary(target);
    // Rewriting the file in place instead would leave it half-written after a crash.
    if (!temporary.is_open())
        throw error::cannot_open_file("write_data_to_file() cannot create a new file beside the file to replace it safely!",
                                      target, errno);
    {
        hdd_file out(filepath(temporary.get_path()), File_Write_Access);
        uint64_t written = 0;
        if (buffer.get_size() != 0) out.write(buffer.get_data(), buffer.get_size(), written);
        out.sync();
    }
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
