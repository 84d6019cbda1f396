// The module rack of the modulation page with the skin the build drew, on the headless port:
// showing ten module views of a layer (set_modules and the idle pass that follows, which redraws
// the whole rack through its offscreen), the full redraw alone, an idle pass with nothing
// changed, and one redraw of the AHDSR envelope picture, each against the editor views'
// reference in the same run: six peaking bands' response at 306 columns
// (eq_response_reference.h). Targets: the idle pass under 2 % of the full redraw; the envelope
// picture at most 6 times the reference.
// The routing list beside it: one redraw of an open step-table row (158 evaluated columns,
// target at most 6 times the reference), set_modifiers of 32 rows with the full redraw, and the
// destination menu's prepare for a layer of eight modules and a section chain of eight effects
// of ten parameters (target under 5 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "controls/ahdsr_display.h"
#include "controls/automation_access.h"
#include "controls/bitmap_cache.h"
#include "editor/core/editor_palette.h"
#include "editor/modulation/ahdsr_module_edit_view.h"
#include "editor/modulation/dsp_free_matrix_edit.h"
#include "editor/modulation/dsp_modifier_edit_view.h"
#include "editor/modulation/dsp_module_edit_view.h"
#include "editor/modulation/free_envelope_display.h"
#include "editor/modulation/modulation_menus.h"
#include "editor/modulation/step_displays.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "eq_response_reference.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui/window_port.h"
#include "modulation/ahdsr_dsp_module.h"
#include "modulation/dsp_modifier.h"
#include "modulation/glide_dsp_module.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/flexible_ahdsr_dsp_module.h"
#include "modulation/note_off_dsp_module.h"
#include "modulation/step_modulator_module.h"
#include "modulation/value_markers.h"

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
class rack_steady_automation : public VST::quendel::automation_access {
public:
    void set_automation_value(const VST::quendel::automation_item&, float) override {}
    VST::quendel::automation_reading get_automation_value(const VST::quendel::automation_item&) override {
        return {1, 0.5};
    }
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

sampler_engine_settings rack_bench_settings() {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    return settings;
}

// The rack alone in a frame of its size; a layer with ten open modules of the four kinds, each
// used by an assignment of the layer's section.
struct module_rack_bench {
    static constexpr CRect area{0, 0, 343, 359};

