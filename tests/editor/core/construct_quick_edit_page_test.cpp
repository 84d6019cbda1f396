// Page 0's quick edit page, its custom control pages and the lower strip as the construction
// builds them: the bindings, defaults and texts of the layer row and the two sections, the
// filter type menu, the custom pages' index map and visibility, the pictures they draw, the
// window-height switch, the wheels and the keyboard's scroll bar; the skin's regions for their
// pictures; the review pictures.
#include "editor/core/construct_quick_edit_page.h"

#include <gtest/gtest.h>

#include "editor/menus/quick_edit_presets_menu.h"

#include "construction_test_support.h"
#include "page_skin_check.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/automated_menus.h"
#include "controls/fake_automation.h"
#include "controls/knob.h"
#include "controls/layer_vu_meter.h"
#include "controls/option_menu_control.h"
#include "controls/skin/engine_keyboard_layout.h"
#include "controls/slider.h"
#include "editor/core/construct_custom_pages.h"
#include "editor/core/construct_keyboard_strip.h"
#include "editor/core/editor_palette.h"
#include "editor/core/engine_keyboard_display.h"
#include "editor/int_menu_rows.h"
#include "editor/menus/preset_kick_buttons.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "editor/menus/quick_edit_page_menu.h"
#include "editor/menus/standard_presets_menu.h"
#include "editor/panels/custom_panel_controls.h"
#include "engine/automation/automation_item.h"
#include "engine/layer/layer_audio.h"
#include "gui/bitmap_recorder.h"

