// Tuning files (a scrambled "turc" chunk) on arbitrary bytes: refused with an error or read
// whole, never a byte past the input; what reads is written back and reads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/err/exception.h"
#include "voice/tuning_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const tuning scale = dsp::sampler::read_tuning_file(std::string_view(reinterpret_cast<const char*>(data), size));
        const tuning again = dsp::sampler::read_tuning_file(dsp::sampler::write_tuning_file(scale));
        if (again.get_steps() != scale.get_steps()) std::abort();
    } catch (const err::exception&) {
    }
    return 0;
}
