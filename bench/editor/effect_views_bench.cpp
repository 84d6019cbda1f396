// The effect list of page 1 with the skin the build drew, on the headless port: showing a
// chain of 16 x filters (set_modules and the idle pass that follows, which redraws the whole
// list), the full redraw alone, and an idle pass with nothing changed, each against the editor
// views' reference in the same run: six peaking bands' response at 306 columns
// (eq_response_reference.h). Target: the idle pass under 2 % of the full redraw. And one full
// redraw of each EQ view alone at its width (the six-band EQ's 306 x 122: its look, 17
// displays, 6 switches, the title strip), target at most 4 times the reference; and an idle pass
// of a nine-channel gate whose 18 meter records all changed, the same target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>

#include "controls/automation_access.h"
#include "controls/bitmap_cache.h"
#include "editor/core/editor_palette.h"
#include "editor/effects/dsp_fx_module_edit_view.h"
#include "editor/effects/four_band_parametric_eq_module_edit_view.h"
#include "editor/effects/six_band_parametric_eq_module_edit_view.h"
#include "editor/effects/vintage_eq_module_edit_view.h"
#include "eq_response_reference.h"
#include "fx/core/audio_channel_info.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/dynamics/gate_dsp_fx_module.h"
#include "fx/eq/parametric_eq_dsp_fx_module.h"
#include "fx/eq/vintage_eq_dsp_fx_module.h"
#include "fx/filters/filter_dsp_fx_module.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui/window_port.h"

namespace {

using platform::gui::CPoint;
using platform::gui::CRect;

void BM_eq_response_reference(benchmark::State& state) {
    const auto bands = bench_reference::reference_bands();
    std::array<double, bench_reference::eq_columns> db{};
    for (auto _ : state) benchmark::DoNotOptimize(bench_reference::eq_response(bands, db));
}
BENCHMARK(BM_eq_response_reference)->Unit(benchmark::kMicrosecond);

// Every target answers one value, as a steady engine does.
class steady_automation : public VST::quendel::automation_access {
public:
    void set_automation_value(const VST::quendel::automation_item&, float) override {}
    VST::quendel::automation_reading get_automation_value(const VST::quendel::automation_item&) override {
        ++reads;
        return {1, 0.5};
    }
    int64_t reads = 0;
    void mark_used_host_parameters(VST::quendel::source_table&) override {}
    void mark_used_sources(const VST::quendel::automation_item&, int32_t, VST::quendel::source_table&) override {}
    bool find_automation_assignment(const VST::quendel::automation_item&, int32_t,
                                    VST::quendel::automation_item&) override {
        return false;
    }
    bool find_automation_learn(const VST::quendel::automation_item&, int32_t) override { return false; }
    void apply_automation_command(const VST::quendel::automation_item&) override {}
    VST::quendel::automation_state get_automation_state(const VST::quendel::automation_item&) override { return {}; }
    bool read_custom_controls(std::array<VST::quendel::custom_control_info, 128>&) override { return false; }
    bool write_layer_value(VST::quendel::automation_item&, float) override { return false; }
    VST::quendel::layer_reading read_layer_value(VST::quendel::automation_item&) override { return {}; }
};

// The list of page 1 alone in a frame of its size, and a chain of 16 open x filters.
struct effect_column {
    static constexpr CRect area{0, 0, 328, 343};

    effect_column() {
        platform::gui::CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        platform::gui::set_window_port_factory(nullptr);
        platform::gui::COffscreenContext scratch(898, 765);
        VST::quendel::prepare_skin_bitmaps(scratch, bitmaps);
        for (int i = 0; i < 16; ++i)
            chain.add_module(std::make_unique<dsp::sampler::filter_dsp_fx_module>(
                "", 0, dsp::sampler::fx_open, i % 3, 200.0f + 900.0f * float(i), 5.0f * float(i), 6.0f * float(i)));
        frame = new platform::gui::CFrame(
            area, std::make_unique<platform::gui::headless_port>(area.width(), area.height()));
        VST::quendel::fx_view_context c;
        c.bitmaps.cache = &bitmaps;
        c.bitmaps.numbers = VST::quendel::fx_view_bitmap_numbers;
        c.header_bitmap = bitmaps.get(44);
        c.bitmap_b = bitmaps.get(45);
        c.bitmap_c = bitmaps.get(47);
        c.colour_1 = {240, 180, 60, 255};
        c.colour_2 = {216, 221, 227, 255};
        c.automation = &automation;
        VST::quendel::fx_scroll_bar_setup bar;
        bar.rect = CRect(319, 0, 328, 342);
        bar.listener = &scroll_listener;
        bar.background = bitmaps.get(12);
        bar.handle = bitmaps.get(2);
        bar.background_offset = CPoint(563, 249);
        bar.style = 2;
        list = new VST::quendel::dsp_fx_module_edit_view(area, bitmaps.get(12), CPoint(244, 249), 0, c, bar);
        scroll_listener.owner = list;
        frame->addView(list);
        list->setParentFrame(frame);
        show();
        for (int i = 0; i < 4; ++i) frame->idle();
    }
    ~effect_column() {
        list->clear_modules();
        frame->forget();
    }
    void show() { list->set_modules(&chain, VST::quendel::automation_item(), 1); }
    void redraw() {
        auto* port = static_cast<platform::gui::headless_port*>(frame->getPort());
        port->image()->setOffset(CPoint());
        port->image()->resetClipRect();
        frame->drawRect(port->image(), frame->getViewSize());
    }