    module_rack_bench() {
        platform::gui::CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        platform::gui::set_window_port_factory(nullptr);
        platform::gui::COffscreenContext scratch(898, 765);
        VST::quendel::prepare_skin_bitmaps(scratch, bitmaps);
        layer = engine.new_layer();
        for (int i = 0; i < 10; ++i) add(i);
        frame = new platform::gui::CFrame(
            area, std::make_unique<platform::gui::headless_port>(area.width(), area.height()));
        VST::quendel::module_view_parameters p;
        const uint32_t grounds[10] = {15, 16, 17, 23, 43, 95, 96, 108, 120, 37};
        for (std::size_t i = 0; i < 10; ++i) p.bitmaps[i] = bitmaps.get(grounds[i]);
        p.text_colour = {216, 221, 227, 255};
        p.curve_colour = {86, 184, 112, 255};
        p.curve_highlight_colour = {150, 230, 160, 255};
        p.label_colours = {platform::gui::CColor{240, 180, 60, 255}, platform::gui::CColor{201, 209, 218, 255}};
        p.handle_bitmap = bitmaps.get(2);
        p.field_colours = {platform::gui::CColor{}, platform::gui::CColor{}, platform::gui::CColor{},
                           platform::gui::CColor{60, 80, 70, 255}};
        p.engine = &engine;
        p.automation = &automation;
        p.settings = &settings;
        p.module_bitmaps = VST::quendel::make_module_view_bitmaps(&bitmaps);
        VST::quendel::module_scroll_bar_setup bar;
        bar.rect = CRect(334, 1, 343, 358);
        bar.listener = &scroll_listener;
        bar.background = bitmaps.get(79);
        bar.handle = bitmaps.get(2);
        bar.background_offset = CPoint(563, 234);
        bar.style = VST::Controls::slider_style::hit_across;
        rack = new VST::quendel::dsp_module_edit_view(area, bitmaps.get(79), CPoint(229, 233), 0, p, bar);
        scroll_listener.rack = rack;
        frame->addView(rack);
        rack->setParentFrame(frame);
        show();
        for (int i = 0; i < 4; ++i) frame->idle();
    }
    ~module_rack_bench() {
        rack->clear();
        frame->forget();
    }
    void add(int i) {
        const std::string name = "MODULE " + std::to_string(i + 1);
        std::unique_ptr<dsp::sampler::dsp_module> m;
        int32_t source = 0;
        switch (i % 4) {
        case 0:
            m = std::make_unique<dsp::sampler::ahdsr_dsp_module>(name, 0, uint32_t(dsp::sampler::module_open),
                                                                 dsp::sampler::ahdsr_settings::menu_defaults(), 0,
                                                                 nullptr);
            source = dsp::sampler::source_ahdsr;
            break;
        case 1:
            m = dsp::sampler::lfo_dsp_module::create_for_rack(name, 1, nullptr);
            source = dsp::sampler::source_lfo;
            break;
        case 2:
            m = dsp::sampler::glide_dsp_module::create_for_rack(name, nullptr);
            source = dsp::sampler::source_glide;
            break;
        default:
            m = dsp::sampler::note_off_dsp_module::create_for_rack(name, nullptr);
            source = dsp::sampler::source_note_off;
            break;
        }
        m->set_flag(dsp::sampler::module_open, true);
        const int32_t id = layer->add_dsp_module(std::move(m));
        auto a = std::make_unique<dsp::sampler::dsp_modifier>();
        a->set_source_kind(source);
        a->set_source_module_id(id);
        layer->add_section_modifier_unlocked(dsp::sampler::keygroup::layer_section_id, std::move(a));
    }
    void show() { rack->set_modules(&layer->get_default_section()->modifiers(), &layer->get_modules()); }
    platform::gui::COffscreenContext* image() {
        auto* port = static_cast<platform::gui::headless_port*>(frame->getPort());
        port->image()->setOffset(CPoint());
        port->image()->resetClipRect();
        return port->image();
    }
    void redraw() { frame->drawRect(image(), frame->getViewSize()); }
    VST::quendel::ahdsr_module_edit_view* first_envelope() {
        for (VST::quendel::module_edit_view& v : rack->get_views().views())
            if (auto* a = dynamic_cast<VST::quendel::ahdsr_module_edit_view*>(&v)) return a;
        return nullptr;
    }

    sampler_engine engine{rack_bench_settings(), 44100.0f, {}};
    dsp::sampler::layer_audio* layer = nullptr;
    rack_steady_automation automation;
    VST::quendel::module_view_settings settings;
    VST::Controls::bitmap_cache bitmaps;
    VST::quendel::dsp_module_listener scroll_listener;
    platform::gui::CFrame* frame = nullptr;
    VST::quendel::dsp_module_edit_view* rack = nullptr;
};

module_rack_bench& rack_bench() {
    static module_rack_bench b;
    return b;
}

// The views rebuilt, then the pass that follows draws the whole rack again.
void BM_set_modules_10_views_and_redraw(benchmark::State& state) {
    module_rack_bench& b = rack_bench();
    for (auto _ : state) {
        b.show();
        b.frame->idle();
    }
    state.counters["views"] = double(b.rack->get_views().views().size());
}
BENCHMARK(BM_set_modules_10_views_and_redraw)->Unit(benchmark::kMicrosecond);

// The reference of the idle pass: the whole rack drawn into its picture.
void BM_full_redraw_of_the_rack(benchmark::State& state) {
    module_rack_bench& b = rack_bench();
    for (auto _ : state) {
        b.rack->setDirty(true);
        b.redraw();
    }
}
BENCHMARK(BM_full_redraw_of_the_rack)->Unit(benchmark::kMicrosecond);

void BM_idle_pass_nothing_changed(benchmark::State& state) {
    module_rack_bench& b = rack_bench();
    for (int i = 0; i < 4; ++i) b.frame->idle();
    if (b.rack->get_views().views().size() != 10) state.SkipWithError("the rack does not show the layer");
    for (auto _ : state) b.frame->idle();
}
BENCHMARK(BM_idle_pass_nothing_changed)->Unit(benchmark::kMicrosecond);

// The envelope picture of the first AHDSR view drawn once into the frame's picture.
void BM_ahdsr_envelope_picture(benchmark::State& state) {
    module_rack_bench& b = rack_bench();
    VST::quendel::ahdsr_module_edit_view* view = b.first_envelope();
    if (!view) {
        state.SkipWithError("no AHDSR view");
        return;
    }
    VST::Controls::vst_ahdsr_display* envelope = view->get_envelope();
    for (auto _ : state) {
        platform::gui::COffscreenContext* image = b.image();
        envelope->setDirty(true);
        envelope->draw(image);
    }
}
BENCHMARK(BM_ahdsr_envelope_picture)->Unit(benchmark::kMicrosecond);

// ---- the envelope and step displays ---------------------------------------------------------------

// Takes the displays' messages and does nothing with them, as a view that shows nothing more.
class quiet_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
};

