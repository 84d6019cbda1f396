#include "base/files/hdd_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "base/err/assert.h"
#include "base/files/file_error.h"
#include "base/platform/folders.h"

namespace files {

namespace {

// One system call moves at most this much; larger counts take several.
constexpr uint64_t max_chunk = 1u << 30;

} // namespace

int open_retrying(const std::string& path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

hdd_file::hdd_file(const filepath& path, int32_t access, bool append) : file(access), path_(path) { open(append); }

hdd_file::~hdd_file() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

void hdd_file::open(bool append) {
    const std::string posix = path_.get_path();
    if (access_type_ == File_Write_Access) {
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? 0 : O_TRUNC);
        descriptor_ = posix.empty() ? -1 : open_retrying(posix, flags, 0666);
        if (descriptor_ < 0)
            throw error::cannot_open_file("cannot open file for write access! it may be opened by another application?",
                                          posix);
    } else if (access_type_ == File_Read_Access) {
        descriptor_ = posix.empty() ? -1 : open_retrying(posix, O_RDONLY | O_CLOEXEC, 0);
        if (descriptor_ < 0) throw error::cannot_open_file("cannot open the file! it does not exist?", posix);
    }
}

void hdd_file::seek(int64_t offset, int32_t origin) {
    const int64_t target = seek_target(offset, origin);
    if (target == position_) return;
    if (target < 0) throw err::exception("hdd_file::seek() FAILED! Position: " + std::to_string(target));
    position_ = target;
}

uint64_t hdd_file::read_at(void* destination, uint64_t offset, uint64_t count) const {
    uint64_t done = 0;
    while (done < count) {
        const uint64_t chunk = count - done < max_chunk ? count - done : max_chunk;
        char* into = static_cast<char*>(destination) + done;
        ssize_t got = ::pread(descriptor_, into, chunk, off_t(offset + done));
        // Pipes and devices have no offsets; they are read in sequence.
        if (got < 0 && errno == ESPIPE) got = ::read(descriptor_, into, chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw err::exception(err::with_error_id("hdd_file::read() cannot read from file!", errno));
        if (got == 0) break;
        done += uint64_t(got);
    }
    return done;
}

void hdd_file::read(void* _pDestination, uint64_t _dwBytesToRead, uint64_t& bytes_read) {
    CORVATH_ASSERT(_pDestination != 0);
    CORVATH_ASSERT(_dwBytesToRead != 0);
    bytes_read = 0;
    if (position_ < 0) throw err::exception("hdd_file::read() cannot read from file!");
    const uint64_t got = read_at(_pDestination, uint64_t(position_), _dwBytesToRead);
    if (got == 0) throw err::exception("hdd_file::read() cannot read from file!");
    position_ += int64_t(got);
    bytes_read = got;
}

void hdd_file::write(const void* _pSource, uint64_t _dwBytesToWrite, uint64_t& bytes_written) {
    CORVATH_ASSERT(_pSource != 0);
    CORVATH_ASSERT(_dwBytesToWrite != 0);
    CORVATH_ASSERT(get_access_type() == File_Write_Access);
    bytes_written = 0;
    while (bytes_written < _dwBytesToWrite) {
        const uint64_t left = _dwBytesToWrite - bytes_written;
        const uint64_t chunk = left < max_chunk ? left : max_chunk;
        const char* from = static_cast<const char*>(_pSource) + bytes_written;
        ssize_t put = ::pwrite(descriptor_, from, chunk, off_t(position_));
        if (put < 0 && errno == ESPIPE) put = ::write(descriptor_, from, chunk);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0)
            throw err::runtime_error(err::with_error_id("hdd_file::write() cannot write to file!", put < 0 ? errno : 0));
        bytes_written += uint64_t(put);
        position_ += put;
    }
}

uint64_t hdd_file::size() {
    struct stat info;
    if (::fstat(descriptor_, &info) != 0)
        throw err::exception("hdd_file::size() fstat error. cannot get the size of the file!");
    return uint64_t(info.st_size);
}

void hdd_file::sync() {
    while (::fsync(descriptor_) != 0)
        if (errno != EINTR)
            throw err::runtime_error(err::with_error_id("hdd_file::sync() cannot write to file!", errno) +
                                     "\nfull path: \"" + path_.get_path() + "\"");
}

file_ptr hdd_file::clone() {
    CORVATH_ASSERT(get_access_type() == File_Read_Access);
    return file_ptr(new hdd_file(path_, File_Read_Access));
}

resource_file::resource_file(const std::string& bundle_identifier, const std::string& name)
    : hdd_file(filepath(platform::get_bundle_resources_path(bundle_identifier), name), File_Read_Access) {}

resource_file::resource_file(const filepath& path) : hdd_file(path, File_Read_Access) {}

file_ptr resource_file::clone() { return file_ptr(new resource_file(get_filepath())); }

} // namespace files
