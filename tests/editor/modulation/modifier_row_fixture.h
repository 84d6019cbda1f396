#pragma once
// What the routing-editor tests share: the modulation page's routing list and module rack at
// their places in a headless frame of the page's size on the test driver, a real engine whose
// selected layer holds real modules, sections with insert effects and assignments, a fake of the
// engine's automation, a listener that records the rows' messages, and probe pictures (or the
// skin the build drew).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "module_rack_fixture.h"
#include "editor/modulation/dsp_modifier_edit.h"
#include "editor/modulation/dsp_modifier_edit_view.h"
#include "voice/keygroup.h"

namespace modrow_test {

using dsp::sampler::dsp_modifier;
using dsp::sampler::dsp_modifier_list;
using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using module_rack_test::CBitmap;
using module_rack_test::CColor;
using module_rack_test::CCoord;
using module_rack_test::CPoint;
using module_rack_test::CRect;
using VST::quendel::dsp_modifier_edit;
using VST::quendel::dsp_modifier_edit_view;
using VST::quendel::dsp_module_edit_view;

inline std::map<uint32_t, std::pair<CCoord, CCoord>> modrow_probes() {
    auto p = module_rack_test::rack_probes();
    p[12] = {573, 592};
    p[13] = {216, 260};
    return p;
}

// An assignment as the tests describe it.
struct modrow_spec {
    int32_t source = dsp::sampler::source_velocity;
    int32_t destination = dsp::sampler::destination_volume;
    uint32_t flags = 0;
    int32_t source_module = 0;
};

class modrow_fixture {
public:
    static constexpr CRect list_rect{0, 233, 225, 592};
    static constexpr CRect rack_rect{229, 233, 572, 592};
    static constexpr CRect page{0, 0, 573, 592};

    explicit modrow_fixture(bool skin = false, int32_t start_ticks = 100000)
        : bitmaps(skin ? std::make_unique<effect_test::pictures>() : std::make_unique<effect_test::pictures>(modrow_probes())),
          driver(start_ticks) {
        layer = engine.new_layer();
        frame = new platform::gui::CFrame(page, std::make_unique<platform::gui::headless_port>(page.width(), page.height()));
        driver.attach(frame);
        rack = new dsp_module_edit_view(rack_rect, (*bitmaps)[79], CPoint(229, 233), 0, rack_parameters(), rack_bar());
        rack_listener.rack = rack;
        frame->addView(rack);
        list = new dsp_modifier_edit_view(list_rect, (*bitmaps)[12], CPoint(0, 233), row_args(), list_bar());
        modulation_listener.view = list;
        modulation_listener.forward = &listener;
        frame->addView(list);
    }
    ~modrow_fixture() {
        // The rows and views go before the layer they point into.
        list->clear();
        rack->clear();
        frame->forget();
    }
    modrow_fixture(const modrow_fixture&) = delete;
    modrow_fixture& operator=(const modrow_fixture&) = delete;

    VST::quendel::module_view_parameters rack_parameters() {
        VST::quendel::module_view_parameters p;
        p.listener = &listener;
        const uint32_t grounds[10] = {15, 16, 17, 23, 43, 95, 96, 108, 120, 37};
        for (std::size_t i = 0; i < 10; ++i) p.bitmaps[i] = (*bitmaps)[grounds[i]];
        p.engine = &engine;
        p.automation = &automation;
        p.settings = &settings;
        p.module_bitmaps = VST::quendel::make_module_view_bitmaps(&bitmaps->cache);
        return p;
    }
    VST::quendel::module_scroll_bar_setup rack_bar() {
        VST::quendel::module_scroll_bar_setup s;
        s.rect = CRect(334, 1, 343, 358);
        s.listener = &rack_listener;
        s.background = (*bitmaps)[79];
        s.handle = (*bitmaps)[2];
        s.background_offset = CPoint(563, 234);
        return s;
    }
    VST::quendel::modifier_row_args row_args() {
        VST::quendel::modifier_row_args a;
        a.listener = &listener;
        a.background = (*bitmaps)[13];
        a.shared_bitmap = (*bitmaps)[37];
        a.rack = rack;
        a.engine = &engine;
        a.automation.access = &automation;
        a.automation.colours = {CColor{86, 184, 112, 255}, CColor{240, 180, 60, 255}, CColor{200, 80, 60, 255}};
        a.settings = &settings;
        return a;
    }
    VST::quendel::modifier_scroll_bar_setup list_bar() {
        VST::quendel::modifier_scroll_bar_setup s;
        s.listener = &modulation_listener;
        s.background = (*bitmaps)[12];
        s.handle = (*bitmaps)[2];
        s.style = VST::Controls::slider_style::hit_across;
        return s;
    }

