// The audio browser's header sniffing on arbitrary bytes: a WAV, AIFF or Ogg Vorbis header
// read into the item's figures, or nothing read; never a read past the file, never a hang.
#include <cstdint>
#include <cstdlib>

#include "base/err/exception.h"
#include "browser_item_input.h"
#include "editor/browser/audio_browser_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzz_browser::input_file(data, size);
    try {
        const quendel::browser_audio_item item("/x.wav", "x.wav", files::filepath(path), 0);
        if (item.format_kind != quendel::browser_audio_item::not_read && (item.channels <= 0 || item.sample_rate <= 0))
            std::abort(); // a header read has its channels and rate
    } catch (const err::exception&) {
        // A file that cannot be read is skipped by the scan.
    }
    return 0;
}
