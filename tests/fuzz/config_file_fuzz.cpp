// Settings files and model lists: "[section]" and "key = value" lines.
#include <cstdint>

#include "base/config/config_file.h"
#include "base/err/exception.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    try {
        const files::file_ptr file = fuzz_input::memory_file_with(data, size);
        i_config_file config(*file);
        for (const auto& s : config.get_sections()) {
            const int32_t number = config.find_section(s.name);
            for (const auto& e : config.get_entries())
                if (config.find(e.key, number) != config.end()) config.get_bool(e.key, false, number);
        }
    } catch (const err::exception&) {
    }
    return 0;
}