    keygroup& layer_section() { return *layer->get_default_section(); }
    dsp_modifier_list& layer_assignments() { return layer_section().modifiers(); }

    // An assignment of the layer section with the given source, destination and flags; its id.
    int32_t add(const modrow_spec& s, int32_t section_id = keygroup::layer_section_id) {
        auto a = std::make_unique<dsp_modifier>();
        a->set_source_kind(s.source);
        a->set_source_module_id(s.source_module);
        a->set_destination(s.destination);
        a->set_flags(s.flags);
        return layer->add_section_modifier_unlocked(section_id, std::move(a));
    }
    dsp_modifier* assignment(int32_t id) { return layer_assignments().find_by_id(id); }
    int32_t add_module(std::unique_ptr<dsp::sampler::dsp_module> m) { return layer->add_dsp_module(std::move(m)); }

    // The layer section's scope in the list and the rack.
    void show() {
        list->set_modifiers(&layer_assignments(), &layer->get_modules(), keygroup::layer_section_id);
        rack->set_modules(&layer_assignments(), &layer->get_modules());
    }
    std::vector<dsp_modifier_edit*> rows() {
        std::vector<dsp_modifier_edit*> out;
        for (dsp_modifier_edit& r : list->get_rows()) out.push_back(&r);
        return out;
    }
    dsp_modifier_edit* row(std::size_t i) {
        std::vector<dsp_modifier_edit*> all = rows();
        return i < all.size() ? all[i] : nullptr;
    }
    std::vector<int32_t> layer_ids() {
        std::vector<int32_t> ids;
        for (const dsp_modifier& m : layer_assignments()) ids.push_back(m.get_id());
        return ids;
    }
    std::vector<int32_t> row_ids() {
        std::vector<int32_t> ids;
        for (dsp_modifier_edit* r : rows()) ids.push_back(r->get_modifier()->get_id());
        return ids;
    }

    void settle() {
        for (int i = 0; i < 3; ++i) driver.idle();
    }
    // A point of the list in the frame.
    static CPoint at(CCoord x, CCoord y) { return CPoint(list_rect.left + x, list_rect.top + y); }
    void click(CCoord x, CCoord y, int32_t buttons = platform::gui::kLButton) {
        driver.advance_ms(600);
        const CPoint p = at(x, y);
        driver.click(p.x, p.y, buttons);
    }
    // A free part of row i (between the source menu and the destination menu, on the value line).
    CPoint free_part_of(std::size_t i) {
        const CRect r = row(i)->getViewSize();
        return CPoint(114, r.top + 10);
    }
    void click_row(std::size_t i, int32_t buttons = platform::gui::kLButton) {
        const CPoint p = free_part_of(i);
        click(p.x, p.y, buttons);
    }

    // Declared first: the layer outlives every view.
    sampler_engine engine{test_support::one_stereo_output(), 44100.0f, {}};
    layer_audio* layer = nullptr;
    automation_test::fake_automation automation;
    effect_test::recording_listener listener;
    VST::quendel::dsp_module_listener rack_listener;
    VST::quendel::dsp_modifier_listener modulation_listener;
    VST::quendel::module_view_settings settings;
    std::unique_ptr<effect_test::pictures> bitmaps;
    gui_test::gui_driver driver;
    platform::gui::CFrame* frame = nullptr;
    dsp_module_edit_view* rack = nullptr;
    dsp_modifier_edit_view* list = nullptr;
};

// A control value set by the user: the value, then the row's handler (as the control reports).
inline void set_by_user(dsp_modifier_edit& row, VST::Controls::CVSTControl& c, float value) {
    c.setValue(value);
    row.valueChanged(nullptr, &c);
}

} // namespace modrow_test
