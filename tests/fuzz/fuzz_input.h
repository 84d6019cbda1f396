#pragma once
// What every fuzz target needs: the fuzzer's bytes as the project's own buffers and files.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/chunks/chunk.h"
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

// A read-only file over the bytes, as packages are opened from disk.
class read_only_file : public files::file {
public:
    explicit read_only_file(files::file_ptr inner) : file(files::File_Read_Access), inner_(std::move(inner)) {}
    void seek(int64_t offset, int32_t origin) override {
        position_ = seek_target(offset, origin);
        inner_->seek(position_, files::seek_from_start);
    }
    void read(void* destination, uint64_t bytes_to_read, uint64_t& bytes_read) override {
        inner_->read(destination, bytes_to_read, bytes_read);
        position_ = inner_->get_position();
    }
    void write(const void*, uint64_t, uint64_t& bytes_written) override { bytes_written = 0; }
    uint64_t size() override { return inner_->size(); }
    files::file_ptr clone() override { return files::file_ptr(new read_only_file(inner_->clone())); }

private:
    files::file_ptr inner_;
};

inline files::file_ptr read_only_file_with(const uint8_t* data, std::size_t size) {
    return files::file_ptr(new read_only_file(memory_file_with(data, size)));
}

// A chunk as a reader is handed one: the tag from the first four bytes, the payload after the
// eight-byte header in a buffer of its own (the size word is the reader's to distrust: the
// payload is whatever follows).
inline chunks::chunk chunk_from(const uint8_t* data, std::size_t size) {
    if (size < 8) return chunks::chunk(chunks::make_tag("none"), exact_buffer(data, 0));
    return chunks::chunk(chunks::load_tag(data), exact_buffer(data + 8, size - 8));
}

// A chunk's whole bytes (header and payload) as a writer lays them out in a buffer.
template <class Writer>
std::string written(uint32_t size, Writer&& write) {
    std::string out(size, '\0');
    if (!write(out.data(), size)) out.clear();
    return out;
}

inline std::string as_text(const uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace fuzz_input