namespace quick_edit_page_tests {

using namespace construction_test;
using namespace VST::quendel;
using platform::gui::kCommand;
using platform::gui::kLButton;

// The custom control's style, as the automation menu's colour choice sets it.
void quick_set_custom_style(dsp::sampler::layer_audio& layer, int32_t index, int32_t style) {
    dsp::sampler::automation_item request;
    request.kind = 15;
    request.parameter = index;
    request.source_number = style;
    layer.apply_automation_item(request);
}

// Custom control `index` drives the layer's volume.
void quick_assign_custom_control(dsp::sampler::layer_audio& layer, int32_t index) {
    dsp::sampler::automation_container items = layer.get_automation();
    dsp::sampler::automation_item item;
    item.kind = dsp::sampler::automation_item::kind_custom;
    item.source_number = index;
    item.target_type = dsp::sampler::automation_item::target_layer_value;
    item.parameter = 0;
    items.add(item);
    layer.set_automation(items);
}

// The automation item a bound control of these areas carries, or none.
const automation_item* quick_target_of(platform::gui::CView* v) {
    if (auto* k = dynamic_cast<automation_knob*>(v)) return &k->target;
    if (auto* d = dynamic_cast<automation_param_display*>(v)) return &d->target;
    if (auto* b = dynamic_cast<automation_on_off_button*>(v)) return &b->target;
    if (auto* m = dynamic_cast<automation_vst_option_menu*>(v)) return &m->target;
    return nullptr;
}

class QuickEditPage : public ::testing::Test, public standard_editor {
protected:
    template <class T>
    T* at(int32_t tag) const {
        auto* c = control<T>(tag);
        EXPECT_NE(c, nullptr) << tag;
        return c;
    }
    platform::gui::CView* entry(int32_t e) const { return editor->controls[std::size_t(e)]; }
    CPoint centre(const platform::gui::CView* v) const {
        const CRect r = v->getFrameRect();
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Page 0 shows with a selected layer.
    dsp::sampler::layer_audio* open_with_layer() {
        dsp::sampler::layer_audio* layer = add_layer();
        EXPECT_TRUE(open());
        dispatch(effEditIdle);
        return layer;
    }
    void type_into(VST::Controls::CVSTParamDisplayDeluxe* d, const std::string& text) {
        d->takeFocus();
        for (char c : text) driver.key(c);
        driver.key(13);
    }
    // Shows custom page p (from 0) and hides the others, as the custom-control update does.
    void show_custom_page(int32_t page) {
        for (int32_t p = 0; p < custom_pages::page_count; ++p)
            for (int32_t i = 0; i < custom_pages::entries_per_page; ++i)
                entry(custom_pages::page_bases[std::size_t(p)] + i)->setVisible(p == page);
    }
};

// Every bound control carries type, group and index and nothing else, over the range 0 to 1.
TEST_F(QuickEditPage, TheBoundControlsCarryTheirTargetsAndNothingElse) {
    ASSERT_TRUE(open());
    const struct {
        int32_t tag;
        int32_t type, group, index;
    } rows[] = {
        {-498, 9, 0, 0},  {-499, 9, 0, 1}, {-500, 9, 0, 2}, {-501, 9, 0, 3}, {-505, 9, 0, 3},
        {-509, 9, 0, 27}, {-502, 9, 1, 0}, {-506, 9, 1, 0}, {-503, 9, 1, 1}, {-507, 9, 1, 1},
        {-504, 9, 2, 6},  {-508, 9, 2, 6}, {-510, 9, 1, -1}, {-511, 9, 2, -1}, {-516, 9, 1, 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        const automation_item* t = quick_target_of(control<platform::gui::CView>(r.tag));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ((std::array<int32_t, 3>{t->target_type, t->group_id, t->parameter}),
                  (std::array<int32_t, 3>{r.type, r.group, r.index}));
        EXPECT_EQ(t->minimum, 0.0f);
        EXPECT_EQ(t->maximum, 1.0f);
        EXPECT_EQ((std::array<int32_t, 8>{t->source_number, t->id, t->kind, t->set_index, t->layer_id, t->section_id,
                                          t->address, int32_t(t->flags)}),
                  (std::array<int32_t, 8>{}));
    }
    // The layer row's knobs are the plain automation class, the switches the obl_ one.
    for (int32_t tag : {-498, -499, -500, -501, -502, -503, -504})
        EXPECT_EQ(control<obl_automation_knob>(tag), nullptr) << tag;
    for (int32_t tag : {-509, -510, -511}) EXPECT_NE(control<obl_automation_on_off_button>(tag), nullptr) << tag;
    // The meter and the preset menus carry none.
    for (int32_t tag : {-517, -518, -519}) EXPECT_EQ(quick_target_of(control<platform::gui::CView>(tag)), nullptr) << tag;
}

// The default gesture, values set and text typed, and what the displays show for them.
TEST_F(QuickEditPage, DefaultsAndTextsOfTheKnobsAndDisplays) {
    open_with_layer();
    enum action { gesture, set, typed };
    const struct {
        int32_t tag;
        action what;
        float value;
        const char* text;
        float expected;
        const char* shown;  // for the displays
    } rows[] = {
        {-498, gesture, 0, "", 0.7513149f, nullptr},
        {-499, gesture, 0, "", 0.5f, nullptr},
        {-500, gesture, 0, "", 0.5f, nullptr},
        {-501, gesture, 0, "", 0.5f, nullptr},
        {-502, gesture, 0, "", 0.2662482f, nullptr},
        {-503, gesture, 0, "", 0.0f, nullptr},
        {-504, gesture, 0, "", 0.0f, nullptr},
        {-505, gesture, 0, "", 0.5f, "0.0 %"},
        {-505, set, 1.0f, "", 1.0f, "+100.0 %"},
        {-505, set, 0.0f, "", 0.0f, "-100.0 %"},
        {-505, set, (100.0f - 0.04f) / 200.0f, "", (100.0f - 0.04f) / 200.0f, "0.0 %"},
        {-505, set, (100.0f + 0.04f) / 200.0f, "", (100.0f + 0.04f) / 200.0f, "0.0 %"},
        {-505, set, 0.75f, "", 0.75f, "+50.0 %"},
        {-505, typed, 0, "50", 0.75f, "+50.0 %"},
        {-505, typed, 0, "-25", 0.375f, "-25.0 %"},
        {-506, gesture, 0, "", 0.005025126f, "200 Hz"},
        {-506, set, 0.0f, "", 0.0f, "100 Hz"},
        {-506, set, 1.0f, "", 1.0f, "20000 Hz"},
        {-506, typed, 0, "1000", 900.0f / 19900.0f, "1000 Hz"},
        {-507, gesture, 0, "", 0.0f, "0.0 %"},
        {-507, set, 0.5f, "", 0.5f, "50.0 %"},
        {-508, gesture, 0, "", 0.0f, "0.0 %"},
        {-508, set, 1.0f, "", 1.0f, "100.0 %"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.tag) + " " + r.text + (r.shown ? std::string(" ") + r.shown : ""));
        auto* c = at<platform::gui::CControl>(r.tag);
        ASSERT_NE(c, nullptr);
        driver.advance_ms(1000);
        switch (r.what) {
        case gesture: {
            c->setValue(0.9f);
            const CPoint p = centre(c);
            driver.click(p.x, p.y, kLButton | kCommand);
            break;
        }
        case set: c->setValue(r.value); break;
        case typed: type_into(dynamic_cast<VST::Controls::CVSTParamDisplayDeluxe*>(c), r.text); break;
        }
        EXPECT_NEAR(c->getValue(), r.expected, 1e-6f);
        if (r.shown) {
            EXPECT_EQ(shown_text(dynamic_cast<VST::Controls::CVSTParamDisplayDeluxe*>(c)), r.shown);
        }
    }
}

// The frequency shows 100 to 20000 Hz whatever value reaches its formatter; the displays keep
// their lengths.
// The bypass switches of the two lower sections show their module's state and switch it at a
// click: the layer's filter and its convolution reverb alike.
TEST_F(QuickEditPage, TheBypassSwitchesShowAndSwitchTheirModules) {
    dsp::sampler::layer_audio* layer = open_with_layer();
    editor->full_gui_update();
    const struct {
        int32_t tag;
        const dsp::sampler::dsp_fx_module& module;
    } rows[] = {{-510, layer->get_filter()}, {-511, layer->get_convolution()}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        dispatch(effEditIdle);
        bool bypassed = r.module.is_bypassed();
        EXPECT_EQ(value(r.tag), bypassed ? 1.0f : 0.0f);
        for (int click = 0; click < 2; ++click) {
            driver.advance_ms(1000);
            const CPoint c = centre(control<platform::gui::CView>(r.tag));
            driver.click(c.x, c.y);
            dispatch(effEditIdle);
            bypassed = !bypassed;
            EXPECT_EQ(r.module.is_bypassed(), bypassed) << click;
            EXPECT_EQ(value(r.tag), bypassed ? 1.0f : 0.0f) << click;
        }
    }
}

TEST_F(QuickEditPage, TheFrequencyDisplayStaysWithinItsRange) {
    ASSERT_TRUE(open());
    auto* d = at<VST::Controls::CVSTParamDisplayDeluxe>(-506);
    ASSERT_NE(d, nullptr);
    const struct {
        double value;
        const char* shown;
    } rows[] = {{-0.5, "100 Hz"}, {0.0, "100 Hz"}, {1.0, "20000 Hz"}, {1.5, "20000 Hz"}, {0.5, "10050 Hz"}};
    for (const auto& r : rows) {
        char buffer[VST::Controls::formatter_buffer_size] = {};
        d->stringConvert(buffer, d->convert_text, r.value, d->display_scale, d->display_offset);
        EXPECT_STREQ(buffer, r.shown) << r.value;
    }
    EXPECT_EQ(d->max_length, 9);
    for (int32_t tag : {-505, -507, -508}) EXPECT_EQ(at<VST::Controls::CVSTParamDisplayDeluxe>(tag)->max_length, 6);
}

// The filter type menu: fifteen types in five groups, the 10-pole slopes at 9 to 11; a choice
// writes id / 14 through its item, a separator nothing; two values read show "multiple values".
TEST_F(QuickEditPage, TheFilterTypeMenuOffersTheFifteenTypesAndWritesThroughItsItem) {
    ASSERT_TRUE(open());
    auto* control = at<automation_vst_option_menu>(-516);
    ASSERT_NE(control, nullptr);
    auto* menu = dynamic_cast<biquad_filter_menu*>(control->get_menu());
    ASSERT_NE(menu, nullptr);
    const int sep = platform::option_menu::separator;
    const std::vector<editor_test::int_item_row> expected = {
        {"2-pole lowpass (12 dB)", "LP 12", 0, 0},   {"2-pole highpass (12 dB)", "HP 12", 0, 1},
        {"2-pole bandpass (12 dB)", "BP 12", 0, 2},  {"--", "--", sep, -2},
        {"4-pole lowpass (24 dB)", "LP 24", 0, 3},   {"4-pole highpass (24 dB)", "HP 24", 0, 4},
        {"4-pole bandpass (24 dB)", "BP 24", 0, 5},  {"--", "--", sep, -2},
        {"6-pole lowpass (36 dB)", "LP 36", 0, 6},   {"6-pole highpass (36 dB)", "HP 36", 0, 7},
        {"6-pole bandpass (36 dB)", "BP 36", 0, 8},  {"--", "--", sep, -2},
        {"10-pole lowpass (60 dB)", "LP 60", 0, 9},  {"10-pole highpass (60 dB)", "HP 60", 0, 10},
        {"10-pole bandpass (60 dB)", "BP 60", 0, 11}, {"--", "--", sep, -2},
        {"12-pole lowpass (72 dB)", "LP 72", 0, 12}, {"12-pole highpass (72 dB)", "HP 72", 0, 13},
        {"12-pole bandpass (72 dB)", "BP 72", 0, 14},
    };
    EXPECT_EQ(editor_test::int_item_rows(*menu), expected);
    EXPECT_EQ(menu->scale, 14);
    EXPECT_EQ((std::array<int32_t, 3>{menu->target.target_type, menu->target.group_id, menu->target.parameter}),
              (std::array<int32_t, 3>{9, 1, 2}));

    automation_test::fake_automation automation;
    automation_access* const engine = menu->engine;
    menu->engine = &automation;
    using platform::option_menu::node;
    const auto item_of = [&](int index) {
        node* n = menu->items().first();
        for (int i = 0; i < index && n; ++i) n = menu->items().next_of(n);
        return n;
    };
    menu->item_selected(nullptr, item_of(12));  // id 9
    ASSERT_EQ(automation.writes.size(), 1u);
    EXPECT_FLOAT_EQ(automation.writes[0].second, 9.0f / 14.0f);
    EXPECT_EQ(automation.writes[0].first.parameter, 2);
    EXPECT_EQ(menu->text, "LP 60");
    menu->item_selected(nullptr, item_of(15));  // a separator
    EXPECT_EQ(automation.writes.size(), 1u);
    automation.reading = {VST::quendel::automation_reading::has_value | automation_reading::multiple, 0.5};
    menu->update();
    EXPECT_EQ(menu->text, "multiple values");
    menu->engine = engine;
}

// The preset menus list their sections' module presets; the step buttons walk the same folders.
TEST_F(QuickEditPage, ThePresetMenusAndStepButtonsOfTheSections) {
    ASSERT_TRUE(open());
    for (const quick_edit_page::preset_menu_row& r : quick_edit_page::preset_menus()) {
        SCOPED_TRACE(r.tag);
        auto* m = at<VST::Controls::vst_option_menu>(r.tag);
        ASSERT_NE(m, nullptr);
        EXPECT_NE(dynamic_cast<standard_presets_menu*>(m->get_menu()), nullptr);
        EXPECT_EQ(m->getViewSize(), r.rect);
    }
    for (const quick_edit_page::step_row& r : quick_edit_page::step_buttons()) {
        SCOPED_TRACE(r.entry);
        auto* b = dynamic_cast<small_presets_kick_button*>(entry(r.entry));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getTag(), 0);
        EXPECT_EQ(b->getViewSize(), r.rect);
    }
}

// The knobs draw the frame of their value from their strips; the meter without a layer one
// silent bar.
TEST_F(QuickEditPage, TheKnobsDrawTheFrameOfTheirValueAndTheMeterOneSilentBar) {
    probe_skin probes(tmp, {111, 112});
    open_with_layer();
    const struct {
        int32_t tag;
        float value;
        CPoint source;
    } rows[] = {
        {-498, 1.0f, {0, 52 * 53}}, {-498, 0.0f, {0, 0}}, {-499, 0.5f, {0, 26 * 53}}, {-501, 1.0f, {0, 52 * 53}},
        {-502, 1.0f, {0, 52 * 53}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.tag) + " at " + std::to_string(r.value));
        auto* c = at<platform::gui::CControl>(r.tag);
        ASSERT_NE(c, nullptr);
        c->setValue(r.value);
        driver.render();
        const CRect w = c->getFrameRect();
        EXPECT_EQ(driver.source_at(w.left, w.top), r.source);
    }
    auto* meter = at<layer_vu_meter>(-519);
    ASSERT_NE(meter, nullptr);
    meter->update(nullptr);
    EXPECT_EQ(meter->channel_count, 2) << "the selected layer's stereo pair";
    current().get_selected_multi().deselect_all_layers();
    meter->update(nullptr);
    EXPECT_EQ(meter->channel_count, 1);
    EXPECT_EQ(meter->levels[0], 0.0f);
}

