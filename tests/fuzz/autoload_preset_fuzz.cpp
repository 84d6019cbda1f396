// Autoload presets as the insert-effect chooser reads them: the first byte picks one of the
// types that need nothing from the engine, the rest is the file. Refused or made, never a
// crash and never a read past the bytes; a module made must save and take its start values.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/err/exception.h"
#include "editor/effects/insert_effect_chooser.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/fx_factory.h"

namespace {
// Types whose factories read only the bytes (no pools, clock or plug-in host).
constexpr int autoload_fuzz_types[] = {1,  3,  4,  5,  6,  7,  8,  9,  12, 14, 19, 22, 27, 28, 30, 31, 32,
                                       33, 34, 35, 38, 39, 51, 52, 53, 54, 56, 66, 67, 68, 69, 70, 71, 72};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int type = autoload_fuzz_types[data[0] % std::size(autoload_fuzz_types)];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const dsp::sampler::fx_load_context context;
    try {
        std::unique_ptr<dsp::sampler::dsp_fx_module> m =
            VST::quendel::dsp_fx_insert_modules::module_from_autoload(type, bytes, context);
        if (m) {
            std::string out(m->get_chunk_size(), '\0');
            (void)m->save_chunk(out.data(), uint32_t(out.size()));
        }
    } catch (const err::exception&) {
        // Refused by the type's factory: the chooser takes the start values then.
    }
    return 0;
}
