// "settings.cfg" from outside bytes: the reader must give defaults or clamped values, never
// crash, and what it writes must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plugin/global_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quendel::settings::global_settings settings;
    settings.read_text(std::string(reinterpret_cast<const char*>(data), size));
    const std::string written = settings.write_text();
    quendel::settings::global_settings again;
    again.read_text(written);
    if (again.write_text() != written) std::abort();
    return 0;
}