// Custom pages: the index table's corners, by page, row and column.
TEST_F(QuickEditPage, TheCustomPagesIndexMapPlacesEveryBlockByTheRule) {
    ASSERT_TRUE(open());
    enum row { knob_label, knob, button_label, button, display };
    const struct {
        int32_t page;  // from 1
        row what;
        int32_t column;
        int32_t tag;
        int32_t custom_control;
    } rows[] = {
        {1, knob_label, 0, -610, 0},   {1, knob, 7, -625, 7},        {1, button_label, 0, -626, 8},
        {1, button, 7, -641, 15},      {1, display, 0, -642, 0},     {1, display, 7, -649, 7},
        {2, knob_label, 0, -670, 16},  {2, display, 0, -686, 16},    {2, button, 7, -709, 31},
        {5, knob, 0, -838, 64},        {8, knob_label, 1, -951, 113}, {8, button, 7, -989, 127},
        {8, button_label, 0, -974, 120}, {4, display, 7, -773, 55},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.page) + "/" + std::to_string(r.what) + "/" + std::to_string(r.column));
        platform::gui::CView* v = entry(-r.tag);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(static_cast<platform::gui::CControl*>(v)->getTag(), r.tag);
        switch (r.what) {
        case knob_label:
        case button_label: {
            auto* name = dynamic_cast<custom_text_edit*>(v);
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->custom_control_index, r.custom_control);
            break;
        }
        case knob: EXPECT_NE(dynamic_cast<custom_automation_knob*>(v), nullptr); break;
        case button: EXPECT_NE(dynamic_cast<custom_automation_on_off_button*>(v), nullptr); break;
        case display: EXPECT_NE(dynamic_cast<custom_automation_param_display*>(v), nullptr); break;
        }
        if (r.what == knob || r.what == button || r.what == display) {
            const automation_item* t = quick_target_of(v);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ((std::array<int32_t, 3>{t->target_type, t->group_id, t->parameter}),
                      (std::array<int32_t, 3>{10, 0, r.custom_control}));
        }
    }
    EXPECT_EQ(entry(625)->getViewSize(), CRect(511, 230, 551, 270));
    EXPECT_EQ(entry(965)->getViewSize(), CRect(511, 230, 551, 270));
    // Between and after the pages' blocks nothing is a custom control.
    const auto is_custom = [](platform::gui::CView* v) {
        if (!v) return false;
        const automation_item* t = quick_target_of(v);
        return dynamic_cast<custom_text_edit*>(v) != nullptr ||
               (t && t->target_type == automation_item::target_custom_control);
    };
    for (int32_t e = 650; e <= 669; ++e) EXPECT_FALSE(is_custom(entry(e))) << e;
    for (int32_t e = 790; e <= 829; ++e) EXPECT_FALSE(is_custom(entry(e))) << e;
    // Each of the 128 custom controls has exactly one name; each knob its one display.
    std::map<int32_t, int32_t> names, displays;
    int32_t visible = 0, hidden = 0;
    for (int32_t p = 0; p < custom_pages::page_count; ++p)
        for (int32_t i = 0; i < custom_pages::entries_per_page; ++i) {
            platform::gui::CView* v = entry(custom_pages::page_bases[std::size_t(p)] + i);
            ASSERT_TRUE(is_custom(v)) << custom_pages::page_bases[std::size_t(p)] + i;
            (v->isVisible() ? visible : hidden)++;
            EXPECT_EQ(v->isVisible(), p == 0);
            if (auto* name = dynamic_cast<custom_text_edit*>(v)) ++names[name->custom_control_index];
            if (auto* d = dynamic_cast<custom_automation_param_display*>(v)) ++displays[d->target.parameter];
        }
    EXPECT_EQ(visible, 40);
    EXPECT_EQ(hidden, 280);
    EXPECT_EQ(names.size(), 128u);
    EXPECT_EQ(displays.size(), 64u);
    for (const auto& [index, count] : names) EXPECT_EQ(count, 1) << index;
    for (const auto& [index, count] : displays) EXPECT_LT(index % 16, 8) << "a knob's display";
}

