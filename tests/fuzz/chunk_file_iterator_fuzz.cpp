// Chunk files read through the file layer: the walk and every payload, in the three header
// forms (32-bit, 64-bit and RIFF).
#include <cstdint>

#include "base/chunks/chunk_file_iterator.h"
#include "base/err/exception.h"
#include "fuzz_input.h"

namespace {

template <class Iterator>
void walk(const files::file_ptr& file) {
    try {
        file->seek(0, files::seek_from_start);
        Iterator it(file, ~uint64_t(0));
        for (int steps = 0; it.valid() && steps < 10000; ++steps) {
            try {
                const chunks::chunk c = it.get_chunk();
                if (c.get_size() != 0) (void)c.get_bytes()[c.get_size() - 1];
            } catch (const err::exception&) {
            }
            it.advance();
        }
    } catch (const err::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const files::file_ptr file = fuzz_input::memory_file_with(data, size);
    walk<chunks::chunk_file_iterator>(file);
    walk<chunks::chunk_file_iterator_64>(file);
    walk<chunks::riff_chunk_file_iterator>(file);
    return 0;
}
