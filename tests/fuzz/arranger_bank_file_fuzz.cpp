// The arranger's bank file as the bank menu reads it, on arbitrary bytes: either the whole file
// reads and exactly one bank comes in (numbered next, the edited one), or an error leaves the
// module as it was. What came in goes out as a bank file and reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/err/exception.h"
#include "editor/midi/arranger_menus.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/midi_region.h"

using dsp::sampler::arranger_dsp_module;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    arranger_dsp_module target("ARRANGER", 1, 0, nullptr, 0, dsp::sampler::arranger_settings::for_layer(0, 0, 0, 0, 100),
                               1, 0, 0);
    midi::midi_region groove(960);
    groove.add_event(1, 0, 240, 0, 60, 100);
    groove.end = 960;
    target.set_track_region(0, 3, groove);
    const std::string before = target.export_bank(0);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        VST::quendel::arranger_bank_option_menu::import_bank_bytes(target, bytes);
    } catch (const err::exception&) {
        if (target.get_banks().size() != 1 || target.get_track_region_count() != 1 || target.export_bank(0) != before)
            __builtin_trap();
        return 0;
    }
    const std::size_t banks = target.get_banks().size();
    if (banks == 1) return 0; // a newer version or no bank file: ignored
    if (banks != 2 || target.get_edit_bank() != 1 || target.get_banks()[1].id != 1) __builtin_trap();
    const std::string out = target.export_bank(1);
    arranger_dsp_module again("ARRANGER", 2, 0, nullptr, 0, dsp::sampler::arranger_settings::for_layer(0, 0, 0, 0, 100),
                              1, 0, 0);
    try {
        VST::quendel::arranger_bank_option_menu::import_bank_bytes(again, out);
    } catch (const err::exception&) {
        __builtin_trap();
    }
    if (again.export_bank(1) != out) __builtin_trap();
    return 0;
}