// A display of the views' size on the skin's grounds, alone, drawn into a picture of its own.
struct display_bench {
    display_bench() {
        platform::gui::CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        platform::gui::COffscreenContext scratch(898, 765);
        VST::quendel::prepare_skin_bitmaps(scratch, bitmaps);
    }
    VST::Controls::bitmap_cache bitmaps;
    quiet_listener listener;
    platform::gui::COffscreenContext image{340, 170};
};

display_bench& displays() {
    static display_bench b;
    return b;
}

// The default envelope, or 64 markers with curves over 6300 ms.
std::unique_ptr<dsp::sampler::flexible_ahdsr_dsp_module> bench_envelope(int markers) {
    dsp::modifier::value_markers m = dsp::sampler::flexible_ahdsr_dsp_module::default_markers();
    if (markers > 4) {
        m = dsp::sampler::flexible_ahdsr_dsp_module::empty_markers();
        for (int i = 0; i < markers; ++i)
            m.insert(dsp::modifier::value_marker(100.0 * i, float(i % 5) / 4.0f, 0, float((i % 7) * 30 - 90),
                                                 i == 0 ? dsp::modifier::marker_main : 0));
    }
    return std::make_unique<dsp::sampler::flexible_ahdsr_dsp_module>("FLEX", 0, 0, m, 0, nullptr);
}

// The caller lets go of it (forget).
VST::quendel::free_envelope_display* bench_envelope_display(dsp::sampler::flexible_ahdsr_dsp_module& m) {
    display_bench& b = displays();
    return new VST::quendel::free_envelope_display(CRect(6, 38, 328, 126), &b.listener, m, b.bitmaps.get(23),
                                                   CPoint(6, 38), b.bitmaps.get(37),
                                                   platform::gui::CColor{86, 184, 112, 255}, 256,
                                                   platform::gui::CColor{70, 84, 100, 255});
}

// One redraw of the envelope display at 322 columns (target: at most 6 x the reference).
void BM_free_envelope_redraw(benchmark::State& state) {
    auto module = bench_envelope(int(state.range(0)));
    auto display = bench_envelope_display(*module);
    for (auto _ : state) {
        display->setDirty(true);
        display->draw(&displays().image);
    }
    state.counters["markers"] = double(module->copy_markers().size());
    display->forget();
}
BENCHMARK(BM_free_envelope_redraw)->Arg(4)->Arg(64)->Unit(benchmark::kMicrosecond);

