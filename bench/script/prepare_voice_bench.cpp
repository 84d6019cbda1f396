// What a performance script's prepare_voice costs per note-on: a whole engine block with eight
// note-ons into a layer with one zone, once without script and once with a ten-line script
// that reads and changes the voice (ns_per_note_on of both; the difference is the script's
// share). The layer keeps at most eight voices, so every block renders the same load.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/layer/layer_bench_rig.h"
#include "engine/script/lua_performance.h"
#include "voice/memory_sample.h"

namespace {

using layer_bench::block;
constexpr int32_t notes_per_block = 8;

const char* const ten_line_script = R"(
function prepare_voice(v)
    local note = v:get_note()
    local volume = v:get_volume()
    if note > 100 then
        v:set_bypass(true)
    end
    v:set_volume(volume * (0.5 + note / 254))
    v:set_pitch(v:get_pitch() * 1.0)
    local s, e = v:get_slice_by_name("Marker1")
    if s >= 0 then v:set_start_frame(s) end
end
)";

bench_sample::memory_pages& tone() {
    static bench_sample::memory_pages mono(1);
    return mono;
}

struct engine_setup : layer_bench::one_layer_project {
    explicit engine_setup(bool scripted) : one_layer_project("bench") {
        {
            auto held = hold();
            section().polyphony.set(notes_per_block);
            dsp::sampler::zone_settings z;
            z.root_key = 60;
            dsp::sampler::zone_sample part(&tone(), nullptr, "tone");
            layer->add_zone(dsp::sampler::zone(z, part));
        }
        if (scripted)
            layer->set_script(std::make_unique<dsp::sampler::lua_performance>(layer, 1, "bench", dsp::sampler::script_folders{},
                                                                              ten_line_script));
        dsp::sampler::voice::reserve_pool(256);
        midi::midi_message_list::reserve_nodes(4096);
    }

    void play_block() {
        for (int32_t i = 0; i < notes_per_block; ++i) {
            const auto key = uint8_t(40 + (next_++ % 48));
            p->receive_midi(0, midi::midi_message(0x90, key, 100, 0, i * (block / notes_per_block)));
            p->receive_midi(0, midi::midi_message(0x80, key, 0, 0, block - 1));
        }
        process();
    }

    uint32_t next_ = 0;
};

void note_ons(benchmark::State& state, bool scripted) {
    engine_setup setup(scripted);
    for (int i = 0; i < 64; ++i) setup.play_block();
    for (auto _ : state) setup.play_block();
    state.counters["ns_per_note_on"] =
        benchmark::Counter(double(state.iterations()) * notes_per_block, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (scripted) state.counters["failed_calls"] = double(setup.layer->get_script()->get_engine().get_failed_calls());
}

void note_ons_without_script(benchmark::State& state) { note_ons(state, false); }
void note_ons_with_ten_line_script(benchmark::State& state) { note_ons(state, true); }

BENCHMARK(note_ons_without_script)->Unit(benchmark::kMicrosecond);
BENCHMARK(note_ons_with_ten_line_script)->Unit(benchmark::kMicrosecond);

} // namespace
