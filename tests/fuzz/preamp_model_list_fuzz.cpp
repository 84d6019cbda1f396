// The bass preamp model list reader on arbitrary (scrambled) bytes: read or refused with an
// error, never a crash; the menu's text and check marks work on whatever was read.
#include <cstddef>
#include <cstdint>

#include "base/err/exception.h"
#include "base/files/memory_file.h"
#include "fx/convolution/bass_preamp_model_menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    files::file_ptr file(new files::memory_file());
    uint64_t written = 0;
    if (size) file->write(data, size, written);
    // No resources folder in the fuzz run: the constructor reads nothing.
    VST::quendel::bass_preamp_model_menu menu("fuzz-no-such-file.txt", nullptr);
    try {
        menu.read_model_list(file);
    } catch (const err::exception&) {
    }
    menu.prepare();
    (void)menu.get_text();
    return 0;
}