// Custom values start at 0; the page and preset menus have their captions and no models yet.
TEST_F(QuickEditPage, TheCustomControlsStartAtZeroAndTheMenusWithTheirCaptions) {
    ASSERT_TRUE(open());
    for (int32_t p = 0; p < custom_pages::page_count; ++p)
        for (int32_t k = 0; k < custom_pages::columns; ++k)
            for (custom_pages::row_kind r :
                 {custom_pages::row_kind::knob, custom_pages::row_kind::display, custom_pages::row_kind::button}) {
                auto* c = static_cast<platform::gui::CControl*>(entry(custom_pages::entry_of(p, r, k)));
                EXPECT_EQ(c->getValue(), 0.0f) << custom_pages::entry_of(p, r, k);
                EXPECT_EQ(c->getDefaultValue(), 0.0f) << custom_pages::entry_of(p, r, k);
            }
    const struct {
        int32_t tag;
        const char* caption;
        CRect rect;
        bool has_menu;
    } menus[] = {{-790, "", {141, 181, 209, 202}, true}, {-650, "please select...", {353, 181, 560, 202}, true}};
    for (const auto& m : menus) {
        auto* c = at<VST::Controls::vst_option_menu>(m.tag);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->text, m.caption);
        EXPECT_EQ(c->get_menu() != nullptr, m.has_menu) << m.tag;
        EXPECT_EQ(c->getViewSize(), m.rect);
    }
    // Without a selected layer the page menu shows no page.
    EXPECT_NE(dynamic_cast<VST::quendel::quick_edit_custom_controls_page_mode*>(
                  at<VST::Controls::vst_option_menu>(-790)->get_menu()),
              nullptr);
    auto* presets = dynamic_cast<VST::quendel::quick_edit_presets_base_menu*>(at<VST::Controls::vst_option_menu>(-650)->get_menu());
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(presets->folder_url, "com.files.main/presets/Custom Control Automation");
    EXPECT_EQ(presets->event_target, editor);
    // A name takes at most 128 characters.
    EXPECT_EQ(control<custom_text_edit>(-610)->max_length, 128);
    EXPECT_EQ(control<VST::Controls::CVSTParamDisplayDeluxe>(-642)->max_length, 6);
}