    dsp::sampler::dsp_fx_chain chain;
    steady_automation automation;
    VST::Controls::bitmap_cache bitmaps;
    VST::quendel::dsp_fx_module_listener scroll_listener;
    platform::gui::CFrame* frame = nullptr;
    VST::quendel::dsp_fx_module_edit_view* list = nullptr;
};

effect_column& column() {
    static effect_column c;
    return c;
}

// The views rebuilt, then the pass that follows draws the whole list again.
void BM_set_modules_16_x_filters_and_redraw(benchmark::State& state) {
    effect_column& c = column();
    for (auto _ : state) {
        c.show();
        c.frame->idle();
    }
}
BENCHMARK(BM_set_modules_16_x_filters_and_redraw)->Unit(benchmark::kMicrosecond);

// The reference of the idle pass: the whole list drawn into its picture.
void BM_full_redraw_of_the_list(benchmark::State& state) {
    effect_column& c = column();
    for (auto _ : state) c.redraw();
}
BENCHMARK(BM_full_redraw_of_the_list)->Unit(benchmark::kMicrosecond);

void BM_idle_pass_nothing_changed(benchmark::State& state) {
    effect_column& c = column();
    for (int i = 0; i < 4; ++i) c.frame->idle();
    if (c.frame->isClosed() || c.list->get_views().total_height() != 1 + 16 * 97)
        state.SkipWithError("the list does not show the chain");
    const int64_t reads = c.automation.reads;
    for (auto _ : state) c.frame->idle();
    // The update pass reached every view: each slope menu read its parameter once a pass.
    state.counters["menu_reads_per_pass"] =
        double(c.automation.reads - reads) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_idle_pass_nothing_changed)->Unit(benchmark::kMicrosecond);

// One EQ view alone in a frame of its size, built as the factory builds it, with the skin of
// the build: its values set so that every display has text to draw.
template <class View, class Module>
struct eq_view_alone {
    eq_view_alone(uint32_t look, std::unique_ptr<Module> made) {
        platform::gui::CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        platform::gui::set_window_port_factory(nullptr);
        platform::gui::COffscreenContext scratch(898, 765);
        VST::quendel::prepare_skin_bitmaps(scratch, bitmaps);
        Module* module = made.get();
        chain.add_module(std::move(made));
        VST::quendel::fx_view_args args;
        args.module = module;
        args.chain = &chain;
        args.view_rect = CRect(0, 0, 306, 18);
        args.background = bitmaps.get(look);
        args.header = bitmaps.get(44);
        args.bitmap_b = bitmaps.get(45);
        args.bitmap_c = bitmaps.get(47);
        args.font_name = "DAZEvorAderizezu";
        args.colour_1 = {240, 180, 60, 255};
        args.colour_2 = {216, 221, 227, 255};
        args.engine = &automation;
        view = static_cast<View*>(View::create(args));
        const CRect area(0, 0, 306, view->get_height());
        view->setViewSize(area, false);
        frame = new platform::gui::CFrame(
            area, std::make_unique<platform::gui::headless_port>(area.width(), area.height()));
        frame->addView(view);
        view->setParentFrame(frame);
        for (int i = 0; i < 3; ++i) frame->idle();
    }
    ~eq_view_alone() { frame->forget(); }
    // The view drawn whole: its look, then every control over it.
    void redraw() {
        auto* port = static_cast<platform::gui::headless_port*>(frame->getPort());
        port->image()->setOffset(CPoint());
        port->image()->resetClipRect();
        view->draw(port->image());
    }

    dsp::sampler::dsp_fx_chain chain;
    steady_automation automation;
    VST::Controls::bitmap_cache bitmaps;
    platform::gui::CFrame* frame = nullptr;
    View* view = nullptr;
};

void BM_six_band_eq_view_full_redraw(benchmark::State& state) {
    auto eq = std::make_unique<dsp::sampler::six_band_parametric_eq_dsp_fx_module>(
        "", 0, dsp::sampler::fx_open,
        std::array<dsp::sampler::eq_band_setting, 6>{
            {{120, 3.5f, 0.8f}, {480, -4, 1.2f}, {1500, 2, 0.6f}, {5200, -1.5f, 2}, {60, 4, 1}, {12000, -2.5f, 1}}},
        -1.5f);
    static eq_view_alone<VST::quendel::six_band_parametric_eq_module_edit_view,
                         dsp::sampler::six_band_parametric_eq_dsp_fx_module>
        alone(58, std::move(eq));
    if (alone.view->get_height() != 122) state.SkipWithError("the view is not open");
    for (auto _ : state) alone.redraw();
}
BENCHMARK(BM_six_band_eq_view_full_redraw)->Unit(benchmark::kMicrosecond);

void BM_four_band_eq_view_full_redraw(benchmark::State& state) {
    auto eq = std::make_unique<dsp::sampler::four_band_parametric_eq_dsp_fx_module>(
        "", 0, dsp::sampler::fx_open,
        std::array<dsp::sampler::eq_band_setting, 4>{{{650, 3, 0.8f}, {3800, -2.5f, 1.4f}, {80, 5, 1}, {11000, -3, 1}}},
        4.5f);
    static eq_view_alone<VST::quendel::four_band_parametric_eq_module_edit_view,
                         dsp::sampler::four_band_parametric_eq_dsp_fx_module>
        alone(80, std::move(eq));
    if (alone.view->get_height() != 106) state.SkipWithError("the view is not open");
    for (auto _ : state) alone.redraw();
}
BENCHMARK(BM_four_band_eq_view_full_redraw)->Unit(benchmark::kMicrosecond);

void BM_vintage_eq_view_full_redraw(benchmark::State& state) {
    auto eq = std::make_unique<dsp::sampler::vintage_eq_dsp_fx_module>(
        "", 0, dsp::sampler::fx_open,
        std::array<dsp::sampler::vintage_eq_dsp_fx_module::band_setting, 3>{{{4, 80}, {-2.5f, 2400}, {6, 10000}}}, -2);
    static eq_view_alone<VST::quendel::vintage_eq_module_edit_view, dsp::sampler::vintage_eq_dsp_fx_module> alone(
        59, std::move(eq));
    if (alone.view->get_height() != 131) state.SkipWithError("the view is not open");
    for (auto _ : state) alone.redraw();
}
BENCHMARK(BM_vintage_eq_view_full_redraw)->Unit(benchmark::kMicrosecond);

// A nine-channel gate alone in the list: every pass its 18 meter records changed, as while
// audio plays, and the idle pass takes them up and redraws the meters. Target: at most 4 times
// the reference.
struct gate_column {
    gate_column() {
        platform::gui::CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        platform::gui::set_window_port_factory(nullptr);
        platform::gui::COffscreenContext scratch(898, 765);
        VST::quendel::prepare_skin_bitmaps(scratch, bitmaps);
        auto g = std::make_unique<dsp::sampler::gate_dsp_fx_module>("", 0, dsp::sampler::fx_open);
        gate = g.get();
        chain.add_module(std::move(g));
        gate->set_channel_info(dsp::sampler::audio_channel_info(
            dsp::sampler::audio_channel_info::from_channel_count(9).get_layout_id(), 9));
        frame = new platform::gui::CFrame(effect_column::area, std::make_unique<platform::gui::headless_port>(
                                                                   effect_column::area.width(),
                                                                   effect_column::area.height()));
        VST::quendel::fx_view_context c;
        c.bitmaps.cache = &bitmaps;
        c.bitmaps.numbers = VST::quendel::fx_view_bitmap_numbers;
        c.header_bitmap = bitmaps.get(44);
        c.bitmap_b = bitmaps.get(45);
        c.bitmap_c = bitmaps.get(47);
        c.automation = &automation;
        VST::quendel::fx_scroll_bar_setup bar;
        bar.rect = CRect(319, 0, 328, 342);
        bar.listener = &scroll_listener;
        bar.background = bitmaps.get(12);
        bar.handle = bitmaps.get(2);
        bar.background_offset = CPoint(563, 249);
        bar.style = 2;
        list = new VST::quendel::dsp_fx_module_edit_view(effect_column::area, bitmaps.get(12), CPoint(244, 249), 0,
                                                         c, bar);
        scroll_listener.owner = list;
        frame->addView(list);
        list->setParentFrame(frame);
        list->set_modules(&chain, VST::quendel::automation_item(), 1);
        for (int i = 0; i < 4; ++i) frame->idle();
    }
    ~gate_column() {
        list->clear_modules();
        frame->forget();
    }
    // New levels in all 18 records, as the audio thread stores them after the held values fell.
    void feed(int n) {
        using bank = dsp::sampler::gate_dsp_fx_module::meter_bank;
        for (std::size_t k = 0; k < 9; ++k) {
            audio::level_meter& in = gate->get_meter(bank::input_bank, k);
            audio::level_meter& out = gate->get_meter(bank::output_bank, k);
            in.decay(1000.0f);
            out.decay(1000.0f);
            in.set_level(0.5f + 0.05f * float((n + int(k)) % 9));
            out.set_level(0.3f + 0.05f * float((n + 2 * int(k)) % 9));
        }
    }

