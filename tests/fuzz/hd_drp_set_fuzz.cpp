// The hd-drp set file reader on arbitrary text: never a crash or a hang, and every item it
// gives has a file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fx/convolution/hd_drp_dsp_fx_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto d = dsp::sampler::hd_drp_dsp_fx_module::parse_set(
        std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& item : d.items)
        if (item.file.empty()) std::abort();
    return 0;
}
