// The arpeggiator's 'dsmd' (fixed part, the imported pattern's 'terc', the preset name) on
// arbitrary bytes: what loads is written back and read again to the same size, and held notes
// play it for a few blocks in its own mode and in the MIDI-file mode.
#include <cstddef>
#include <cstdint>

#include "base/err/exception.h"
#include "fuzz_input.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/arrange_engine.h"
#include "modulation/media_synchronization.h"
#include "modulation/midi_base.h"
#include "modulation/play_back_list.h"

using dsp::sampler::arpeggiator_dsp_module;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const chunks::chunk chunk = fuzz_input::chunk_from(data, size);
    media_synchronization clock;
    try {
        auto module = arpeggiator_dsp_module::create(chunk, &clock);
        if (!module) return 0;
        const std::string bytes = fuzz_input::written(module->get_chunk_size(), [&](void* b, uint32_t n) {
            return module->save_chunk(b, n);
        });
        auto again =
            arpeggiator_dsp_module::create(fuzz_input::chunk_from(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &clock);
        if (!again || again->get_chunk_size() != module->get_chunk_size()) __builtin_trap();

        auto& arp = static_cast<arpeggiator_dsp_module&>(*module);
        midi::midi_base layer;
        midi::play_back_list list(&clock, 8, 256);
        midi::arrange_engine engine(&list, &clock, 2, 0);
        uint8_t table[128];
        for (uint8_t& t : table) t = 1;
        for (const bool file_mode : {false, true}) {
            arp.set_option(arpeggiator_dsp_module::option_midi_file, file_mode);
            clock.set_block_size(512);
            for (int32_t note : {0, 60, 127}) {
                arp.start_track(engine, &layer, 100, table, 3);
                engine.note_on_tracks(note, 100, 3);
            }
            for (int block = 0; block < 16; ++block) {
                clock.set_block_size(512);
                if (block == 12) engine.notify_tracks(60, 0, 100);
                engine.process();
                layer.route_pending(512);
                layer.dispatch_pending(512);
                clock.advance();
            }
            arp.stop_tracks(engine);
        }
    } catch (const err::exception&) {
    }
    return 0;
}