    dsp::sampler::dsp_fx_chain chain;
    dsp::sampler::gate_dsp_fx_module* gate = nullptr;
    steady_automation automation;
    VST::Controls::bitmap_cache bitmaps;
    VST::quendel::dsp_fx_module_listener scroll_listener;
    platform::gui::CFrame* frame = nullptr;
    VST::quendel::dsp_fx_module_edit_view* list = nullptr;
};

void BM_idle_pass_nine_channel_gate_meters_changed(benchmark::State& state) {
    static gate_column c;
    if (c.list->get_views().total_height() != 1 + 132) state.SkipWithError("the list does not show the gate");
    int n = 0;
    int64_t moved = 0;
    for (auto _ : state) {
        c.feed(++n);
        c.frame->idle();
        moved += c.gate->get_meter(dsp::sampler::gate_dsp_fx_module::output_bank, 8).is_updated() ? 0 : 1;
    }
    // Every pass took the records' marks.
    state.counters["records_taken_per_pass"] = double(moved) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_idle_pass_nine_channel_gate_meters_changed)->Unit(benchmark::kMicrosecond);

} // namespace

// ---- The first effect panels: one of each type in a chain, built and drawn once, against a
// plain blit of their background pictures over the same area; and one knob drag step against
// one knob redraw, with the number of controls the step redraws (the knob and its display).
#include "editor/effects/fx_view_pairs.h"
#include "editor/effects/volume_module_edit_view.h"
#include "fx/distortion/bit_reduction_dsp_fx_module.h"
#include "fx/distortion/dual_distortion_dsp_fx_module.h"
#include "fx/distortion/lofi_dsp_fx_module.h"
#include "fx/distortion/tube_distortion_dsp_fx_module.h"
#include "fx/modulation/analog_clipper_dsp_fx_module.h"
#include "fx/modulation/metalizer_dsp_fx_module.h"
#include "fx/utility/noise_reduction_dsp_fx_module.h"
#include "fx/utility/panorama_dsp_fx_module.h"
#include "fx/utility/phase_invert_dsp_fx_module.h"
#include "fx/utility/positioner_dsp_fx_module.h"
#include "fx/utility/spread_dsp_fx_module.h"
#include "fx/utility/volume_dsp_fx_module.h"
#include "fx/utility/xy_panorama_dsp_fx_module.h"

namespace {

using namespace dsp::sampler;

struct first_panels_column : effect_column {
    first_panels_column() {
        list->clear_modules();
        chain.clear();
        std::vector<std::unique_ptr<dsp_fx_module>> all;
        all.push_back(std::make_unique<volume_dsp_fx_module>("", 0, fx_open, 0.0f));
        all.push_back(lofi_dsp_fx_module::create_default());
        all.push_back(dual_distortion_dsp_fx_module::create_default());
        all.push_back(analog_clipper_dsp_fx_module::create_default(nullptr));
        all.push_back(tube_distortion_dsp_fx_module::create_default());
        all.push_back(std::make_unique<phase_invert_dsp_fx_module>("", 0, fx_open, 0));
        all.push_back(std::make_unique<panorama_dsp_fx_module>("", 0, fx_open, 15, 1, 0.0f, 100.0f, 0.0f, 1.0f, nullptr));
        all.push_back(bit_reduction_dsp_fx_module::create_default());
        all.push_back(std::make_unique<xy_panorama_dsp_fx_module>("", 0, fx_open, -100.0f, 100.0f));
        all.push_back(std::make_unique<positioner_dsp_fx_module>("", 0, fx_open, 0.0f, 0.0f));
        all.push_back(std::make_unique<noise_reduction_dsp_fx_module>("", 0, fx_open, 0.0f));
        all.push_back(std::make_unique<metalizer_dsp_fx_module>("", 0, fx_open, 0, 0, 1000.0f));
        all.push_back(std::make_unique<spread_dsp_fx_module>("", 0, fx_open, 0.0f));
        for (auto& m : all) {
            m->set_flags(fx_open);
            chain.add_module(std::move(m));
        }
        show();
        for (int i = 0; i < 4; ++i) frame->idle();
    }
};

first_panels_column& first_panels() {
    static first_panels_column c;
    return c;
}

void BM_first_panels_build_and_draw(benchmark::State& state) {
    first_panels_column& c = first_panels();
    for (auto _ : state) {
        c.show();
        c.frame->idle();
    }
    state.counters["views"] = double(c.list->get_views().views().size());
}
BENCHMARK(BM_first_panels_build_and_draw)->Unit(benchmark::kMicrosecond);

// Each view's background picture blitted at its place, nothing else.
void BM_first_panels_background_blit(benchmark::State& state) {
    first_panels_column& c = first_panels();
    auto* port = static_cast<platform::gui::headless_port*>(c.frame->getPort());
    for (auto _ : state) {
        for (VST::quendel::module_fx_edit_view& v : c.list->get_views().views())
            if (platform::gui::CBitmap* look = v.getBackground()) look->draw(port->image(), v.getViewSize(), CPoint());
    }
}
BENCHMARK(BM_first_panels_background_blit)->Unit(benchmark::kMicrosecond);

VST::Controls::CVSTControl* first_volume_knob(first_panels_column& c) {
    for (VST::quendel::module_fx_edit_view& v : c.list->get_views().views())
        if (auto* volume = dynamic_cast<VST::quendel::volume_module_edit_view*>(&v))
            for (VST::Controls::CVSTControl* k : volume->get_controls())
                if (k->getTag() == VST::quendel::volume_module_edit_view::tag_volume_knob) return k;
    return nullptr;
}

// valueChanged, update_controls and the pass that redraws what became dirty.
void BM_volume_knob_drag_step(benchmark::State& state) {
    first_panels_column& c = first_panels();
    c.show();
    for (int i = 0; i < 4; ++i) c.frame->idle();
    VST::Controls::CVSTControl* knob = first_volume_knob(c);
    if (!knob) {
        state.SkipWithError("no volume panel");
        return;
    }
    VST::quendel::module_fx_edit_view* panel = nullptr;
    for (VST::quendel::module_fx_edit_view& v : c.list->get_views().views())
        for (VST::Controls::CVSTControl* k : v.get_controls())
            if (k == knob) panel = &v;
    int64_t redrawn = 0, steps = 0;
    float x = 0.0f;
    for (auto _ : state) {
        x = x > 0.99f ? 0.0f : x + 0.01f;
        knob->setValue(x);
        panel->valueChanged(nullptr, knob);
        state.PauseTiming();
        for (VST::Controls::CVSTControl* k : panel->get_controls())
            if (k->isVisible() && k->isDirty()) ++redrawn;
        ++steps;
        state.ResumeTiming();
        c.frame->idle();
    }
    state.counters["controls_redrawn"] = double(redrawn) / double(std::max<int64_t>(steps, 1));
}
BENCHMARK(BM_volume_knob_drag_step)->Unit(benchmark::kMicrosecond);

void BM_one_knob_redraw(benchmark::State& state) {
    first_panels_column& c = first_panels();
    VST::Controls::CVSTControl* knob = first_volume_knob(c);
    auto* port = static_cast<platform::gui::headless_port*>(c.frame->getPort());
    for (auto _ : state) knob->draw(port->image());
}
BENCHMARK(BM_one_knob_redraw)->Unit(benchmark::kMicrosecond);

} // namespace

