// What the eight filter and EQ views share: the factory's row of each (its class, its look, its
// open height), the preset control with its folder's menu reaching the module through the
// chain, a preset loaded through the chain and read back, a change from the engine's side shown
// at the next idle pass, and every picture a view draws lying in a region of the skin.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/chunks/chunk_test_support.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "controls/skin/skin_catalogue.h"
#include "controls/text_edit.h"
#include "controls/vu_meter.h"
#include "controls/xy_pad.h"
#include "editor/effects/cut_filter_module_edit_view.h"
#include "editor/effects/filter2_module_edit_view.h"
#include "editor/effects/filter_follower_module_edit_view.h"
#include "editor/effects/four_band_parametric_eq_module_edit_view.h"
#include "editor/effects/multi_mode_filter_module_edit_view.h"
#include "editor/effects/six_band_parametric_eq_module_edit_view.h"
#include "editor/effects/vintage_eq_module_edit_view.h"
#include "editor/menus/standard_presets_menu.h"
#include "effect_view_fixture.h"
#include "engine/sampler_engine.h"

namespace {

using namespace effect_test;
using dsp::sampler::fx_open;
namespace fx = dsp::sampler;

// One view type: its module as a new one and with other values, its look and its open height.
struct view_type {
    const char* name;
    int32_t type;
    uint32_t bitmap;
    int32_t open_height;
    std::function<std::unique_ptr<dsp_fx_module>(bool other)> make;
    std::function<bool(module_fx_edit_view*)> is_its_view;
};

template <class View>
std::function<bool(module_fx_edit_view*)> view_of() {
    return [](module_fx_edit_view* v) { return dynamic_cast<View*>(v) != nullptr; };
}

const std::vector<view_type>& view_types() {
    static const std::vector<view_type> types = {
        {"low cut", 7, 60, 65,
         [](bool o) { return std::make_unique<fx::low_cut_filter_dsp_fx_module>("", 0, fx_open, o ? 2 : 0, o ? 350 : 10); },
         view_of<VST::quendel::low_cut_filter_module_edit_view>()},
        {"hi cut", 8, 61, 65,
         [](bool o) {
             return std::make_unique<fx::hi_cut_filter_dsp_fx_module>("", 0, fx_open, o ? 1 : 0, o ? 7200 : 20000);
         },
         view_of<VST::quendel::hi_cut_filter_module_edit_view>()},
        {"multi mode", 9, 62, 117,
         [](bool o) {
             return o ? std::make_unique<fx::multi_mode_filter_dsp_fx_module>("", 0, fx_open, 2, 2500, 40, -6, -18, -3)
                      : std::make_unique<fx::multi_mode_filter_dsp_fx_module>("", 0, fx_open, 0, 100, 0, 0, -120, -120);
         },
         view_of<VST::quendel::multi_mode_filter_module_edit_view>()},
        {"filter2", 39, 89, 126,
         [](bool o) {
             return std::make_unique<fx::filter2_dsp_fx_module>("", 0, fx_open, o ? 13 : 0, "", o ? 3300 : 200,
                                                                o ? 55 : 0);
         },
         view_of<VST::quendel::filter2_module_edit_view>()},
        {"filter follower", 38, 83, 177,
         [](bool o) {
             return o ? std::make_unique<fx::filter_follower_dsp_fx_module>("", 0, fx_open, 2, 900, 30, 70, 40, 5, 300, -9)
                      : std::make_unique<fx::filter_follower_dsp_fx_module>("", 0, fx_open, 1, 6600, 90, 0, 90, 18, 22, 0);
         },
         view_of<VST::quendel::filter_follower_module_edit_view>()},
        {"six band", 5, 58, 122,
         [](bool o) {
             auto m = std::make_unique<fx::six_band_parametric_eq_dsp_fx_module>(
                 "", 0, fx_open,
                 o ? std::array<fx::eq_band_setting, 6>{{{90, 3, 1}, {400, -2, 2}, {1700, 5, 0.5f}, {6000, -7, 1.5f},
                                                         {45, 4, 1}, {14000, -3, 1}}}
                   : fx::six_band_parametric_eq_dsp_fx_module::default_settings,
                 o ? 2.5f : 0.0f);
             if (o) m->get_bands()[1].set_on(false);
             return m;
         },
         view_of<VST::quendel::six_band_parametric_eq_module_edit_view>()},
        {"four band", 34, 80, 106,
         [](bool o) {
             auto m = std::make_unique<fx::four_band_parametric_eq_dsp_fx_module>(
                 "", 0, fx_open,
                 o ? std::array<fx::eq_band_setting, 4>{{{700, 2, 1}, {5000, -4, 2.5f}, {70, 6, 1}, {9000, 1, 1}}}
                   : fx::four_band_parametric_eq_dsp_fx_module::default_settings,
                 o ? -6.0f : 0.0f);
             if (o) m->get_bands()[3].set_on(false);
             return m;
         },
         view_of<VST::quendel::four_band_parametric_eq_module_edit_view>()},
        {"vintage", 6, 59, 131,
         [](bool o) {
             return std::make_unique<fx::vintage_eq_dsp_fx_module>(
                 "", 0, fx_open,
                 o ? std::array<fx::vintage_eq_dsp_fx_module::band_setting, 3>{{{5, 100}, {-3, 2000}, {8, 9000}}}
                   : fx::vintage_eq_dsp_fx_module::default_settings,
                 o ? 3.0f : 0.0f);
         },
         view_of<VST::quendel::vintage_eq_module_edit_view>()},
    };
    return types;
}

// The values of a view's own controls (tags above 2, menus aside), by tag.
std::vector<std::pair<int32_t, float>> shown_values(module_fx_edit_view* v) {
    std::vector<std::pair<int32_t, float>> values;
    for (VST::Controls::CVSTControl* c : v->get_controls()) {
        if (c->getTag() <= module_fx_edit_view::tag_preset) continue;
        if (dynamic_cast<VST::quendel::automation_vst_option_menu*>(c)) continue;
        values.emplace_back(c->getTag(), c->getValue());
    }
    return values;
}

// What a new view shows for the module in this state.
std::vector<std::pair<int32_t, float>> fresh_view_of(const view_type& t, const dsp_fx_module& state) {
    effect_list_fixture f;
    std::vector<uint8_t> bytes(state.get_chunk_size());
    EXPECT_TRUE(state.save_chunk(bytes.data(), uint32_t(bytes.size())));
    auto copy = t.make(false);
    const std::vector<uint8_t> payload(bytes.begin() + 8, bytes.end());
    copy->load_chunk(chunks::chunk(chunks::load_tag(bytes.data()), chunk_test::exact_buffer(payload)));
    f.add(std::move(copy));
    f.show();
    f.settle();
    return shown_values(f.view(0));
}

TEST(FilterEqViews, TheFactoryMakesEachViewWithItsLook) {
    effect_list_fixture f;
    for (const view_type& t : view_types()) f.add(t.make(false));
    f.show();
    ASSERT_EQ(f.views().size(), view_types().size());
    int32_t height = 1;
    for (std::size_t i = 0; i < view_types().size(); ++i) {
        const view_type& t = view_types()[i];
        SCOPED_TRACE(t.name);
        module_fx_edit_view* v = f.view(i);
        EXPECT_TRUE(t.is_its_view(v));
        EXPECT_EQ(v->get_module()->get_type_id(), t.type);
        EXPECT_EQ(v->getBackground(), (*f.bitmaps)[t.bitmap]);
        EXPECT_EQ(v->get_open_height(), t.open_height);
        EXPECT_EQ(v->get_height(), t.open_height);
        height += t.open_height;
    }
    EXPECT_EQ(f.list->get_views().total_height(), height);
}

// With an engine each view's preset control carries its folder's preset menu, listed under
// its effect type and reaching the module by its id through the chain.
TEST(FilterEqViews, ThePresetControlHoldsTheTypesPresetMenu) {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    sampler_engine engine(settings, 44100.0f, {});
    effect_list_fixture f(false, 100000, true, &engine);
    for (const view_type& t : view_types()) f.add(t.make(false));
    f.show();
    f.settle();
    for (std::size_t i = 0; i < view_types().size(); ++i) {
        SCOPED_TRACE(view_types()[i].name);
        module_fx_edit_view* v = f.view(i);
        auto* control = dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(v->get_controls()[2]);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->getTag(), 2);
        EXPECT_EQ(control->getViewSize().left, 246);
        auto* menu = dynamic_cast<VST::quendel::standard_presets_menu_ex*>(control->get_menu());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->chain, &f.chain);
        EXPECT_EQ(menu->module_id, v->get_module()->get_id());
        EXPECT_EQ(menu->module_type_id, view_types()[i].type);
    }
    f.list->clear_modules();
}

