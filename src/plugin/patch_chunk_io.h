#pragma once
// Small pieces every patch writer and reader shares: a chunk opened in a byte string and closed
// with its size once its contents are appended, records written into a caller's buffer, and
// sub-chunks handed on as chunks.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "audio/pools/audio_load_context.h"
#include "base/chunks/chunk.h"
#include "base/chunks/chunk_input_stream.h"
#include "base/err/exception.h"
#include "engine/project/multi.h"
#include "fx/core/fx_factory.h"

namespace patch_files {

// Tag, size (filled by close) and version word at the end of out.
class open_chunk {
public:
    open_chunk(std::string& out, uint32_t tag, uint32_t version);
    // Writes the size word; a payload past 32 bits throws err::overflow_error.
    std::size_t close();
    std::size_t start() const noexcept { return start_; }

private:
    std::string& out_;
    std::size_t start_;
};

// Appends one big-endian word.
void append_word(std::string& out, uint32_t value);
void append_float(std::string& out, float value);

[[noreturn]] void throw_write_error(const char* what);

// Appends a chunk that a writer puts into a buffer of the size it reported; a writer that
// refuses throws err::runtime_error naming what.
template <class Write>
std::size_t append_written(std::string& out, std::size_t size, const char* what, Write&& write) {
    const std::size_t start = out.size();
    out.resize(start + size, '\0');
    if (size < chunks::raw_chunk_header::header_size || !write(reinterpret_cast<uint8_t*>(out.data()) + start, size)) {
        out.resize(start);
        throw_write_error(what);
    }
    return size;
}
// A chunk of a copy of these framed bytes (tag, size, payload), as the buffer readers want it.
chunks::chunk chunk_of_framed(const uint8_t* framed, std::size_t length);

// A whole framed chunk at the start of bytes: its tag must be `tag` and its size must fit,
// else err::runtime_error with invalid_message or size_message. The payload is copied.
chunks::chunk take_framed(std::string_view bytes, uint32_t tag, const char* invalid_message, const char* size_message);

// The version word first in a payload: refused with newer_message above highest.
uint32_t read_version(chunks::chunk_input_stream& stream, uint32_t highest, const char* newer_message);

// The whole framed bytes of a sub-chunk, for readers that take a buffer with its header.
std::string framed_bytes(const chunks::chunk& sub);

// Runs the read; an error of it (a chunk error, or memory running out) becomes the error text
// and no object, so a reader never throws and never hands over half an object. A read whose
// context was cancelled left samples out: it hands over nothing either.
template <class T, class Read>
std::unique_ptr<T> read_aside(Read&& read, std::string& error, const char* kind,
                              const quendel::filez::audio_load_context* context = nullptr) {
    try {
        std::unique_ptr<T> made = read();
        if (context == nullptr || !context->cancelled()) return made;
        error = quendel::filez::audio_load_context::cancelled_error;
    } catch (const err::exception& e) {
        error = e.what();
    } catch (const std::bad_alloc&) {
        error = std::string("not enough memory to load the ") + kind + "!";
    }
    return nullptr;
}

// What effects read their data through: the loading context's pools and the host objects.
dsp::sampler::fx_load_context make_fx_context(const dsp::sampler::multi_host_objects& host,
                                              quendel::filez::audio_load_context* context);

} // namespace patch_files