// The custom controls draw their style's column: knobs 40 pixels apart in 122, buttons 55 in
// 121; a style outside the columns the first. A display's text colour says whether an
// assignment uses its custom control.
TEST_F(QuickEditPage, TheCustomControlsDrawTheirStylesColumnAndTheirUse) {
    probe_skin probes(tmp, {121, 122});
    dsp::sampler::layer_audio* layer = open_with_layer();
    show_custom_page(1);
    const struct {
        int32_t tag;
        int32_t custom_control;
        int32_t style;
        CCoord x;
    } rows[] = {
        {-678, 16, 3, 120}, {-702, 24, 3, 165}, {-678, 16, 7, 280}, {-702, 24, 7, 385},
        {-678, 16, 9, 0},   {-702, 24, -1, 0},  {-679, 17, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.tag) + " style " + std::to_string(r.style));
        quick_set_custom_style(*layer, r.custom_control, r.style);
        driver.render();
        const CRect w = at<platform::gui::CControl>(r.tag)->getFrameRect();
        EXPECT_EQ(driver.source_at(w.left, w.top).x, r.x);
    }
    show_custom_page(0);
    quick_assign_custom_control(*layer, 0);
    driver.render();
    auto* used = at<custom_automation_param_display>(-642);
    auto* unused = at<custom_automation_param_display>(-643);
    EXPECT_EQ(used->unassigned_colour, palette_12_2);
    EXPECT_EQ(unused->unassigned_colour, palette_27_2);
    // A name in use takes its style's colour, that of its column's pictures; one not in use the
    // colour of unused controls.
    quick_set_custom_style(*layer, 0, 3);
    quick_set_custom_style(*layer, 1, 3);
    driver.idle();
    driver.render();
    EXPECT_EQ(at<custom_text_edit>(-610)->text_color, (CColor{0xc8, 0x50, 0x3c, 255}));
    EXPECT_EQ(at<custom_text_edit>(-611)->text_color, editor->skin_colours.entries[30]);
}