// ---- The modulation effect panels: one of each type in a chain, built and drawn once, against
// a plain blit of their background pictures over the same area (target under 16 ms); and one
// drag step of the phaser's dry/wet bar against one redraw of the bar, with the number of
// controls the step redraws (the bar and its display).
#include "editor/effects/phaser_module_edit_view.h"
#include "fx/delay/doubler_dsp_fx_module.h"
#include "fx/modulation/auto_filter_dsp_fx_module.h"
#include "fx/modulation/chorus_flanger_dsp_fx_module.h"
#include "fx/modulation/phaser_dsp_fx_module.h"
#include "fx/modulation/ring_modulator_dsp_fx_module.h"
#include "fx/modulation/rotary_dsp_fx_module.h"
#include "fx/modulation/tremolo_vibrato_dsp_fx_module.h"
#include "fx/modulation/wah_wah_dsp_fx_module.h"

namespace {

using namespace dsp::sampler;

struct modulation_panels_column : effect_column {
    modulation_panels_column() {
        list->clear_modules();
        chain.clear();
        std::vector<std::unique_ptr<dsp_fx_module>> all;
        all.push_back(std::make_unique<phaser_dsp_fx_module>("", 0, fx_open, 0, 15, 2.0f, 100.0f, 50.0f, 100.0f,
                                                             100.0f, 50.0f, nullptr));
        all.push_back(chorus_dsp_fx_module::create_default(nullptr));
        all.push_back(flanger_dsp_fx_module::create_default(nullptr));
        all.push_back(doubler_dsp_fx_module::create_default(nullptr));
        all.push_back(auto_filter_dsp_fx_module::create_default());
        all.push_back(rotary_dsp_fx_module::create_default(nullptr));
        all.push_back(tremolo_dsp_fx_module::create_default());
        all.push_back(vibrato_dsp_fx_module::create_default());
        all.push_back(wah_wah_dsp_fx_module::create_default());
        all.push_back(ring_modulator_dsp_fx_module::create_default());
        for (auto& m : all) {
            m->set_flags(fx_open);
            chain.add_module(std::move(m));
        }
        show();
        for (int i = 0; i < 4; ++i) frame->idle();
    }
};

modulation_panels_column& modulation_panels() {
    static modulation_panels_column c;
    return c;
}

void BM_modulation_panels_build_and_draw(benchmark::State& state) {
    modulation_panels_column& c = modulation_panels();
    for (auto _ : state) {
        c.show();
        c.frame->idle();
    }
    state.counters["views"] = double(c.list->get_views().views().size());
}
BENCHMARK(BM_modulation_panels_build_and_draw)->Unit(benchmark::kMicrosecond);

void BM_modulation_panels_background_blit(benchmark::State& state) {
    modulation_panels_column& c = modulation_panels();
    auto* port = static_cast<platform::gui::headless_port*>(c.frame->getPort());
    for (auto _ : state) {
        for (VST::quendel::module_fx_edit_view& v : c.list->get_views().views())
            if (platform::gui::CBitmap* look = v.getBackground()) look->draw(port->image(), v.getViewSize(), CPoint());
    }
}
BENCHMARK(BM_modulation_panels_background_blit)->Unit(benchmark::kMicrosecond);

// The phaser's panel and its dry/wet bar.
std::pair<VST::quendel::module_fx_edit_view*, VST::Controls::CVSTControl*> phaser_bar(modulation_panels_column& c) {
    for (VST::quendel::module_fx_edit_view& v : c.list->get_views().views())
        if (dynamic_cast<VST::quendel::phaser_module_edit_view*>(&v))
            for (VST::Controls::CVSTControl* k : v.get_controls())
                if (k->getTag() == VST::quendel::phaser_module_edit_view::tag_dry_wet_bar) return {&v, k};
    return {nullptr, nullptr};
}

void BM_dry_wet_bar_drag_step(benchmark::State& state) {
    modulation_panels_column& c = modulation_panels();
    c.show();
    for (int i = 0; i < 4; ++i) c.frame->idle();
    const auto [panel, bar] = phaser_bar(c);
    if (!bar) {
        state.SkipWithError("no phaser panel");
        return;
    }
    int64_t redrawn = 0, steps = 0;
    float x = 0.0f;
    for (auto _ : state) {
        x = x > 0.99f ? 0.0f : x + 0.01f;
        bar->setValue(x);
        panel->valueChanged(nullptr, bar);
        state.PauseTiming();
        for (VST::Controls::CVSTControl* k : panel->get_controls())
            if (k->isVisible() && k->isDirty()) ++redrawn;
        ++steps;
        state.ResumeTiming();
        c.frame->idle();
    }
    state.counters["controls_redrawn"] = double(redrawn) / double(std::max<int64_t>(steps, 1));
}
BENCHMARK(BM_dry_wet_bar_drag_step)->Unit(benchmark::kMicrosecond);

void BM_one_dry_wet_bar_redraw(benchmark::State& state) {
    modulation_panels_column& c = modulation_panels();
    VST::Controls::CVSTControl* bar = phaser_bar(c).second;
    auto* port = static_cast<platform::gui::headless_port*>(c.frame->getPort());
    for (auto _ : state) bar->draw(port->image());
}
BENCHMARK(BM_one_dry_wet_bar_redraw)->Unit(benchmark::kMicrosecond);

} // namespace

