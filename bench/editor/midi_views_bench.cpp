// The MIDI module editors with the skin the build drew, on the headless port:
// - the arpeggiator's MIDI-file import on a generated 2000-note Standard MIDI File (the file
//   read, imported, the engine's layers reset, the pattern assigned) against the bare importer
//   on the same bytes in the same run; target at most 1.5 times;
// - the MIDI file view shown with a region of 2000 events and redrawn, against the editor
//   views' reference in the same run (eq_response_reference.h);
// - the arranger's chord menu rebuilt as before every pop-up, in complex mode (1,752 items) and
//   in single mode, with 200 patterns in the edited bank; target under 5 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "controls/bitmap_cache.h"
#include "editor/core/editor_palette.h"
#include "editor/midi/arranger_chord_menu.h"
#include "editor/midi/midi_edit_view.h"
#include "editor/midi/midi_import_menus.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "eq_response_reference.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui/window_port.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/midi_file_importer.h"
#include "modulation/midi_region_ex.h"

namespace {

using platform::gui::CRect;

void BM_eq_response_reference(benchmark::State& state) {
    const auto bands = bench_reference::reference_bands();
    std::array<double, bench_reference::eq_columns> db{};
    for (auto _ : state) benchmark::DoNotOptimize(bench_reference::eq_response(bands, db));
}
BENCHMARK(BM_eq_response_reference)->Unit(benchmark::kMicrosecond);

std::string midi_bench_number(uint32_t value) {
    std::string out(1, char(value & 0x7F));
    while (value >>= 7) out.insert(out.begin(), char(0x80 | (value & 0x7F)));
    return out;
}

// A format-0 file at 480 ticks per quarter: 2000 notes, one per eighth, over five octaves.
std::string midi_bench_file(int notes) {
    std::string events;
    for (int i = 0; i < notes; ++i) {
        const char key = char(36 + (i * 7) % 60);
        events += midi_bench_number(0) + std::string{char(0x90), key, char(90)};
        events += midi_bench_number(240) + std::string{char(0x80), key, char(0)};
    }
    events += std::string{char(0), char(0xFF), char(0x2F), char(0)};
    const auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    return "MThd" + be32(6) + std::string{0, 0, 0, 1, 1, char(0xE0)} + "MTrk" + be32(uint32_t(events.size())) + events;
}

sampler_engine_settings midi_bench_settings() {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    return settings;
}

void BM_bare_import(benchmark::State& state) {
    const std::string bytes = midi_bench_file(2000);
    for (auto _ : state) {
        midi::midi_region region(960, 0);
        midi_file_importer::import(bytes, region);
        benchmark::DoNotOptimize(region.get_events().size());
    }
}
BENCHMARK(BM_bare_import)->Unit(benchmark::kMicrosecond);

void BM_import_action(benchmark::State& state) {
    char folder[] = "/tmp/oberlune_midi_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/Bench.mid";
    std::ofstream(path, std::ios::binary) << midi_bench_file(2000);
    sampler_engine engine(midi_bench_settings(), 44100.0f, {});
    engine.new_layer();
    dsp::sampler::arpeggiator_dsp_module module("ARP 1", 1, 0, nullptr, -1, 0, 0, 0.0f, 0, 3, 1,
                                                midi::midi_region(960), "", 0);
    const files::filepath file(path);
    for (auto _ : state) {
        const std::string bytes = VST::quendel::read_bounded_file(file, VST::quendel::midi_import_file_limit);
        midi::midi_region region(960, 0);
        VST::quendel::import_midi_bytes(bytes, region);
        engine.reset_all_layers();
        VST::quendel::arpeggiator_import_option_menu::assign_midi_file(module, region, file.get_name());
    }
    std::remove(path.c_str());
    rmdir(folder);
}
BENCHMARK(BM_import_action)->Unit(benchmark::kMicrosecond);

// The view alone in a frame of its size, two regions of 2000 events shown in turn.
void BM_set_region_with_redraw(benchmark::State& state) {
    platform::gui::CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
    platform::gui::set_window_port_factory(nullptr);
    VST::Controls::bitmap_cache bitmaps;
    {
        platform::gui::COffscreenContext scratch(898, 765);
        VST::quendel::prepare_skin_bitmaps(scratch, bitmaps);
    }
    sampler_engine engine(midi_bench_settings(), 44100.0f, {});
    dsp::sampler::layer_audio* layer = engine.new_layer();
    const CRect area(0, 0, 573, 221);
    auto* frame = new platform::gui::CFrame(area, std::make_unique<platform::gui::headless_port>(573, 221));
    VST::quendel::midi_edit_view_setup s;
    s.background = bitmaps.get(93);
    s.controls = bitmaps.get(21);
    s.page_buttons = bitmaps.get(2);
    auto* view = new VST::quendel::midi_edit_view(s);
    frame->addView(view);
    midi::midi_region_ex regions[2];
    for (midi::midi_region_ex& r : regions) {
        midi_file_importer::import(midi_bench_file(2000), r);
        r.end = r.get_bar_rounded_end();
    }
    int which = 0;
    for (auto _ : state) {
        view->set_region(&regions[which], layer, which + 1, "Bench.mid");
        which ^= 1;
        auto* port = static_cast<platform::gui::headless_port*>(frame->getPort());
        frame->drawRect(port->image(), frame->getViewSize());
    }
    view->clear_region();
    frame->forget();
}
BENCHMARK(BM_set_region_with_redraw)->Unit(benchmark::kMicrosecond);

// The chord menu's rebuild with 200 named patterns spread over the slots of the edited bank.
void BM_chord_menu_prepare(benchmark::State& state) {
    const auto mode = int32_t(state.range(0));
    dsp::sampler::arranger_dsp_module arranger("ARRANGER 1", 1, 0, nullptr, 0,
                                               dsp::sampler::arranger_settings::for_layer(0, 0, 0, 0, 100), mode, 0, 0);
    midi::midi_region groove(960);
    groove.add_event(1, 0, 240, 0, 60, 100);
    groove.end = 960;
    for (int i = 0; i < 200; ++i) {
        groove.name = "pattern " + std::to_string(i);
        const int32_t slot = mode == dsp::sampler::arranger_dsp_module::mode_single ? 3072 + (i * 7) % 128
                                                                                    : (i % 12) * 256 + 1 + (i * 13) % 112;
        arranger.set_track_region(0, slot, groove);
    }
    memory::intrusive_ptr<VST::quendel::chord_type_option_menu> menu(
        new VST::quendel::chord_type_option_menu(nullptr, &arranger, nullptr));
    for (auto _ : state) {
        menu->prepare(nullptr, {});
        benchmark::DoNotOptimize(menu->items().first());
    }
}
BENCHMARK(BM_chord_menu_prepare)
    ->Arg(dsp::sampler::arranger_dsp_module::mode_complex)
    ->Arg(dsp::sampler::arranger_dsp_module::mode_single)
    ->Unit(benchmark::kMicrosecond);

} // namespace