// A preset goes into the module through the chain (as the preset menu loads it) and tag 2 reads
// it back: the view then shows what a new view of the preset's module shows. Nothing is sent.
TEST(FilterEqViews, APresetLoadedThroughTheChainIsReadBack) {
    for (const view_type& t : view_types()) {
        SCOPED_TRACE(t.name);
        effect_list_fixture f;
        f.add(t.make(false));
        f.show();
        f.settle();
        module_fx_edit_view* v = f.view(0);
        const auto before = shown_values(v);
        const std::unique_ptr<dsp_fx_module> preset = t.make(true);
        std::vector<uint8_t> bytes(preset->get_chunk_size());
        ASSERT_TRUE(preset->save_chunk(bytes.data(), uint32_t(bytes.size())));
        const std::vector<uint8_t> payload(bytes.begin() + 8, bytes.end());
        ASSERT_TRUE(f.chain.load_module_chunk(v->get_module()->get_id(),
                                              chunks::chunk(chunks::load_tag(bytes.data()), chunk_test::exact_buffer(payload)),
                                              dsp::sampler::fx_load_context()));
        for (int32_t i = 0; i < preset->get_parameter_count(); ++i)
            EXPECT_EQ(v->get_module()->get_parameter(i), preset->get_parameter(i)) << "parameter " << i;
        v->valueChanged(nullptr, v->get_controls()[2]);
        const auto after = shown_values(v);
        EXPECT_NE(after, before);
        EXPECT_EQ(after, fresh_view_of(t, *preset));
        EXPECT_TRUE(v->isDirty());
        EXPECT_TRUE(f.listener.of(VST::quendel::message_parameter_change).empty());
    }
}