// ---- The delay and reverb panels: one of each type in a chain with the delays' channel lists
// on 10.1, built and drawn once, against a plain blit of their background pictures over the
// same area (target under 16 ms); and the filter delay moved from stereo to 10.1, its relayout
// and redraw (target under 2 ms).
#include <string>

#include "fx/delay/echo_dsp_fx_module.h"
#include "fx/delay/filter_delay_dsp_fx_module.h"
#include "fx/delay/sample_delay_dsp_fx_module.h"
#include "fx/delay/saro_delay_dsp_fx_module.h"
#include "fx/reverb/reverb_dsp_fx_module.h"
#include "fx/reverb/saro_reverb_one_dsp_fx_module.h"
#include "fx/utility/saro_volume_dsp_fx_module.h"

namespace {

using namespace dsp::sampler;

// The layout "10.1 VST compatibility".
int32_t delay_bench_wide_layout() {
    for (int32_t id = 0; id < audio_channel_info::layout_count; ++id)
        if (std::string(audio_channel_info::short_name(id)) == "10.1 VST") return id;
    return 1;
}

struct delay_panels_column : effect_column {
    explicit delay_panels_column(bool filter_delay_only) {
        list->clear_modules();
        chain.clear();
        std::vector<std::unique_ptr<dsp_fx_module>> all;
        if (filter_delay_only) {
            all.push_back(filter_delay_dsp_fx_module::create_default(true, nullptr));
        } else {
            all.push_back(delay_dsp_fx_module::create_default(true, nullptr));
            all.push_back(filter_delay_dsp_fx_module::create_default(true, nullptr));
            all.push_back(echo_dsp_fx_module::create_default(nullptr));
            all.push_back(sample_delay_dsp_fx_module::create_default(nullptr));
            all.push_back(reverb_two_dsp_fx_module::create_default());
            all.push_back(reverb_one_dsp_fx_module::create_default());
            all.push_back(std::make_unique<saro_volume_dsp_fx_module>("", 0, fx_open, 0.0f));
            all.push_back(saro_delay_dsp_fx_module::create_for_layer_import(nullptr));
            all.push_back(saro_reverb_one_dsp_fx_module::create_for_layer_import());
        }
        for (auto& m : all) {
            m->set_flags(fx_open);
            chain.add_module(std::move(m));
        }
        chain.set_sample_rate(48000.0f);
        chain.set_channel_info(audio_channel_info(filter_delay_only ? 1 : delay_bench_wide_layout()));
        show();
        for (int i = 0; i < 4; ++i) frame->idle();
    }
};

delay_panels_column& delay_panels() {
    static delay_panels_column c(false);
    return c;
}

void BM_delay_panels_build_and_draw(benchmark::State& state) {
    delay_panels_column& c = delay_panels();
    for (auto _ : state) {
        c.show();
        c.frame->idle();
    }
    state.counters["views"] = double(c.list->get_views().views().size());
}
BENCHMARK(BM_delay_panels_build_and_draw)->Unit(benchmark::kMicrosecond);

void BM_delay_panels_background_blit(benchmark::State& state) {
    delay_panels_column& c = delay_panels();
    auto* port = static_cast<platform::gui::headless_port*>(c.frame->getPort());
    for (auto _ : state) {
        for (VST::quendel::module_fx_edit_view& v : c.list->get_views().views())
            if (platform::gui::CBitmap* look = v.getBackground()) look->draw(port->image(), v.getViewSize(), CPoint());
    }
}
BENCHMARK(BM_delay_panels_background_blit)->Unit(benchmark::kMicrosecond);

void BM_filter_delay_stereo_to_10_1(benchmark::State& state) {
    static delay_panels_column c(true);
    const int32_t wide = delay_bench_wide_layout();
    for (auto _ : state) {
        state.PauseTiming();
        c.chain.set_channel_info(audio_channel_info(1));
        c.frame->idle();
        c.chain.set_channel_info(audio_channel_info(wide));
        state.ResumeTiming();
        c.frame->idle();
    }
    state.counters["height"] = double(c.list->get_views().views().front().getHeight());
}
BENCHMARK(BM_filter_delay_stereo_to_10_1)->Unit(benchmark::kMicrosecond);

void BM_filter_delay_redraw_only(benchmark::State& state) {
    static delay_panels_column c(true);
    c.chain.set_channel_info(audio_channel_info(delay_bench_wide_layout()));
    c.frame->idle();
    for (auto _ : state) c.redraw();
}
BENCHMARK(BM_filter_delay_redraw_only)->Unit(benchmark::kMicrosecond);

} // namespace

// ---- The meter and tool panels, which draw live data: the level meter pro and the calibration
// with nine channels alone in the list. One idle pass in which every meter has a new value (the
// poll and the redraw of the changed bars and readouts) against a plain blit of the panel's
// background picture over its area, target at most 3 times; one idle pass with no new value
// against a full redraw of the panel, target under 2 %; and a chain of eight level meter pro
// panels, every meter new at every pass, target under 1 ms a pass.
#include "editor/effects/calibration_module_edit_view.h"
#include "editor/effects/level_meter_pro_module_edit_view.h"
#include "engine/tools/calibration_dsp_fx_module.h"
#include "fx/utility/level_meter_pro_dsp_fx_module.h"

namespace {

using namespace dsp::sampler;

struct tool_panels_column : effect_column {
    // count panels of the kind, each with nine channels.
    tool_panels_column(bool calibration, int count) {
        list->clear_modules();
        chain.clear();
        chain.set_channel_info(audio_channel_info::from_channel_count(9));
        for (int i = 0; i < count; ++i) {
            if (calibration) chain.add_module(calibration_dsp_fx_module::create_default(nullptr, nullptr));
            else chain.add_module(std::make_unique<level_meter_pro_dsp_fx_module>("", 0, fx_open));
        }
        chain.for_each_module([&](dsp_fx_module& m) { modules.push_back(&m); });
        show();
        for (int i = 0; i < 4; ++i) frame->idle();
    }
    // New levels in every meter record, as the audio thread stores them after the held values fell.
    void feed(int n) {
        for (dsp_fx_module* m : modules) {
            for (uint32_t k = 0; k < 9; ++k) {
                const float level = 0.3f + 0.05f * float((n + int(k)) % 9);
                if (auto* pro = dynamic_cast<level_meter_pro_dsp_fx_module*>(m)) {
                    pro->get_peak_meter(k).decay(1000.0f);
                    pro->get_peak_meter(k).set_level(level);
                    pro->get_rms_meter(k).decay(1000.0f);
                    pro->get_rms_meter(k).set_level(level * 0.7f);
                } else if (auto* c = dynamic_cast<calibration_dsp_fx_module*>(m)) {
                    c->get_meter(k).decay(1000.0f);
                    c->get_meter(k).set_level(level);
                }
            }
        }
    }
    VST::quendel::module_fx_edit_view& first() { return *c_first(); }
    VST::quendel::module_fx_edit_view* c_first() { return &*list->get_views().views().begin(); }
    void draw_panel() {
        auto* port = static_cast<platform::gui::headless_port*>(frame->getPort());
        port->image()->setOffset(CPoint());
        port->image()->resetClipRect();
        frame->drawRect(port->image(), first().getViewSize());
    }
    void blit_panel() {
        auto* port = static_cast<platform::gui::headless_port*>(frame->getPort());
        VST::quendel::module_fx_edit_view& v = first();
        if (platform::gui::CBitmap* look = v.getBackground()) look->draw(port->image(), v.getViewSize(), CPoint());
    }