// The lower strip: the height switch shows the window the editor opened in; the pitch-bend
// wheel springs back, the modulation wheel stays; the scroll bar and the keyboard start at 180.
TEST_F(QuickEditPage, TheLowerStripsSwitchWheelsAndScrollBar) {
    for (const bool tall : {true, false}) {
        editor->tall_window = tall;
        ASSERT_TRUE(open());
        EXPECT_EQ(value(-659), tall ? 1.0f : 0.0f) << tall;
        dispatch(effEditClose);
    }
    editor->tall_window = true;
    open_with_layer();
    const struct {
        int32_t tag;
        float after;  // < 0: where it was released
    } wheels[] = {{-661, 0.5f}, {-662, -1.0f}};
    for (const auto& w : wheels) {
        SCOPED_TRACE(w.tag);
        auto* wheel = at<VST::Controls::CVSTKnob>(w.tag);
        ASSERT_NE(wheel, nullptr);
        const float before = wheel->getValue();
        const CPoint c = centre(wheel);
        driver.advance_ms(1000);
        driver.drag({c, CPoint(c.x, c.y - 10), CPoint(c.x, c.y - 20)});
        const float now = wheel->getValue();
        if (w.after >= 0) {
            EXPECT_FLOAT_EQ(now, w.after);
        } else {
            EXPECT_GT(now, before) << "moved up";
            EXPECT_LE(now, 1.0f);
        }
    }
    auto* bar = at<VST::Controls::dynamic_slider>(-669);
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getValue(), 20.0f / 127.0f);
    EXPECT_EQ((std::array<int64_t, 4>{bar->info.first_position, bar->info.end_position, bar->info.positions_per_page,
                                      bar->info.position}),
              (std::array<int64_t, 4>{0, 1125, 780, 180}));
    auto* keyboard = dynamic_cast<engine_keyboard_display*>(entry(keyboard_strip::keyboard_entry));
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->get_scroll(), 180);
    EXPECT_EQ(keyboard->getViewSize(), CRect(94, 11, 873, 100));
    EXPECT_EQ(keyboard->getParentView(), bar->getParentView());
    // Scrolled by 180 pixels of white keys 15 wide: the left edge shows white key 12 (A of the
    // second octave, key 21) below the black keys' 58 rows, and key 22 (A sharp) above them.
    EXPECT_EQ(keyboard->key_at(CPoint(95, 11 + 80)), 21);
    EXPECT_EQ(keyboard->key_at(CPoint(94 + 14, 11 + 80)), 21);
    EXPECT_EQ(keyboard->key_at(CPoint(94 + 16, 11 + 80)), 23);
    EXPECT_EQ(keyboard->key_at(CPoint(94 + 14, 11 + 20)), 22);
    for (int32_t e : {654, 655, 656, 657, 658, 663, 664, 665, 666, 667, 668}) EXPECT_EQ(entry(e), nullptr) << e;
}