// Automation, a script or a preset loaded elsewhere changes the module and raises its changed
// byte: the next idle pass shows the change, once.
TEST(FilterEqViews, ChangesFromTheEngineShowAtTheNextIdlePass) {
    for (const view_type& t : view_types()) {
        SCOPED_TRACE(t.name);
        effect_list_fixture f;
        const int32_t id = f.add(t.make(false));
        f.show();
        f.settle();
        module_fx_edit_view* v = f.view(0);
        const std::unique_ptr<dsp_fx_module> other = t.make(true);
        for (int32_t i = 0; i < other->get_parameter_count(); ++i)
            f.chain.set_module_parameter(id, i, other->get_parameter(i));
        dsp_fx_module* m = v->get_module();
        EXPECT_TRUE(m->is_changed());
        f.driver.idle();
        EXPECT_FALSE(m->is_changed());
        EXPECT_EQ(shown_values(v), fresh_view_of(t, *m));
        EXPECT_TRUE(f.listener.of(VST::quendel::message_parameter_change).empty());
    }
}

TEST(FilterEqViews, TheirLooksAreTheBitmapsOfTheirSlots) {
    const std::pair<std::size_t, uint32_t> slots[] = {{4, 58}, {5, 59}, {6, 60}, {7, 61}, {8, 62}, {32, 80}, {36, 83},
                                                      {39, 89}};
    for (const auto& [slot, bitmap] : slots) EXPECT_EQ(VST::quendel::fx_view_bitmap_numbers[slot], bitmap) << slot;
}

