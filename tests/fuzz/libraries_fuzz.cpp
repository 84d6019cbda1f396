// "libraries.xml" from outside bytes: entries that do not read are left out, the rest must
// write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plugin/oberlune_libraries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No settings folder: nothing is ever written.
    quendel::settings::oberlune_libraries list(files::filepath(), {});
    list.read_text(std::string(reinterpret_cast<const char*>(data), size));
    const std::string written = list.write_text();
    quendel::settings::oberlune_libraries again(files::filepath(), {});
    again.read_text(written);
    if (again.write_text() != written) std::abort();
    return 0;
}
