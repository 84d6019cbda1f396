#pragma once
// What the module-rack tests share: the modulation page's rack at its place in a headless frame
// of the page's size on the test driver (with its fake clock), a real engine whose selected
// layer holds real modules and the assignments that use them, a fake of the engine's
// automation, a listener that records the editor's messages, and the pictures (probe pictures,
// or the skin the build drew) through a bitmap cache of the fixture's own.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../effects/effect_view_fixture.h"
#include "controls/fake_automation.h"
#include "controls/param_display_deluxe.h"
#include "editor/modulation/dsp_module_edit_view.h"
#include "engine/engine_settings_fixture.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "modulation/ahdsr_dsp_module.h"
#include "modulation/dsp_modifier.h"
#include "modulation/glide_dsp_module.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/note_off_dsp_module.h"

namespace module_rack_test {

using dsp::sampler::dsp_module;
using dsp::sampler::layer_audio;
using dsp::sampler::module_open;
using dsp::sampler::module_selected;
using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::CPoint;
using platform::gui::CRect;
using VST::quendel::dsp_module_edit_view;
using VST::quendel::module_edit_view;

// The probe pictures of the rack and its views: the page ground (79), the views' grounds (AHDSR
// 15, LFO 16, glide 17, note off 120), the shared sheet (37) and the scroll handle's sheet (2).
inline std::map<uint32_t, std::pair<CCoord, CCoord>> rack_probes() {
    return {{79, {573, 592}}, {15, {334, 272}}, {16, {334, 126}}, {17, {334, 152}},
            {120, {334, 63}}, {37, {600, 1030}}, {2, {600, 540}}};
}

// Modules as the rack's add menu makes them, open unless told.
inline std::unique_ptr<dsp_module> ahdsr(const std::string& name = "AHDSR 1", bool open = true) {
    return std::make_unique<dsp::sampler::ahdsr_dsp_module>(name, 0, open ? uint32_t(module_open) : 0u,
                                                            dsp::sampler::ahdsr_settings::menu_defaults(), 0, nullptr);
}
inline std::unique_ptr<dsp_module> lfo(const std::string& name = "LFO 1", bool open = true) {
    auto m = dsp::sampler::lfo_dsp_module::create_for_rack(name, 1, nullptr);
    m->set_flag(module_open, open);
    return m;
}
inline std::unique_ptr<dsp_module> glide(const std::string& name = "GLIDE 1", bool open = true) {
    auto m = dsp::sampler::glide_dsp_module::create_for_rack(name, nullptr);
    m->set_flag(module_open, open);
    return m;
}
inline std::unique_ptr<dsp_module> note_off(const std::string& name = "TIME MOD 1", bool open = true) {
    auto m = dsp::sampler::note_off_dsp_module::create_for_rack(name, nullptr);
    m->set_flag(module_open, open);
    return m;
}

// The source kind that names a module of the type.
inline int32_t source_of(const dsp_module& m) {
    switch (m.get_type_id()) {
    case dsp::sampler::module_lfo: return dsp::sampler::source_lfo;
    case dsp::sampler::module_ahdsr: return dsp::sampler::source_ahdsr;
    case dsp::sampler::module_glide: return dsp::sampler::source_glide;
    case dsp::sampler::module_note_off: return dsp::sampler::source_note_off;
    default: return dsp::sampler::source_step_modulator;
    }
}

class rack_fixture {
public:
    static constexpr CRect rack_rect{229, 233, 572, 592};
    static constexpr CRect page{0, 0, 573, 592};

    explicit rack_fixture(bool skin = false, int32_t start_ticks = 100000)
        : bitmaps(skin ? std::make_unique<effect_test::pictures>()
                       : std::make_unique<effect_test::pictures>(rack_probes())),
          driver(start_ticks) {
        layer = engine.new_layer();
        frame = new platform::gui::CFrame(page, std::make_unique<platform::gui::headless_port>(page.width(), page.height()));
        driver.attach(frame);
        rack = new dsp_module_edit_view(rack_rect, (*bitmaps)[79], CPoint(229, 233), 0, parameters(), scroll_bar());
        scroll_listener.rack = rack;
        frame->addView(rack);
    }
    ~rack_fixture() {
        // The views go before the layer they point into.
        rack->clear();
        frame->forget();
    }
    rack_fixture(const rack_fixture&) = delete;
    rack_fixture& operator=(const rack_fixture&) = delete;

