// The step sequencer's 'dsmd' (fixed part, 128 steps, preset name in a 'strn') on arbitrary
// bytes: what loads is written back and read again, its pattern is built and a key plays it
// for a few blocks.
#include <cstddef>
#include <cstdint>

#include "base/err/exception.h"
#include "fuzz_input.h"
#include "modulation/arrange_engine.h"
#include "modulation/media_synchronization.h"
#include "modulation/midi_base.h"
#include "modulation/play_back_list.h"
#include "modulation/step_sequenzer_midi_module.h"

using dsp::sampler::step_sequenzer_midi_module;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const chunks::chunk chunk = fuzz_input::chunk_from(data, size);
    media_synchronization clock;
    try {
        auto module = step_sequenzer_midi_module::create(chunk, &clock);
        if (!module) return 0;
        const std::string bytes = fuzz_input::written(module->get_chunk_size(), [&](void* b, uint32_t n) {
            return module->save_chunk(b, n);
        });
        auto again = step_sequenzer_midi_module::create(
            fuzz_input::chunk_from(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &clock);
        if (!again || again->get_chunk_size() != module->get_chunk_size()) __builtin_trap();

        auto& sequencer = static_cast<step_sequenzer_midi_module&>(*module);
        midi::midi_base layer;
        midi::play_back_list list(&clock, 8, 64);
        midi::arrange_engine engine(&list, &clock, 2, 0);
        clock.set_block_size(512);
        sequencer.start_note(engine, &layer, 64, 100, 3, false);
        for (int block = 0; block < 16; ++block) {
            clock.set_block_size(512);
            engine.process();
            list.process();
            layer.route_pending(512);
            layer.dispatch_pending(512);
            clock.advance();
        }
        engine.stop_all_tracks();
        list.stop_all();
        midi::region_play_list::free_deferred();
    } catch (const err::exception&) {
    }
    return 0;
}
