#pragma once
// What every fuzz target needs: the fuzzer's bytes as the project's own buffers and files.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/files/memory_file.h"
#include "base/memory/data.h"

namespace fuzz_input {

// A buffer of exactly the given bytes, so the address sanitizer sees any read past them.
inline memory::data_ptr exact_buffer(const uint8_t* data, std::size_t size) {
    auto* d = new memory::heap_data(size == 0 ? 1 : size, size);
    if (size != 0) std::memcpy(d->get_mutable_data(), data, size);
    return d;
}

// A memory file holding the bytes, positioned at 0.
inline files::file_ptr memory_file_with(const uint8_t* data, std::size_t size) {
    files::file_ptr f(new files::memory_file());
    uint64_t put = 0;
    if (size != 0) f->write(data, size, put);
    f->seek(0, files::seek_from_start);
    return f;
}

inline std::string as_text(const uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace fuzz_input