    std::vector<dsp_fx_module*> modules;
};

tool_panels_column& tool_panel(int which) {
    static tool_panels_column pro(false, 1);
    static tool_panels_column calibration(true, 1);
    return which == 0 ? pro : calibration;
}

void BM_tool_panel_nine_channels_idle_every_meter_new(benchmark::State& state) {
    tool_panels_column& c = tool_panel(int(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        c.feed(++n);
        c.frame->idle();
    }
    state.SetLabel(state.range(0) == 0 ? "level meter pro" : "calibration");
}
BENCHMARK(BM_tool_panel_nine_channels_idle_every_meter_new)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_tool_panel_background_blit(benchmark::State& state) {
    tool_panels_column& c = tool_panel(int(state.range(0)));
    for (auto _ : state) c.blit_panel();
    state.SetLabel(state.range(0) == 0 ? "level meter pro" : "calibration");
}
BENCHMARK(BM_tool_panel_background_blit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_tool_panel_nine_channels_idle_nothing_new(benchmark::State& state) {
    tool_panels_column& c = tool_panel(int(state.range(0)));
    c.frame->idle();
    for (auto _ : state) c.frame->idle();
    state.SetLabel(state.range(0) == 0 ? "level meter pro" : "calibration");
}
BENCHMARK(BM_tool_panel_nine_channels_idle_nothing_new)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_tool_panel_full_redraw(benchmark::State& state) {
    tool_panels_column& c = tool_panel(int(state.range(0)));
    for (auto _ : state) c.draw_panel();
    state.SetLabel(state.range(0) == 0 ? "level meter pro" : "calibration");
}
BENCHMARK(BM_tool_panel_full_redraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_eight_level_meter_pro_panels_idle_every_meter_new(benchmark::State& state) {
    static tool_panels_column c(false, 8);
    int n = 0;
    for (auto _ : state) {
        c.feed(++n);
        c.frame->idle();
    }
    state.counters["views"] = double(c.list->get_views().views().size());
}
BENCHMARK(BM_eight_level_meter_pro_panels_idle_every_meter_new)->Unit(benchmark::kMicrosecond);

} // namespace

// ---- The amplifier, cabinet and microphone panels: one of each type in a chain, built (the
// cabinet and preamp menus reading their scrambled lists from the bundle's resources) and drawn
// once, against a plain blit of their background pictures over the same area (target under
// 16 ms); and the cabinet panel's construction alone against the fuzz panel's.
#include <cstdlib>

#include "controls/option_menu_control.h"
#include "editor/effects/cabinet_module_edit_view.h"
#include "fx/amp/grovik_bass_distortion_dsp_fx_module.h"
#include "fx/amp/grovik_cab_simulation_dsp_fx_module.h"
#include "fx/amp/grovik_cinderly_dsp_fx_module.h"
#include "fx/amp/grovik_dunmar_dsp_fx_module.h"
#include "fx/amp/grovik_fuzz_dsp_fx_module.h"
#include "fx/amp/grovik_guitar_amp_dsp_fx_module.h"
#include "fx/amp/grovik_sul_vera_dsp_fx_module.h"
#include "fx/convolution/impulse_model_dsp_fx_module.h"

namespace {

using namespace dsp::sampler;

struct amp_panels_column : effect_column {
    explicit amp_panels_column(int only = -1) {
        setenv("OBERLUNE_RESOURCES_DIR", OBERLUNE_SHIPPED_RESOURCES, 1);
        list->clear_modules();
        chain.clear();
        std::vector<std::unique_ptr<dsp_fx_module>> all;
        all.push_back(grovik_fuzz_dsp_fx_module::create_default());
        all.push_back(cabinet_dsp_fx_module::create_default(nullptr));
        all.push_back(grovik_sul_vera_dsp_fx_module::create_default());
        all.push_back(grovik_dunmar_dsp_fx_module::create_default());
        all.push_back(grovik_cinderly_dsp_fx_module::create_default());
        all.push_back(grovik_bass_distortion_dsp_fx_module::create_default());
        all.push_back(grovik_guitar_amp_dsp_fx_module::create_default());
        all.push_back(grovik_cab_simulation_dsp_fx_module::create_default());
        all.push_back(mic_dsp_fx_module::create_default(nullptr));
        all.push_back(bass_preamp_dsp_fx_module::create_default(nullptr));
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (only >= 0 && int(i) != only) continue;
            all[i]->set_flags(fx_open);
            chain.add_module(std::move(all[i]));
        }
        show();
        for (int i = 0; i < 4; ++i) frame->idle();
    }
};

amp_panels_column& amp_panels() {
    static amp_panels_column c;
    return c;
}

void BM_amp_panels_build_and_draw(benchmark::State& state) {
    amp_panels_column& c = amp_panels();
    for (auto _ : state) {
        c.show();
        c.frame->idle();
    }
    state.counters["views"] = double(c.list->get_views().views().size());
    // The cabinet's menu read its list: its top-level entries.
    double models = 0;
    for (VST::quendel::module_fx_edit_view& v : c.list->get_views().views())
        if (auto* cabinet = dynamic_cast<VST::quendel::cabinet_module_edit_view*>(&v))
            if (platform::option_menu::menu* m = cabinet->get_model_menu()->get_menu())
                for (auto* n = m->items().first(); n; n = m->items().next_of(n)) models += 1;
    state.counters["cabinet_menu_entries"] = models;
}
BENCHMARK(BM_amp_panels_build_and_draw)->Unit(benchmark::kMicrosecond);

void BM_amp_panels_background_blit(benchmark::State& state) {
    amp_panels_column& c = amp_panels();
    auto* port = static_cast<platform::gui::headless_port*>(c.frame->getPort());
    for (auto _ : state) {
        for (VST::quendel::module_fx_edit_view& v : c.list->get_views().views())
            if (platform::gui::CBitmap* look = v.getBackground()) look->draw(port->image(), v.getViewSize(), CPoint());
    }
}
BENCHMARK(BM_amp_panels_background_blit)->Unit(benchmark::kMicrosecond);

// One panel's construction (its list rebuilt), without drawing.
void amp_one_panel_build(benchmark::State& state, int which) {
    static amp_panels_column fuzz(0), cabinet(1);
    amp_panels_column& c = which == 0 ? fuzz : cabinet;
    for (auto _ : state) c.show();
}
void BM_fuzz_panel_construction(benchmark::State& state) { amp_one_panel_build(state, 0); }
void BM_cabinet_panel_construction(benchmark::State& state) { amp_one_panel_build(state, 1); }
BENCHMARK(BM_fuzz_panel_construction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cabinet_panel_construction)->Unit(benchmark::kMicrosecond);

} // namespace

// ---- The convolution reverb panels ----
// The pro panel's impulse display with a 6 s stereo impulse at 48 kHz, fade overlay drawn,
// against the base display drawing the same waveform without overlay and against a plain blit
// of the display's background, in the same run: the overlay adds at most 25 %. And one size
// drag step on the panel of a layer's reverb (no preparation thread of its own) against one
// preparation of that impulse: the step under 1 ms and under 5 % of the preparation.
#include <cmath>
#include <random>

#include "audio/tools/static_buffer_sample_source.h"
#include "editor/effects/pleatra_pro_module_edit_view.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"

namespace {

struct pleatra_bench_impulse {
    static constexpr uint64_t frames = 6 * 48000;
    pleatra_bench_impulse() : channels(2, std::vector<float>(frames)) {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        for (auto& c : channels)
            for (uint64_t f = 0; f < frames; ++f) c[f] = uniform(random) * std::exp(-4.0f * float(f) / float(frames));
        for (auto& c : channels) pointers.push_back(c.data());
        source = std::make_unique<audio::static_buffer_sample_source>(pointers.data(), int64_t(frames), 2, 0, 48000.0f);
    }
    dsp::sampler::pleatra_source hold() const { return dsp::sampler::pleatra_source(source.get()); }
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    std::unique_ptr<audio::static_buffer_sample_source> source;
};

pleatra_bench_impulse& pleatra_impulse() {
    static pleatra_bench_impulse i;
    return i;
}

struct pleatra_column : effect_column {
    pleatra_column() {
        list->clear_modules();
        chain.clear();
        chain.set_sample_rate(48000.0f);
        auto reverb = dsp::sampler::pleatra_pro_dsp_fx_module::create_for_layer(nullptr, nullptr);
        reverb->set_flags(fx_open);
        reverb->set_impulse(pleatra_impulse().hold(), "com.files.audio/bench hall.wav");
        reverb->set_size_normalized(0.5f);
        reverb->set_tail_normalized(0.5f);
        reverb->set_tail_curve_normalized(0.65f);
        module = reverb.get();
        chain.add_module(std::move(reverb));
        show();
        for (int i = 0; i < 4; ++i) frame->idle();
        for (VST::quendel::module_fx_edit_view& v : list->get_views().views())
            if (auto* p = dynamic_cast<VST::quendel::pleatra_pro_module_edit_view*>(&v)) view = p;
        if (view) display = view->get_wave_display();
        if (display) {
            plain = std::make_unique<VST::Controls::audio_display_draw>(
                display->getViewSize(), nullptr, display->getBackground(), display->bitmap_offsets[0], 0, nullptr,
                display->fill_color, display->line_color, display->marker_color, display->selection_color,
                display->selection_color);
            plain->set_audio_source(pleatra_impulse().source.get(), 0.0, 512.0f, 0.0f, 1.0f);
            plain->set_zoom(plain->get_frames_per_pixel());
        }
    }
    platform::gui::CDrawContext* context() {
        auto* port = static_cast<platform::gui::headless_port*>(frame->getPort());
        port->image()->setOffset(CPoint());
        port->image()->resetClipRect();
        return port->image();
    }
    dsp::sampler::pleatra_pro_dsp_fx_module* module = nullptr;
    VST::quendel::pleatra_pro_module_edit_view* view = nullptr;
    VST::quendel::pleatra_impulse_display* display = nullptr;
    std::unique_ptr<VST::Controls::audio_display_draw> plain;
};

pleatra_column& pleatra() {
    static pleatra_column c;
    return c;
}

void BM_pleatra_pro_wave_display_redraw(benchmark::State& state) {
    pleatra_column& c = pleatra();
    if (!c.display) {
        state.SkipWithError("no pro panel");
        return;
    }
    for (auto _ : state) c.display->draw(c.context());
}
BENCHMARK(BM_pleatra_pro_wave_display_redraw)->Unit(benchmark::kMicrosecond);

// The base display: its background and the same waveform, no overlay.
void BM_pleatra_base_display_redraw(benchmark::State& state) {
    pleatra_column& c = pleatra();
    if (!c.plain) {
        state.SkipWithError("no pro panel");
        return;
    }
    for (auto _ : state) {
        platform::gui::CDrawContext* context = c.context();
        c.plain->getBackground()->draw(context, c.plain->getViewSize(), c.plain->bitmap_offsets[0]);
        c.plain->draw(context);
    }
}
BENCHMARK(BM_pleatra_base_display_redraw)->Unit(benchmark::kMicrosecond);

void BM_pleatra_display_background_blit(benchmark::State& state) {
    pleatra_column& c = pleatra();
    if (!c.plain) {
        state.SkipWithError("no pro panel");
        return;
    }
    for (auto _ : state) c.plain->getBackground()->draw(c.context(), c.plain->getViewSize(), c.plain->bitmap_offsets[0]);
}
BENCHMARK(BM_pleatra_display_background_blit)->Unit(benchmark::kMicrosecond);

// One size step on the layer reverb's panel: the value, the module, the texts and the report.
void BM_pleatra_size_drag_step(benchmark::State& state) {
    pleatra_column& c = pleatra();
    VST::Controls::CVSTControl* size = c.view ? c.view->control_of(VST::quendel::pleatra_panel::tag_size) : nullptr;
    if (!size) {
        state.SkipWithError("no pro panel");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        size->setValue(0.4f + 0.001f * float(step++ % 200));
        c.view->valueChanged(nullptr, size);
    }
}
BENCHMARK(BM_pleatra_size_drag_step)->Unit(benchmark::kMicrosecond);

// One preparation of that impulse on the calling thread (the layer reverb's landed setter).
void BM_pleatra_one_preparation(benchmark::State& state) {
    auto reverb = dsp::sampler::pleatra_pro_dsp_fx_module::create_for_layer(nullptr, nullptr);
    reverb->set_sample_rate(48000.0f);
    reverb->set_impulse(pleatra_impulse().hold(), "com.files.audio/bench hall.wav");
    int step = 0;
    for (auto _ : state) reverb->set_size_normalized(++step % 2 ? 0.5f : 0.6f);
}
BENCHMARK(BM_pleatra_one_preparation)->Unit(benchmark::kMillisecond);

} // namespace

// ---- The surround panels: one of each type in a chain on 7.1 (the manager, the panner, the
// LFE and satellites filters and a VST slot without plug-in), built and drawn once, against a
// plain blit of their background pictures (target under 16 ms); and the open panner alone on
// 7.1: an idle pass with every meter record changed and the handle moved (target at most 3 x
// a blit of the panner's area from its background picture), and one with nothing changed
// (target under 2 % of a full redraw of the panel).
#include "editor/effects/surround_panner_module_edit_view.h"
#include "fx/surround/lfe_filter_dsp_fx_module.h"
#include "fx/surround/surround_manager_dsp_fx_module.h"
#include "fx/surround/surround_panner_dsp_fx_module.h"
#include "vsthost/vst_dsp_fx_module.h"

namespace {

using namespace dsp::sampler;

// "7.1 Music 2": L R C LFE Ls Rs L2 R2.
constexpr int32_t surround_bench_layout = 76;

struct surround_panels_column : effect_column {
    explicit surround_panels_column(bool panner_only) {
        list->clear_modules();
        chain.clear();
        auto p = std::make_unique<surround_panner_dsp_fx_module>("", 0, fx_open, surround_panner_settings{});
        panner = p.get();
        if (!panner_only)
            chain.add_module(std::make_unique<surround_manager_dsp_fx_module>(
                "", 0, fx_open, 0, nullptr, surround_manager_dsp_fx_module::default_items()));
        chain.add_module(std::move(p));
        if (!panner_only) {
            chain.add_module(std::make_unique<lfe_filter_dsp_fx_module>("", 0, fx_open, 3, 1, 120.0f, 0.0f));
            chain.add_module(std::make_unique<satellites_filter_dsp_fx_module>("", 0, fx_open, 3, 120.0f, 0.0f));
            chain.add_module(std::make_unique<vst_dsp_fx_module>("vst fx", 0, fx_open, nullptr, nullptr, nullptr, 0, 0,
                                                                 "Missing", ""));
        }
        chain.set_sample_rate(48000.0f);
        chain.set_channel_info(audio_channel_info(surround_bench_layout));
        show();
        for (int i = 0; i < 4; ++i) frame->idle();
    }
    // As the audio thread leaves them: every record of the eight channels with a new level,
    // and the source somewhere else.
    void feed(int n) {
        // The bars' held values fell meanwhile, as they do between two passes 30 ms apart.
        auto* view = dynamic_cast<VST::quendel::surround_panner_module_edit_view*>(first_view());
        if (view)
            for (float& v : view->get_meter()->values) v = 0.0f;
        for (int32_t k = 0; k < 8; ++k) {
            auto& m = const_cast<audio::level_meter&>(panner->get_meter(k));
            m.decay(1000.0f);
            m.set_level(0.3f + 0.07f * float((n + k) % 9));
        }
        // Automation moves the source: the module's changed flag, as the view polls it.
        panner->set_parameter(0, float(n % 360) / 360.0f);
    }
    VST::quendel::module_fx_edit_view* first_view() {
        for (VST::quendel::module_fx_edit_view& v : list->get_views().views()) return &v;
        return nullptr;
    }
    surround_panner_dsp_fx_module* panner = nullptr;
};

surround_panels_column& surround_panels() {
    static surround_panels_column c(false);
    return c;
}
surround_panels_column& panner_alone() {
    static surround_panels_column c(true);
    return c;
}

void BM_surround_panels_build_and_draw(benchmark::State& state) {
    surround_panels_column& c = surround_panels();
    for (auto _ : state) {
        c.show();
        c.frame->idle();
    }
    state.counters["views"] = double(c.list->get_views().views().size());
}
BENCHMARK(BM_surround_panels_build_and_draw)->Unit(benchmark::kMicrosecond);

void BM_surround_panels_background_blit(benchmark::State& state) {
    surround_panels_column& c = surround_panels();
    auto* port = static_cast<platform::gui::headless_port*>(c.frame->getPort());
    for (auto _ : state) {
        for (VST::quendel::module_fx_edit_view& v : c.list->get_views().views())
            if (platform::gui::CBitmap* look = v.getBackground()) look->draw(port->image(), v.getViewSize(), CPoint());
    }
}
BENCHMARK(BM_surround_panels_background_blit)->Unit(benchmark::kMicrosecond);

void BM_panner_idle_meters_and_handle_moved(benchmark::State& state) {
    surround_panels_column& c = panner_alone();
    auto* view = dynamic_cast<VST::quendel::surround_panner_module_edit_view*>(c.first_view());
    if (!view) state.SkipWithError("the list does not show the panner");
    int n = 0;
    int64_t drawn = 0;
    for (auto _ : state) {
        c.feed(++n);
        c.frame->idle();
        drawn += view && view->get_meter()->drawn_values[0] > 0.0f ? 1 : 0;
    }
    // Every pass drew the meter anew.
    state.counters["meter_drawn_per_pass"] = double(drawn) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_panner_idle_meters_and_handle_moved)->Unit(benchmark::kMicrosecond);

void BM_panner_area_blit(benchmark::State& state) {
    surround_panels_column& c = panner_alone();
    auto* port = static_cast<platform::gui::headless_port*>(c.frame->getPort());
    VST::quendel::module_fx_edit_view& v = *c.list->get_views().views().begin();
    for (auto _ : state)
        if (platform::gui::CBitmap* look = v.getBackground()) look->draw(port->image(), v.getViewSize(), CPoint());
}
BENCHMARK(BM_panner_area_blit)->Unit(benchmark::kMicrosecond);

void BM_panner_idle_nothing_changed(benchmark::State& state) {
    surround_panels_column& c = panner_alone();
    for (int i = 0; i < 4; ++i) c.frame->idle();
    for (auto _ : state) c.frame->idle();
}
BENCHMARK(BM_panner_idle_nothing_changed)->Unit(benchmark::kMicrosecond);

void BM_panner_full_redraw(benchmark::State& state) {
    surround_panels_column& c = panner_alone();
    auto* port = static_cast<platform::gui::headless_port*>(c.frame->getPort());
    VST::quendel::module_fx_edit_view& v = *c.list->get_views().views().begin();
    for (auto _ : state) v.draw(port->image());
}
BENCHMARK(BM_panner_full_redraw)->Unit(benchmark::kMicrosecond);

} // namespace
