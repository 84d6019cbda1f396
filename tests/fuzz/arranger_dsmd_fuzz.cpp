// The arranger's and the step sequencer pro's 'dsmd' (fixed part, 'trrc' patterns, 'tbrc'
// banks, older bare 'terc' chunks, the preset name) and the arranger's bank file on arbitrary
// bytes: what loads is written back and read again, a chord plays it for a few blocks, and its
// first bank goes out as a bank file and comes back in.
#include <cstddef>
#include <cstdint>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "fuzz_input.h"
#include "modulation/arrange_engine.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/media_synchronization.h"
#include "modulation/midi_base.h"
#include "modulation/play_back_list.h"
#include "modulation/step_sequenzer_pro_midi_module.h"

using dsp::sampler::arranger_dsp_module;
using dsp::sampler::step_sequenzer_pro_midi_module;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const chunks::chunk chunk = fuzz_input::chunk_from(data, size);
    media_synchronization clock;
    try {
        const bool pro = size >= 16 && chunks::read_be32(data + 12) == uint32_t(step_sequenzer_pro_midi_module::type_id);
        auto read = [&](const chunks::chunk& c) {
            return pro ? step_sequenzer_pro_midi_module::create(c, &clock) : arranger_dsp_module::create(c, &clock);
        };
        auto module = read(chunk);
        if (!module) {
            // Perhaps a bank file.
            arranger_dsp_module target("ARRANGER", 1, 0, &clock, 0,
                                       dsp::sampler::arranger_settings::for_layer(0, 0, 0, 0, 100), 1, 0, 0);
            target.import_bank(chunk);
            return 0;
        }
        const std::string bytes = fuzz_input::written(module->get_chunk_size(), [&](void* b, uint32_t n) {
            return module->save_chunk(b, n);
        });
        auto again = read(fuzz_input::chunk_from(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        if (!again || again->get_chunk_size() != module->get_chunk_size()) __builtin_trap();

        auto& arranger = static_cast<arranger_dsp_module&>(*module);
        const std::string bank = arranger.export_bank(arranger.get_banks().empty() ? 0 : arranger.get_banks()[0].id);
        arranger.import_bank(fuzz_input::chunk_from(reinterpret_cast<const uint8_t*>(bank.data()), bank.size()));

        midi::midi_base layer;
        midi::play_back_list list(&clock, 8, 256);
        midi::arrange_engine engine(&list, &clock, 2, 0);
        uint8_t table[128];
        for (uint8_t& t : table) t = 1;
        clock.set_block_size(512);
        for (int32_t note : {60, 63, 67}) {
            arranger.hold_note(note, 100);
            arranger.start_track(engine, list, &layer, note, 100, table, 3);
            engine.note_on_tracks(note, 100, 3);
        }
        for (int block = 0; block < 16; ++block) {
            clock.set_block_size(512);
            if (block == 8) engine.notify_tracks(63, 0, 100);
            engine.process();
            list.process();
            layer.route_pending(512);
            layer.dispatch_pending(512);
            clock.advance();
        }
        arranger.stop_tracks(engine);
        list.stop_all();
        midi::region_play_list::free_deferred();
    } catch (const err::exception&) {
    }
    return 0;
}
