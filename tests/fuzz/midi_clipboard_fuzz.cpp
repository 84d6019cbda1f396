// The MIDI-file menus' paste and drop on arbitrary bytes: the arpeggiator's clipboard file (a
// region chunk) into a module, the arranger's (a zone chunk) into the edited slot, and a
// dropped file read as a Standard MIDI File and assigned; whatever a bad file does, it throws
// a project error and leaves the module usable.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/err/exception.h"
#include "fuzz_input.h"
#include "editor/menus/preset_files.h"
#include "editor/midi/midi_import_menus.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/midi_region.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // An exact copy, so any read past the chunk is seen.
    const memory::data_ptr exact = fuzz_input::exact_buffer(data, size);
    dsp::sampler::arpeggiator_dsp_module arpeggiator("ARP", 1, 0, nullptr, -1, 0, 0, 0.0f, 0, 1, 1,
                                                     midi::midi_region(960), "", 0);
    try {
        midi::midi_region region(960, 0);
        region.load(exact->get_data(), size);
        VST::quendel::arpeggiator_import_option_menu::assign_midi_file(arpeggiator, region, region.name);
    } catch (const err::exception&) {
    }
    try {
        midi::midi_region region(960, 0);
        VST::quendel::import_midi_bytes(bytes, region);
        VST::quendel::arpeggiator_import_option_menu::assign_midi_file(arpeggiator, region, "dropped.mid");
    } catch (const err::exception&) {
    }
    midi::midi_region back;
    (void)arpeggiator.take_pattern(back);
    dsp::sampler::arranger_dsp_module arranger("ARR", 2, 0, nullptr, 0,
                                               dsp::sampler::arranger_settings::for_layer(0, 0, 0, 0, 100),
                                               dsp::sampler::arranger_dsp_module::mode_medium, 0, 0);
    try {
        if (const auto zone = VST::quendel::preset_chunk_of(bytes))
            arranger.set_track_region_from_zone(*zone, arranger.get_edit_bank(), arranger.get_edit_slot());
    } catch (const err::exception&) {
    }
    (void)arranger.current_track_file_name();
    (void)arranger.active_track_zone_chunk(arranger.get_edit_slot());
    return 0;
}