// One drag step of a marker in a 64-marker envelope: restore, move, publish (target: at most
// 2 x the reference).
void BM_free_envelope_drag_step_64_markers(benchmark::State& state) {
    auto module = bench_envelope(64);
    auto display = bench_envelope_display(*module);
    display->set_ms_per_pixel(20.0);
    // The marker at 3000 ms, level 0.
    CPoint at(6 + 150, 38 + 87);
    display->onMouseDown(at, platform::gui::kLButton);
    bool right = false;
    for (auto _ : state) {
        CPoint to(6 + (right ? 170 : 130), 38 + 60);
        display->onMouseMoved(to, platform::gui::kLButton);
        right = !right;
        module->collect_replaced();
    }
    display->onMouseUp(at, 0);
    display->forget();
}
BENCHMARK(BM_free_envelope_drag_step_64_markers)->Unit(benchmark::kMicrosecond);

// One redraw of the step modulator's display with 64 or 128 steps (target: at most 25 x the
// reference).
void BM_step_display_redraw(benchmark::State& state) {
    display_bench& b = displays();
    auto module = dsp::sampler::step_sequenzer_modifier_module::create_for_rack("STEP", false, nullptr);
    module->set_step_count(int32_t(state.range(0)));
    for (int32_t i = 0; i < 128; ++i) module->set_step(i, float(i % 9) / 8.0f);
    auto* display = new VST::quendel::step_mod_display(
        CRect(6, 34, 328, 135), &b.listener, b.bitmaps.get(43), CPoint(6, 34), CPoint(6, 208), 0, 0x10000,
        platform::gui::CColor{79, 159, 216, 255}, platform::gui::CColor{240, 180, 60, 255},
        platform::gui::CColor{170, 180, 190, 255}, platform::gui::CColor{96, 106, 118, 255}, *module,
        platform::gui::CColor{236, 240, 244, 255}, platform::gui::CColor{20, 24, 30, 255});
    for (auto _ : state) {
        display->setDirty(true);
        display->draw(&b.image);
    }
    display->forget();
}
BENCHMARK(BM_step_display_redraw)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);
// ---- the routing list ------------------------------------------------------------------------------

// An effect of ten modulatable parameters (targets 39 to 48).
class bench_target_effect : public dsp::sampler::dsp_fx_module {
public:
    bench_target_effect() : dsp_fx_module("", 0, 0, "", 44100.0f) {}
    const std::string& get_preset_url() const override { return url; }
    void set_preset_url(const std::string& u) override { url = u; }
    uint32_t get_chunk_size() const override { return 0; }
    bool save_chunk(void*, uint32_t) const override { return false; }
    void load_chunk(const chunks::chunk&) override {}
    int32_t get_type_id() const override { return 1; }
    const char* get_name() const override { return "BENCHFX"; }
    const char* get_short_name() const override { return "BFX"; }
    void process_replacing(float* const*, uint32_t, dsp::sampler::render_buffers&) override {}
    void reset() override {}
    int32_t get_parameter_count() const override { return 10; }
    bool is_modulation_target(int32_t index) const override { return index >= -1 && index < 10; }
    int32_t get_modulation_target(int32_t index) const override { return 39 + index; }
    const char* get_parameter_name(int32_t) const override { return "parameter"; }
    const char* get_parameter_short_name(int32_t) const override { return "par."; }
    std::string url;
};

struct routing_bench {
    static constexpr CRect area{0, 0, 225, 359};

