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

// What a path that is no regular file is, for the message.
std::string kind_of(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return "not a regular file";
    if (S_ISDIR(info.st_mode)) return "a folder";
    if (S_ISFIFO(info.st_mode)) return "a named pipe";
    if (S_ISSOCK(info.st_mode)) return "a socket";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
    return "not a regular file";
}

} // namespace

int open_retrying(const std::string& path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int open_regular_file(const std::string& path) {
    // Without O_NONBLOCK, opening a pipe waits for a writer for ever.
    const int fd = open_retrying(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0) {
        // A socket cannot be opened at all (ENXIO): still no file, and said so.
        const int saved = errno;
        struct stat info;
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return not_regular;
        errno = saved;
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return not_regular;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool is_regular_file(const std::string& path) noexcept {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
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
                                          posix, posix.empty() ? 0 : errno);
    } else if (access_type_ == File_Read_Access) {
        descriptor_ = posix.empty() ? -1 : open_regular_file(posix);
        if (descriptor_ == not_regular)
            throw error::cannot_open_file("cannot open the file! it is " + kind_of(posix) + ", not a regular file",
                                          posix);
        if (descriptor_ < 0)
            throw error::cannot_open_file("cannot open the file for reading!", posix, posix.empty() ? 0 : errno);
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
        const ssize_t got = ::pread(descriptor_, into, chunk, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0)
            throw err::exception(
                error::with_path_and_reason("hdd_file::read() cannot read from file!", path_.get_path(), errno));
        if (got == 0) break;
        done += uint64_t(got);
    }
    return done;
}

void hdd_file::read(void* _pDestination, uint64_t _dwBytesToRead, uint64_t& bytes_read) {
    CORVATH_ASSERT(_pDestination != 0);
    CORVATH_ASSERT(_dwBytesToRead != 0);
    bytes_read = 0;
    const uint64_t got = position_ < 0 ? 0 : read_at(_pDestination, uint64_t(position_), _dwBytesToRead);
    if (got == 0)
        throw err::exception(error::with_path_and_reason("hdd_file::read() cannot read from file!", path_.get_path(), 0) +
                             "\nreason: nothing left to read at byte " + std::to_string(position_));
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
        // Pipes and devices have no offsets; they are written in sequence.
        if (put < 0 && errno == ESPIPE) put = ::write(descriptor_, from, chunk);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0)
            throw err::runtime_error(error::with_path_and_reason("hdd_file::write() cannot write to file!",
                                                                 path_.get_path(), put < 0 ? errno : ENOSPC));
        bytes_written += uint64_t(put);
        position_ += put;
    }
}

uint64_t hdd_file::size() {
    struct stat info;
    if (::fstat(descriptor_, &info) != 0)
        throw err::exception(error::with_path_and_reason("hdd_file::size() fstat error. cannot get the size of the file!",
                                                         path_.get_path(), errno));
    return uint64_t(info.st_size);
}

void hdd_file::sync() {
    while (::fsync(descriptor_) != 0)
        if (errno != EINTR)
            throw err::runtime_error(
                error::with_path_and_reason("hdd_file::sync() cannot write to file!", path_.get_path(), errno));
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
