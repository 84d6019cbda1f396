// The plug-in list's cache file ("vst_settings.cfg"): read into a list and written back.
#include <cstdint>

#include "base/err/exception.h"
#include "fuzz_input.h"
#include "vsthost/vst_library_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    try {
        vst::vst_library_pool pool(nullptr);
        pool.read_cache(fuzz_input::as_text(data, size));
        vst::vst_library_pool again(nullptr);
        again.read_cache(pool.write_cache());
    } catch (const err::exception&) {
    }
    return 0;
}
