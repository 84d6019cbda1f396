// Preset files as the preset menus and step buttons read them: the framing of the chunk, the
// fit test against the module, and the load into an effect and into the volume envelope.
// Refused or loaded, never a crash and never a read past the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/err/exception.h"
#include "editor/menus/preset_files.h"
#include "editor/menus/preset_target.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "voice/volume_ahdsr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)VST::quendel::preset_chunk_of(bytes);
    (void)VST::quendel::preset_display_text(std::string(bytes));
    dsp::sampler::filter2_dsp_fx_module filter("", 0, 0, 0, "", 1000.0f, 0.0f);
    dsp::sampler::volume_ahdsr envelope;
    for (dsp::sampler::module_interface* module :
         {static_cast<dsp::sampler::module_interface*>(&filter), static_cast<dsp::sampler::module_interface*>(&envelope)}) {
        VST::quendel::preset_target_ptr target = VST::quendel::module_target(*module);
        try {
            VST::quendel::load_preset_bytes(*target, bytes, "com.files.home/fuzz.qwp");
            (void)target->save_chunk();
        } catch (const err::exception&) {
            // Refused: the module keeps what it had.
        }
    }
    return 0;
}