    routing_bench() {
        platform::gui::CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        platform::gui::set_window_port_factory(nullptr);
        platform::gui::COffscreenContext scratch(898, 765);
        VST::quendel::prepare_skin_bitmaps(scratch, bitmaps);
        layer = engine.new_layer();
        for (int i = 0; i < 8; ++i)
            layer->add_dsp_module(dsp::sampler::lfo_dsp_module::create_for_rack("LFO " + std::to_string(i + 1), 1, nullptr));
        for (int i = 0; i < 8; ++i) layer->get_default_section()->effects().add_module(std::make_unique<bench_target_effect>());
        for (int i = 0; i < 32; ++i) {
            auto a = std::make_unique<dsp::sampler::dsp_modifier>();
            a->set_source_kind(dsp::sampler::source_velocity);
            a->set_destination(dsp::sampler::destination_volume);
            // The first open in the step-table mode with smooth steps.
            if (i == 0)
                a->set_flags(dsp::sampler::modifier_show_curve | dsp::sampler::modifier_custom_curve |
                             dsp::sampler::modifier_stepped);
            first_id = std::max(first_id, layer->add_section_modifier_unlocked(dsp::sampler::keygroup::layer_section_id,
                                                                              std::move(a)));
        }
        frame = new platform::gui::CFrame(area, std::make_unique<platform::gui::headless_port>(area.width(), area.height()));
        VST::quendel::modifier_row_args row;
        row.background = bitmaps.get(13);
        row.shared_bitmap = bitmaps.get(37);
        row.engine = &engine;
        row.automation.access = &automation;
        row.settings = &settings;
        VST::quendel::modifier_scroll_bar_setup bar;
        bar.listener = &scroll_listener;
        bar.background = bitmaps.get(12);
        bar.handle = bitmaps.get(2);
        list = new VST::quendel::dsp_modifier_edit_view(area, bitmaps.get(12), CPoint(0, 233), row, bar);
        scroll_listener.view = list;
        frame->addView(list);
        list->setParentFrame(frame);
        show();
        for (int i = 0; i < 4; ++i) frame->idle();
    }
    ~routing_bench() {
        list->clear();
        frame->forget();
    }
    dsp::sampler::dsp_modifier_list& assignments() { return layer->get_default_section()->modifiers(); }
    void show() { list->set_modifiers(&assignments(), &layer->get_modules(), dsp::sampler::keygroup::layer_section_id); }
    platform::gui::COffscreenContext* image() {
        auto* port = static_cast<platform::gui::headless_port*>(frame->getPort());
        port->image()->setOffset(CPoint());
        port->image()->resetClipRect();
        return port->image();
    }

    sampler_engine engine{rack_bench_settings(), 44100.0f, {}};
    dsp::sampler::layer_audio* layer = nullptr;
    rack_steady_automation automation;
    VST::quendel::module_view_settings settings;
    VST::Controls::bitmap_cache bitmaps;
    VST::quendel::dsp_modifier_listener scroll_listener;
    platform::gui::CFrame* frame = nullptr;
    VST::quendel::dsp_modifier_edit_view* list = nullptr;
    int32_t first_id = 0;
};

routing_bench& the_routing_bench() {
    static routing_bench b;
    return b;
}

// One redraw of the open step-table row: its ground, controls, bars and 158 evaluated columns.
void BM_open_step_table_row_redraw(benchmark::State& state) {
    routing_bench& b = the_routing_bench();
    VST::quendel::dsp_modifier_edit* row = &*b.list->get_rows().begin();
    if (!row->get_step_editor() || row->get_height() != VST::quendel::dsp_modifier_edit::step_table_height) {
        state.SkipWithError("the first row is not an open step table");
        return;
    }
    for (auto _ : state) {
        platform::gui::COffscreenContext* image = b.image();
        row->setDirty(true);
        row->draw(image);
    }
}
BENCHMARK(BM_open_step_table_row_redraw)->Unit(benchmark::kMicrosecond);

void BM_set_modifiers_32_rows_and_redraw(benchmark::State& state) {
    routing_bench& b = the_routing_bench();
    for (auto _ : state) {
        b.show();
        b.frame->idle();
    }
    state.counters["rows"] = double(b.list->get_rows().size());
}
BENCHMARK(BM_set_modifiers_32_rows_and_redraw)->Unit(benchmark::kMicrosecond);

void BM_destination_menu_prepare(benchmark::State& state) {
    routing_bench& b = the_routing_bench();
    dsp::sampler::dsp_modifier& a = *b.assignments().begin();
    VST::quendel::mod_dest_option_menu menu(nullptr, &a, &b.layer->get_modules(),
                                            dsp::sampler::keygroup::layer_section_id, &b.engine);
    for (auto _ : state) menu.prepare(nullptr, CPoint());
}
BENCHMARK(BM_destination_menu_prepare)->Unit(benchmark::kMicrosecond);

} // namespace