// Every picture a view draws lies inside one region of its bitmap in the skin catalogue: the
// displays and the pad show the view's own look from their own corners, so a well must lie
// under each; the knobs, buttons, menus, handle and bar draw from the shared sheets.
TEST(FilterEqViewsSkin, EveryControlsPictureLiesInsideARegionOfItsBitmap) {
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    int32_t checked = 0;
    const auto inside = [&](const std::string& what, uint32_t bitmap, const CRect& part) {
        SCOPED_TRACE(what + ", bitmap " + std::to_string(bitmap));
        ++checked;
        const quendel::skin::bitmap_entry* b = skin.find(int32_t(bitmap));
        ASSERT_NE(b, nullptr);
        EXPECT_LE(part.right, b->width);
        EXPECT_LE(part.bottom, b->height);
        const auto area = [](const CRect& r) { return int64_t(r.width()) * r.height(); };
        const bool found = std::any_of(b->regions.begin(), b->regions.end(), [&](const quendel::skin::region& r) {
            return r.kind != quendel::skin::region_kind::alpha && r.kind != quendel::skin::region_kind::key &&
                   CRect(r.footprint()).bound(part) == part &&
                   (r.footprint().height() == part.height() || area(r.footprint()) <= 4 * area(part));
        });
        EXPECT_TRUE(found) << "(" << part.left << ", " << part.top << ", " << part.right << ", " << part.bottom << ")";
    };
    const auto at = [](const CPoint& p, const CRect& size, CCoord rows = 1) {
        return CRect(p.x, p.y, p.x + size.width(), p.y + size.height() * rows);
    };
    effect_list_fixture f(true);
    for (const view_type& t : view_types()) f.add(t.make(false));
    f.show();
    for (std::size_t i = 0; i < view_types().size(); ++i) {
        const view_type& t = view_types()[i];
        module_fx_edit_view* v = f.view(i);
        const CPoint origin(v->getViewSize().left, v->getViewSize().top);
        for (VST::Controls::CVSTControl* c : v->get_controls()) {
            if (c->getTag() <= 1) continue;  // the base's, as every view has them
            CRect r = c->getViewSize();
            r.offset(-origin.x, -origin.y);
            const std::string what = std::string(t.name) + " tag " + std::to_string(c->getTag());
            if (auto* pad = dynamic_cast<VST::Controls::CVST2DControl*>(c)) {
                inside(what, t.bitmap, r);
                inside(what + " handle", 44, CRect(pad->bitmap_offsets[1].x, pad->bitmap_offsets[1].y,
                                                   pad->bitmap_offsets[1].x + 7, pad->bitmap_offsets[1].y + 7));
            } else if (dynamic_cast<VST::Controls::CVSTSlaveControl*>(c)) {
                EXPECT_TRUE(r.isEmpty()) << what;
            } else if (auto* bar = dynamic_cast<VST::Controls::vu_meter_edit*>(c)) {
                inside(what, t.bitmap, r);
                inside(what + " bar", 44, at(bar->bitmap_offsets[0], r, 2));
            } else if (dynamic_cast<VST::Controls::CVSTOnOffButton*>(c)) {
                inside(what, t.bitmap, r);
                inside(what + " frames", 44, at(c->bitmap_offsets[0], r, 2));
            } else if (dynamic_cast<VST::quendel::automation_knob*>(c)) {
                inside(what, 45, CRect(c->bitmap_offsets[0].x, 0, c->bitmap_offsets[0].x + r.width(), 40 * 53));
            } else if (dynamic_cast<VST::quendel::automation_vst_option_menu*>(c) ||
                       dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(c)) {
                inside(what, 44, at(c->bitmap_offsets[0], r));
            } else {
                inside(what, t.bitmap, r);
                inside(what + " dragged", 44, at(c->bitmap_offsets[2], r));
                if (auto* field = dynamic_cast<VST::Controls::text_edit*>(c))
                    inside(what + " typed", 44, at(field->alt_offset, r));
            }
        }
    }
    EXPECT_GT(checked, 150);
}

} // namespace