    VST::quendel::module_view_parameters parameters() {
        VST::quendel::module_view_parameters p;
        p.listener = &listener;
        const uint32_t grounds[10] = {15, 16, 17, 23, 43, 95, 96, 108, 120, 37};
        for (std::size_t i = 0; i < 10; ++i) p.bitmaps[i] = (*bitmaps)[grounds[i]];
        p.text_colour = {216, 221, 227, 255};
        p.curve_colour = {86, 184, 112, 255};
        p.curve_highlight_colour = {150, 230, 160, 255};
        p.label_colours = {CColor{240, 180, 60, 255}, CColor{201, 209, 218, 255}};
        p.handle_bitmap = (*bitmaps)[2];
        p.field_colours = {CColor{}, CColor{}, CColor{}, CColor{60, 80, 70, 255}};
        p.engine = &engine;
        p.automation = &automation;
        p.automation_colours = {CColor{86, 184, 112, 255}, CColor{240, 180, 60, 255}, CColor{200, 80, 60, 255}};
        p.settings = &settings;
        p.module_bitmaps = VST::quendel::make_module_view_bitmaps(&bitmaps->cache);
        p.grid_colour = {70, 84, 100, 255};
        p.step_colours = {CColor{236, 240, 244, 255}, CColor{20, 24, 30, 255}};
        p.midi_file_colours = {CColor{216, 221, 227, 255}, CColor{200, 80, 60, 255}};
        p.step_table = {CColor{86, 184, 112, 255}, CColor{170, 180, 190, 255}, CColor{96, 106, 118, 255},
                        CColor{79, 159, 216, 255}, CColor{170, 180, 190, 255}, CColor{96, 106, 118, 255},
                        CColor{240, 180, 60, 255}};
        return p;
    }
    VST::quendel::module_scroll_bar_setup scroll_bar() {
        VST::quendel::module_scroll_bar_setup s;
        s.rect = CRect(334, 1, 343, 358);
        s.listener = &scroll_listener;
        s.background = (*bitmaps)[79];
        s.handle = (*bitmaps)[2];
        s.background_offset = CPoint(563, 234);
        s.style = VST::Controls::slider_style::hit_across;
        return s;
    }

    // A module in the layer; with use, an assignment of the layer's section takes it as its source.
    int32_t add(std::unique_ptr<dsp_module> m, bool use = true) {
        const int32_t source = source_of(*m);
        const int32_t id = layer->add_dsp_module(std::move(m));
        if (use) this->use(id, source);
        return id;
    }
    void use(int32_t module_id, int32_t source) {
        auto a = std::make_unique<dsp::sampler::dsp_modifier>();
        a->set_source_kind(source);
        a->set_source_module_id(module_id);
        layer->add_section_modifier_unlocked(dsp::sampler::keygroup::layer_section_id, std::move(a));
    }
    dsp::sampler::dsp_modifier_list& layer_assignments() { return layer->get_default_section()->modifiers(); }
    // The layer section's scope: the modules its assignments use.
    void show() { rack->set_modules(&layer_assignments(), &layer->get_modules()); }

    std::vector<module_edit_view*> views() {
        std::vector<module_edit_view*> out;
        for (module_edit_view& v : rack->get_views().views()) out.push_back(&v);
        return out;
    }
    module_edit_view* view(std::size_t i) {
        std::vector<module_edit_view*> all = views();
        return i < all.size() ? all[i] : nullptr;
    }
    template <class View>
    View* view_as(std::size_t i) {
        return dynamic_cast<View*>(view(i));
    }
    std::vector<int32_t> layer_ids() {
        std::vector<int32_t> ids;
        for (const dsp_module& m : layer->get_modules()) ids.push_back(m.get_module_id());
        return ids;
    }
    std::vector<int32_t> view_ids() {
        std::vector<int32_t> ids;
        for (module_edit_view* v : views()) ids.push_back(v->get_module()->get_module_id());
        return ids;
    }
    dsp_module* module(int32_t id) { return layer->get_modules().find_by_id(id); }

    // Idle passes until everything is drawn and read.
    void settle() {
        for (int i = 0; i < 3; ++i) driver.idle();
    }
    // A point of the rack in the frame.
    static CPoint at(CCoord x, CCoord y) { return CPoint(rack_rect.left + x, rack_rect.top + y); }
    // Presses and releases a little later, so that no two clicks make a double click; in the
    // rack's coordinates.
    void click(CCoord x, CCoord y, int32_t buttons = platform::gui::kLButton) {
        driver.advance_ms(600);
        const CPoint p = at(x, y);
        driver.click(p.x, p.y, buttons);
    }
    // The free part of view i's header (between the name and the header's controls).
    CPoint header_of(std::size_t i) {
        const CRect r = view(i)->getViewSize();
        return CPoint(110, r.top + 9);
    }
    // A control's centre in the rack.
    static CPoint centre_of(const module_edit_view& v, const VST::Controls::CVSTControl& c) {
        const CRect r = c.getViewSize();
        return CPoint(v.getViewSize().left + (r.left + r.right) / 2, v.getViewSize().top + (r.top + r.bottom) / 2);
    }

    // Declared first: the layer outlives every view.
    sampler_engine engine{test_support::one_stereo_output(), 44100.0f, {}};
    layer_audio* layer = nullptr;
    automation_test::fake_automation automation;
    effect_test::recording_listener listener;
    VST::quendel::dsp_module_listener scroll_listener;
    VST::quendel::module_view_settings settings;
    std::unique_ptr<effect_test::pictures> bitmaps;
    gui_test::gui_driver driver;
    platform::gui::CFrame* frame = nullptr;
    dsp_module_edit_view* rack = nullptr;
};

} // namespace module_rack_test

namespace module_rack_test {

// What a value display shows for its value.
inline std::string shown_text(const VST::Controls::CVSTParamDisplayDeluxe& d) {
    char text[VST::Controls::formatter_buffer_size] = {};
    if (d.stringConvert) d.stringConvert(text, "", d.getValue(), d.display_scale, d.display_offset);
    return text;
}

// A control value set by the user: the value, then the view's handler (as the control reports).
inline void set_by_user(module_edit_view& view, int32_t tag, float value) {
    VST::Controls::CVSTControl* c = view.control_of(tag);
    c->setValue(value);
    view.valueChanged(nullptr, c);
}

} // namespace module_rack_test
