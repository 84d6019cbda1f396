// Scrambled resource files: the unscrambling view read in pieces at odd places, and a model
// list read through it as the program reads one.
#include <cstdint>

#include "base/config/config_file.h"
#include "base/err/exception.h"
#include "base/files/crypted_file.h"
#include "base/files/crypted_file_key.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes place the window; the rest is the file.
    const int64_t window_start = data[0] % 32, window_end = window_start + data[1] * 4;
    const files::file_ptr inner = fuzz_input::memory_file_with(data + 2, size - 2);
    try {
        files::file_ptr view(new cryption::files::crypted_file<cryption::easy_crypt>(
            inner, window_start, window_end, cryption::resource_file_key()));
        char piece[7];
        uint64_t got = 0;
        for (int64_t at = 0; at < int64_t(size); at += 5) {
            view->seek(at, files::seek_from_start);
            view->read(piece, sizeof piece, got);
        }
        const files::file_ptr copy = view->clone();
        copy->seek(0, files::seek_from_start);
        i_config_file config(*copy);
        (void)config.get_entries().size();
    } catch (const err::exception&) {
    }
    return 0;
}