// Every picture a row of these areas draws lies inside one region of its bitmap in the skin
// catalogue.
TEST(QuickEditPageSkin, EveryRowsPictureLiesInsideARegionOfItsBitmap) {
    skin_regions skin;
    const auto at = [](const CPoint& p, const CRect& size, platform::gui::CCoord rows = 1) {
        return skin_regions::at(p, size, rows);
    };
    using namespace quick_edit_page;
    for (const knob_row& r : knobs())
        skin.expect_inside("knob " + std::to_string(r.tag), r.strip,
                           at(CPoint(0, 0), CRect(0, 0, r.rect.width(), knob_frame_height), knob_frames));
    for (const left_column::display_row& r : displays()) {
        const std::string what = "display " + std::to_string(r.tag);
        skin.expect_inside(what, r.background.bitmap, at(r.background.at, r.rect), true);
        skin.expect_inside(what + " edited", r.second.bitmap, at(r.second.at, r.rect));
    }
    for (const switch_row& r : switches())
        skin.expect_inside("switch " + std::to_string(r.tag), sheet_bitmap,
                           at(r.look, CRect(0, 0, r.rect.width(), r.image_height), 2));
    for (const step_row& r : step_buttons())
        skin.expect_inside("step " + std::to_string(r.entry), sheet_bitmap, at(r.look, r.rect, 2));
    for (const preset_menu_row& r : preset_menus()) {
        skin.expect_inside("menu " + std::to_string(r.tag), sheet_bitmap, at(preset_menu_look, r.rect));
        skin.expect_inside("menu pressed " + std::to_string(r.tag), sheet_bitmap, at(preset_menu_pressed_look, r.rect));
    }
    skin.expect_inside("type menu", sheet_bitmap, at(filter_type_look, filter_type_rect));
    skin.expect_inside("type menu pressed", sheet_bitmap, at(filter_type_pressed_look, filter_type_rect));
    skin.expect_inside("meter", meter_bitmap, at(meter_look, meter_rect));
    skin.expect_inside("meter lit", meter_bitmap,
                       at(CPoint(meter_look.x, meter_look.y + meter_lit_offset), meter_rect));

    namespace cp = custom_pages;
    for (int32_t k = 0; k < cp::columns; ++k) {
        const std::string column = " column " + std::to_string(k);
        for (cp::row_kind r : {cp::row_kind::knob_label, cp::row_kind::button_label, cp::row_kind::display}) {
            const CRect rect = cp::rect_of(r, k);
            skin.expect_inside("custom well" + column, cp::page_bitmap, at(CPoint(rect.left, rect.top), rect), true);
        }
        // The style columns, one for each of the eight styles.
        const CRect knob = cp::rect_of(cp::row_kind::knob, k);
        skin.expect_inside("custom knob style" + column, cp::knob_strip,
                           at(CPoint(k * cp::knob_column_width, 0), knob, cp::knob_frames));
        const CRect button = cp::rect_of(cp::row_kind::button, k);
        skin.expect_inside("custom button style" + column, cp::button_bitmap,
                           at(CPoint(k * cp::button_column_width, 0), button, 2));
    }
    const CRect name = cp::rect_of(cp::row_kind::knob_label, 0);
    skin.expect_inside("name typed into", cp::name_selection.bitmap, at(cp::name_selection.at, name));
    const CRect display = cp::rect_of(cp::row_kind::display, 0);
    skin.expect_inside("custom display pointed at", cp::display_selection.bitmap, at(cp::display_selection.at, display));
    skin.expect_inside("page menu", 8, at(cp::page_menu_look, cp::page_menu_rect));
    skin.expect_inside("page menu pressed", 8, at(cp::page_menu_pressed_look, cp::page_menu_rect));
    skin.expect_inside("custom presets", 8, at(cp::preset_menu_look, cp::preset_menu_rect));
    skin.expect_inside("custom presets pressed", 8, at(cp::preset_menu_pressed_look, cp::preset_menu_rect));

    namespace ks = keyboard_strip;
    skin.expect_inside("height switch", ks::height_switch_look.bitmap,
                       at(ks::height_switch_look.at, ks::height_switch_rect, 2));
    skin.expect_inside("scroll ground", ks::strip_bitmap, at(ks::scroll_bar_ground, ks::scroll_bar_rect));
    skin.expect_inside("scroll handle", ks::scroll_handle.bitmap,
                       at(ks::scroll_handle.at, CRect(0, 0, ks::scroll_handle_width, ks::scroll_handle_height), 3));
    // A picture holds at most 4096 rows: the wheels' frames that fit, all but the last two.
    const int32_t wheel_frames_held = 4096 / ks::wheel_frame_height;
    EXPECT_EQ(wheel_frames_held, ks::wheel_frames - 2);
    skin.expect_inside("wheels", ks::wheel_bitmap,
                       at(CPoint(0, 0), CRect(0, 0, ks::pitch_wheel.rect.width(), ks::wheel_frame_height),
                          wheel_frames_held));
    const quendel::skin::bitmap_entry* page = skin.catalogue().find(28);
    ASSERT_NE(page, nullptr);
    EXPECT_GE(page->width, 573);
    EXPECT_GE(page->height, 592);
    EXPECT_GT(skin.checked(), 60);
}

