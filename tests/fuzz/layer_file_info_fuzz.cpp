// The layer browser's read of a layer file on arbitrary bytes, as a scan reads every file of a
// "layers" folder: a file of the input's length is a layer file with its texts, or not one, or
// an error; never a read past its end, never a hang.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/err/exception.h"
#include "browser_item_input.h"
#include "editor/browser/layer_browser_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzz_browser::input_file(data, size);
    try {
        const quendel::browser_layer_item item("/x.qwil", "x.qwil", files::filepath(path), 0);
        std::size_t length = 0;
        for (std::size_t i = 0; i < patch_info::text_count; ++i) length += item.info.get(i).size();
        if (!item.valid && length != 0) std::abort();  // texts only come from a layer file
    } catch (const err::exception&) {
        // A file that cannot be read is skipped by the scan: a clear error, nothing else.
    }
    return 0;
}
