// "qwif" image packages: the chunk directory of folders and items, and every item.
#include <cstdint>

#include "audio/packages/qwif_package.h"
#include "fuzz_input.h"
#include "package_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    try {
        quendel::filez::qwif_package package(fuzz_input::read_only_file_with(data, size));
        fuzz_input::read_every_item(package);
    } catch (const err::exception&) {
    }
    return 0;
}
