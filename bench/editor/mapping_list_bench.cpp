// The section list beside the zone map for a layer of 500 sections and 60 alternates listed by
// name (the list sorts at every drawing and click): one drawing of its frame and one wheel step
// with the drawing it asks for, against a full redraw of the 898 x 765 frame in the same run.
// The target: at most a tenth of a full redraw each.
#include <cstdint>
#include <memory>
#include <string>

#include "controls/mapping_lists.h"
#include "engine/layer/layer_audio.h"
#include "gui/draw_context.h"
#include "open_editor_bench.h"
#include "voice/alternate.h"
#include "voice/keygroup.h"

namespace {

void mapping_list_bench_fill(dsp::sampler::layer_audio& layer) {
    std::vector<int32_t> sections;
    for (int32_t i = 0; i < 500; ++i) {
        dsp::sampler::keygroup_settings s;
        // Names out of order, so that the sort has work to do.
        s.name = "section " + std::to_string((i * 7919) % 500);
        sections.push_back(layer.add_keygroup(std::make_unique<dsp::sampler::keygroup>(s)));
    }
    for (int32_t a = 0; a < 60; ++a) {
        dsp::sampler::keygroup_settings s;
        s.name = "alternate " + std::to_string((a * 37) % 60);
        const int32_t own = layer.add_keygroup(std::make_unique<dsp::sampler::keygroup>(s));
        dsp::sampler::alternate alt(s.name, 0, own);
        // Four sections in each of the first 60 x 4 steps; the rest stay free.
        for (int32_t k = 0; k < 4; ++k) alt.main_slots[std::size_t(k)].section_id = sections[std::size_t(a * 4 + k)];
        const int32_t id = layer.add_alternate(alt);
        layer.find_section(own)->set_owner_alternate(id);
    }
    layer.refresh_sections();
    layer.set_view_options(layer.get_view_options() | dsp::sampler::layer_audio::view_alphabetical);
    layer.set_flags(0x1000);
}

editor_bench::open_editor_instance& mapping_list_shared() {
    static editor_bench::open_editor_instance i("oberlune-mapping-list-bench-", mapping_list_bench_fill);
    return i;
}

VST::quendel::mapping_sections_display_edit* mapping_list_frame(editor_bench::open_editor_instance& i,
                                                                benchmark::State& state) {
    if (!i.ready(state)) return nullptr;
    auto* frame = dynamic_cast<VST::quendel::mapping_sections_display_edit*>(i.editor->controls[310]);
    if (!frame || !frame->get_layer()) state.SkipWithError("no section list with a layer at 310");
    return frame && frame->get_layer() ? frame : nullptr;
}

void BM_mapping_list_draw(benchmark::State& state) {
    auto* frame = mapping_list_frame(mapping_list_shared(), state);
    if (!frame) return;
    platform::gui::COffscreenContext target(898, 765);
    for (auto _ : state) {
        frame->setDirty(true);
        frame->draw(&target);
    }
}
BENCHMARK(BM_mapping_list_draw)->Unit(benchmark::kMicrosecond);

// One wheel unit down and back up, each with the drawing it asks for: the cost of one step.
void BM_mapping_list_wheel_step(benchmark::State& state) {
    auto* frame = mapping_list_frame(mapping_list_shared(), state);
    if (!frame) return;
    platform::gui::COffscreenContext target(898, 765);
    const platform::gui::CRect r = frame->getViewSize();
    const platform::gui::CPoint at(r.left + 50, r.top + 50);
    bool down = true;
    for (auto _ : state) {
        frame->onWheel(at, 0, down ? -1.0f : 1.0f, 0);
        frame->draw(&target);
        down = !down;
    }
}
BENCHMARK(BM_mapping_list_wheel_step)->Unit(benchmark::kMicrosecond);

void BM_mapping_list_full_redraw_reference(benchmark::State& state) { mapping_list_shared().full_redraw(state); }
BENCHMARK(BM_mapping_list_full_redraw_reference)->Unit(benchmark::kMicrosecond);

} // namespace
