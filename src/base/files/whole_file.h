#pragma once
// A whole byte buffer to or from one file.
#include <cstddef>
#include <string>

#include "base/files/file.h"
#include "base/files/filepath.h"
#include "base/memory/data.h"

namespace files {

// Replaces the contents of the file at path (which exists) with the buffer. The bytes go to a
// new file beside it that then takes its place, so a failure leaves the old contents whole.
// A symbolic link keeps pointing at the file it named.
void write_data_to_file(const filepath& path, const memory::data& buffer);
// The same for the file at target, made when missing (a device or pipe is written through, as
// replacement_file says). A failure names target, the file the person knows, never the new
// hidden file beside it, with the system's reason ("the disk is full").
void write_data_to_file(const std::string& target, const void* data, std::size_t size);

// Appends the buffer at the end of the file at path (which exists); an empty buffer changes
// nothing.
void append_data_to_file(const filepath& path, const memory::data& buffer);

// The file's bytes from position 0 in a new counted buffer; an empty file gives an empty one.
memory::data_ptr read_whole_file(file& source);

// The bytes of the file at path, as many as could be read; "" for an empty file. A file that
// cannot be opened throws the file class's error.
std::string read_file_to_string(const filepath& path);

} // namespace files
