#pragma once
// Files on disk, read and written at the object's own position with positioned calls, so
// clones and shared readers never disturb each other.
#include <sys/types.h>

#include <string>

#include "base/files/file.h"
#include "base/files/filepath.h"

namespace files {

// open(2), tried again when a signal interrupts it (opening a pipe or a slow device may be);
// the descriptor, or -1 with errno set.
int open_retrying(const std::string& path, int flags, mode_t mode = 0666);

// What open_regular_file answers for a folder, pipe, socket or device.
constexpr int not_regular = -2;

// Opens path for reading if it is a regular file, without ever waiting on a pipe or a device:
// the descriptor, not_regular, or -1 with errno set.
int open_regular_file(const std::string& path);

// The path names a regular file (after links).
bool is_regular_file(const std::string& path) noexcept;

class hdd_file : public file {
public:
    // Opens path for reading (File_Read_Access: regular files only, refused at once otherwise) or writing (File_Write_Access; created with mode
    // 0666 less the umask, emptied unless append is set). Writes start at position 0 until the
    // caller seeks, also with append. A failure throws cannot_open_file.
    hdd_file(const filepath& path, int32_t access, bool append = false);
    ~hdd_file() override;

    void seek(int64_t offset, int32_t origin) override;
    // Reads until the count is reached or the file ends; nothing at all throws.
    void read(void* _pDestination, uint64_t _dwBytesToRead, uint64_t& bytes_read) override;
    // Writes the whole count or throws.
    void write(const void* _pSource, uint64_t _dwBytesToWrite, uint64_t& bytes_written) override;
    uint64_t size() override;
    file_ptr clone() override;

    // Reads at an offset without moving the position; safe from several threads at once.
    // Returns the bytes read, fewer only at the end of the file; throws on an error.
    uint64_t read_at(void* destination, uint64_t offset, uint64_t count) const;

    // Waits until the written bytes are on the disk.
    void sync();

    const filepath& get_filepath() const noexcept { return path_; }

private:
    void open(bool append);

    filepath path_;
    int descriptor_ = -1;
};

// A disk file in the resources folder of the bundle with this identifier, opened for reading.
class resource_file : public hdd_file {
public:
    resource_file(const std::string& bundle_identifier, const std::string& name);

    file_ptr clone() override;

private:
    resource_file(const filepath& path);
};

} // namespace files
