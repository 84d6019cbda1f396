// The project browser's read of a file's information on arbitrary bytes, as a scan reads every
// file it lists: a "prjt" file with its texts, or not one, or an error; never a read past
// its end, never a hang.
#include <cstdint>
#include <cstdlib>

#include "base/err/exception.h"
#include "browser_item_input.h"
#include "editor/browser/project_browser_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzz_browser::input_file(data, size);
    try {
        const quendel::browser_project_item item("/x.qwip", "x.qwip", files::filepath(path), 0);
        std::size_t length = 0;
        for (std::size_t i = 0; i < patch_info::text_count; ++i) length += item.info.get(i).size();
        if (!item.valid && length != 0) std::abort(); // texts only come from a file of its kind
    } catch (const err::exception&) {
        // A file that cannot be read is skipped by the scan: a clear error, nothing else.
    }
    return 0;
}