// Drawing page 0 and the lower strip, on either custom page, uses only the generated skin.
TEST_F(QuickEditPage, DrawingUsesOnlyTheCachesPicturesOfTheGeneratedSkin) {
    open_with_layer();
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    std::set<const platform::gui::CBitmap*> ours;
    for (const quendel::skin::bitmap_entry& b : skin.bitmaps()) ours.insert(editor->get_bitmaps().get(uint32_t(b.number)));
    for (const int32_t page : {0, 7}) {
        show_custom_page(page);
        platform::gui::bitmap_recorder recorder;
        driver.render();
        ASSERT_FALSE(recorder.bitmaps().empty());
        for (const auto& drawn : recorder.bitmaps())
            EXPECT_TRUE(ours.count(drawn.bitmap)) << drawn.width << " x " << drawn.height;
        for (uint32_t number : {2u, 8u, 27u, 28u, 30u, 32u, 111u, 112u, 121u, 122u})
            EXPECT_TRUE(recorder.saw(editor->get_bitmaps().get(number))) << number;
    }
}

// Page 0 with custom page 1 and with custom page 8, in the tall and the short window.
TEST_F(QuickEditPage, ReviewPicturesOfThePageWithCustomPagesOneAndEight) {
    dsp::sampler::layer_audio* layer = add_layer();
    layer->set_custom_control_name(0, "Drive");
    layer->set_custom_control_name(8, "Boost");
    layer->set_custom_control_name(113, "Width");
    quick_set_custom_style(*layer, 1, 2);
    quick_set_custom_style(*layer, 9, 5);
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/construction";
    std::filesystem::create_directories(folder);
    for (const bool tall : {true, false}) {
        editor->tall_window = tall;
        ASSERT_TRUE(open());
        dispatch(effEditIdle);
        for (const int32_t page : {0, 7}) {
            show_custom_page(page);
            const int32_t base = custom_pages::page_bases[std::size_t(page)];
            static_cast<platform::gui::CControl*>(entry(base + 8 + 1))->setValue(0.6f);
            static_cast<platform::gui::CControl*>(entry(custom_pages::entry_of(page, custom_pages::row_kind::display, 1)))
                ->setValue(0.6f);
            at<platform::gui::CControl>(-498)->setValue(0.7513149f);
            driver.render();
            const std::string name = "/quick_edit_page" + std::to_string(page + 1) + (tall ? "_tall.png" : "_short.png");
            EXPECT_TRUE(driver.save_png(folder + name));
        }
        dispatch(effEditClose);
    }
}

} // namespace quick_edit_page_tests
