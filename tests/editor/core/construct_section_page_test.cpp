// Page 1 as the construction builds it: the bindings of its section values, the texts of the
// envelope's displays and of the section row at their defaults, ends and steps, the envelope's
// members, the filter menu's items, the pad and its axes, the switches, the cover, the lower
// area's views and what the editor keeps of them; the pictures its controls draw, the skin's
// regions for every row, and the review pictures.
#include "editor/menus/bus_send_options.h"
#include "editor/menus/play_direction_mode.h"
#include "editor/menus/standard_presets_menu.h"
#include "editor/core/construct_section_page.h"

#include <gtest/gtest.h>

#include "editor/menus/dsp_module_options.h"
#include "editor/menus/insert_fx_presets_menu.h"

#include <filesystem>

#include "construction_test_support.h"
#include "controls/ahdsr_display.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "editor/modulation/dsp_modifier_edit_view.h"
#include "controls/buttons.h"
#include "controls/caption_and_selector_controls.h"
#include "controls/key_menus.h"
#include "controls/picture_controls.h"
#include "controls/value_steps.h"
#include "controls/xy_pad.h"
#include "editor/core/construction_areas.h"
#include "editor/mixer/channel_edit_view.h"
#include "editor/modulation/module_menus.h"
#include "engine/layer/layer_audio.h"
#include "gui/bitmap_recorder.h"
#include "editor/int_menu_rows.h"
#include "voice/keygroup.h"

namespace section_page_tests {

using namespace construction_test;
using namespace VST::quendel;
using VST::Controls::CVSTParamDisplayDeluxe;

// Page 1's corner in the window.
constexpr CPoint page_origin{320, 49};

class SectionPage : public ::testing::Test, public standard_editor {
protected:
    CVSTParamDisplayDeluxe* display(int32_t tag) const { return control<CVSTParamDisplayDeluxe>(tag); }
    std::string text(int32_t tag) const { return shown_text(display(tag)); }
    platform::gui::CView* entry(int32_t index) const { return editor->controls.at(size_t(index)); }
    // Page 1 on screen, with its page tab; with a layer so that no cover lies over it.
    void show_page_1() {
        current().set_edit_page(1);
        editor->full_gui_update();
        dispatch(effEditIdle);
        driver.render();
    }
    CPoint window(const CPoint& on_page) const { return {on_page.x + page_origin.x, on_page.y + page_origin.y}; }
};

// Every section value is bound through its automation item to the value its row names: type 8,
// group 0, the index; every other word 0, range 0 to 1.
TEST_F(SectionPage, EverySectionValueIsBoundToTheSectionValueItsRowNames) {
    ASSERT_TRUE(open());
    const struct {
        int32_t tag;
        int32_t index;
    } rows[] = {
        {-224, 14}, {-225, 16}, {-226, 15}, {-228, 20}, {-172, 2},  {-173, 17}, {-183, 18},
        {-184, 19}, {-166, 23}, {-185, 22}, {-189, 24}, {-187, 0},  {-193, 13}, {-285, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        const dsp::sampler::automation_item* t = nullptr;
        if (auto* d = control<automation_param_display>(r.tag)) t = &d->target;
        if (auto* b = control<automation_on_off_button>(r.tag)) t = &b->target;
        if (auto* m = control<automation_vst_option_menu>(r.tag)) t = &m->target;
        ASSERT_NE(t, nullptr);
        EXPECT_EQ((std::array<int32_t, 3>{t->target_type, t->group_id, t->parameter}),
                  (std::array<int32_t, 3>{8, 0, r.index}));
        EXPECT_EQ((std::array<float, 2>{t->minimum, t->maximum}), (std::array<float, 2>{0.0f, 1.0f}));
        EXPECT_EQ((std::array<int32_t, 8>{t->source_number, t->id, t->kind, t->set_index, t->layer_id, t->section_id,
                                          t->address, int32_t(t->flags)}),
                  (std::array<int32_t, 8>{}));
    }
    // The filter type menu writes through an item of its own for the same value.
    auto* filter = control<automation_vst_option_menu>(-189);
    auto* filter_menu = dynamic_cast<automated_control_menu*>(filter->get_menu());
    ASSERT_NE(filter_menu, nullptr);
    EXPECT_EQ((std::array<int32_t, 3>{filter_menu->target.target_type, filter_menu->target.group_id,
                                      filter_menu->target.parameter}),
              (std::array<int32_t, 3>{8, 0, 24}));
    // The envelope's displays are the controller's to write; they carry no item.
    for (int32_t tag = -62; tag >= -73; --tag) EXPECT_EQ(control<automation_param_display>(tag), nullptr) << tag;
}

// What the envelope's and the section row's displays show right after the construction, at the
// ends of their ranges and when they step by decades.
TEST_F(SectionPage, TheDisplaysTextsAtTheirDefaultsEndsAndSteps) {
    ASSERT_TRUE(open());
    const struct {
        int32_t tag;
        const char* shown;
    } at_start[] = {
        {-62, "0.00 ms"}, {-65, "0.00 ms"}, {-66, "0.00 ms"}, {-68, "inf"},    {-70, "30.00 ms"}, {-63, "0.0 %"},
        {-67, "0.0 %"},   {-71, "0.0 %"},   {-64, "0.0 dB"},  {-69, "0.0 dB"}, {-72, "100 %"},    {-73, "100 %"},
    };
    for (const auto& r : at_start) {
        EXPECT_EQ(text(r.tag), r.shown) << r.tag;
        // The value is also the default.
        EXPECT_EQ(display(r.tag)->getValue(), display(r.tag)->getDefaultValue()) << r.tag;
    }

    enum action { set, step, to_default };
    const struct {
        int32_t tag;
        action what;
        double value;  // set: the value; step: the steps
        const char* shown;
    } rows[] = {
        // The ends.
        {-62, set, 1.0, "99.000 s"},
        {-70, set, 1.0, "99.000 s"},
        {-64, set, 0.0, "-120.0 dB"},
        {-64, set, 1.0, "12.0 dB"},
        {-72, set, 1.0, "800 %"},
        {-73, set, 1.0, "300 %"},
        {-63, set, 0.0, "-100.0 %"},
        // Decades: 0.01 ms below 100 ms, 0.1 ms from 100 ms, 1 ms from 1000 ms.
        {-62, set, 99.99 / 99000, "99.99 ms"},
        {-62, step, 1, "100.0 ms"},
        {-62, step, 1, "100.1 ms"},
        {-62, step, -1, "99.99 ms"},
        {-66, set, 1000.5 / 99000, "1.001 s"},
        // 999.99 ms, which the formatter shows to 0.1 ms below 1000 ms.
        {-66, step, -1, "1000.0 ms"},
        {-68, set, 0.0, "inf"},
        {-68, step, 1, "0.01 ms"},
        {-228, set, 99.99 / 5000, "99.99 ms"},
        {-228, step, 1, "100.0 ms"},
        // The section row.
        {-172, set, 1.0, "no limit"},
        {-183, set, 1.0, "no limit"},
        {-172, set, 1023.0 / 1024, "1024"},
        {-183, to_default, 0, "4"},
        {-172, to_default, 0, "no limit"},
        {-225, set, 0.5, "< C >"},
        {-225, set, 0.0, "100 L"},
        {-226, set, 0.5, "0.00 st"},
        {-187, to_default, 0, "200 Hz"},
        {-187, set, 1.0, "20000 Hz"},
        {-193, to_default, 0, "0.00 ms"},
        {-193, set, 0.0, "-9.900 s"},
        {-224, to_default, 0, "0.0 dB"},
        {-173, to_default, 0, "50 ms"},
        {-285, set, 1.0, "100.0 %"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.tag) + " " + r.shown);
        CVSTParamDisplayDeluxe* d = display(r.tag);
        ASSERT_NE(d, nullptr);
        switch (r.what) {
        case set: d->setValue(float(r.value)); break;
        case step: d->step_value(r.value); break;
        case to_default: d->setValue(d->getDefaultValue()); break;
        }
        EXPECT_EQ(text(r.tag), r.shown);
    }
    // One step down from 1000.5 ms lands on the last hundredth below 1000 ms.
    EXPECT_NEAR(display(-66)->getValue() * 99000.0, 999.99, 0.001);
    // The five times and the output delay step by decades; the others plainly.
    for (int32_t tag = -62; tag >= -73; --tag) {
        const bool decades = tag == -62 || tag == -65 || tag == -66 || tag == -68 || tag == -70;
        EXPECT_EQ(display(tag)->step_callback == &VST::quendel::large_value_step, decades) << tag;
    }
    EXPECT_EQ(display(-228)->step_callback, &VST::quendel::large_value_step);
    EXPECT_EQ(display(-193)->step_callback, nullptr);
}

// The envelope display draws from its members by position: -62 to -73, exactly those.
TEST_F(SectionPage, TheEnvelopeDisplaysMembersAreTheTwelveDisplaysInOrder) {
    ASSERT_TRUE(open());
    auto* envelope = control<VST::Controls::vst_ahdsr_display>(-61);
    ASSERT_NE(envelope, nullptr);
    std::vector<platform::gui::CControl*> expected;
    for (int32_t tag = -62; tag >= -73; --tag) expected.push_back(control<platform::gui::CControl>(tag));
    EXPECT_EQ(envelope->get_partners(), expected);
    // Its zooms are the last two: 1 + 7 x and 1 + 2 x.
    EXPECT_EQ(envelope->get_partners()[VST::Controls::vst_ahdsr_display::horizontal_zoom], expected[10]);
    EXPECT_EQ(envelope->get_partners()[VST::Controls::vst_ahdsr_display::vertical_zoom], expected[11]);
}

// A plan whose envelope lacks a member, or whose envelope has members already, stops with an
// error that names entry 61, and the display takes no member from it.
TEST_F(SectionPage, AnEnvelopeDisplayWithoutItsTwelveMembersStopsTheConstruction) {
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "entry 67 missing" : "members there already");
        construction_plan plan(*editor);
        construct_frame(plan);
        auto* envelope = new VST::Controls::vst_ahdsr_display(
            section_page::envelope_rect, nullptr, -61, nullptr, nullptr, CPoint(), 0, CColor{}, CColor{}, true,
            section_page::envelope_curve_area, "", 8, 0, CColor{}, section_page::envelope_label_row, CColor{});
        plan.place(61, container_id::page_1, envelope);
        for (int32_t tag = -62; tag >= -73; --tag)
            if (!(missing && tag == -67))
                plan.place(-tag, container_id::page_1, new VST::Controls::CVSTControl(CRect(), nullptr, tag));
        auto* first = dynamic_cast<platform::gui::CControl*>(plan.entry(62));
        if (!missing) envelope->add_partner(first);
        try {
            section_page::link_envelope_display(plan);
            ADD_FAILURE() << "no error";
        } catch (const construction_error& e) {
            EXPECT_EQ(e.entry(), 61);
            EXPECT_NE(std::string(e.what()).find(missing ? "entry 67" : "members already"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(envelope->get_partners().size(), missing ? 0u : 1u);
    }
    // Through the opening: the construction stops with one alert, and the editor still opens.
    editor->construction_areas = {[](construction_plan& plan) {
        construct_section_page(plan);
        auto* envelope = dynamic_cast<VST::Controls::vst_ahdsr_display*>(plan.entry(61));
        envelope->add_partner(dynamic_cast<platform::gui::CControl*>(plan.entry(62)));
    }};
    ASSERT_TRUE(open());
    ASSERT_EQ(ui.alerts_asked().size(), 1u);
    EXPECT_NE(ui.alerts_asked()[0].message.find("entry 61"), std::string::npos) << ui.alerts_asked()[0].message;
    EXPECT_EQ(control<VST::Controls::vst_ahdsr_display>(-61)->get_partners().size(), 1u);
}

// The filter type menu offers the nine voice filters over the section filter table's scale of 8.
TEST_F(SectionPage, TheFilterTypeMenuOffersTheVoiceFiltersOverTheScaleOfEight) {
    ASSERT_TRUE(open());
    auto* menu = dynamic_cast<biquad_filter_menu*>(control<automation_vst_option_menu>(-189)->get_menu());
    ASSERT_NE(menu, nullptr);
    const std::vector<editor_test::int_item_row> expected = {
        {"2-pole lowpass (12 dB)", "lowpass 12", 0, 0},    {"2-pole highpass (12 dB)", "highpass 12", 0, 1},
        {"2-pole bandpass (12 dB)", "bandpass 12", 0, 2},  {"--", "--", 2, -2},
        {"4-pole lowpass (24 dB)", "lowpass 24", 0, 3},    {"4-pole highpass (24 dB)", "highpass 24", 0, 4},
        {"4-pole bandpass (24 dB)", "bandpass 24", 0, 5},  {"--", "--", 2, -2},
        {"6-pole lowpass (36 dB)", "lowpass 36", 0, 6},    {"6-pole highpass (36 dB)", "highpass 36", 0, 7},
        {"6-pole bandpass (36 dB)", "bandpass 36", 0, 8},
    };
    EXPECT_EQ(editor_test::int_item_rows(*menu), expected);
    EXPECT_EQ(menu->scale, 8);
    // Item 8 writes 1.0, item 1 the section's stored type 1 (1 / 8).
    EXPECT_FLOAT_EQ(menu->to_target(8), 1.0f);
    EXPECT_FLOAT_EQ(menu->to_target(1), 0.125f);
}

// The pad: its second axis is the slave -336, the first the display at entry 285; its handle
// travels 126 x 50 pixels inside its 133 x 57 rectangle.
TEST_F(SectionPage, ThePadsAxesAndTheTravelOfItsHandle) {
    probe_skin probes(tmp, {12, 14});
    // The layer's section filters, so that the update leaves the pad usable.
    for (dsp::sampler::keygroup& s : add_layer()->get_sections())
        s.set_flag(dsp::sampler::keygroup::flag_filter_on | dsp::sampler::keygroup::flag_own_filter, true);
    ASSERT_TRUE(open());
    auto* pad = control<VST::Controls::CVST2DControl>(-335);
    auto* slave = control<VST::Controls::CVSTSlaveControl>(-336);
    auto* linked = control<platform::gui::CControl>(-285);
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(slave, nullptr);
    EXPECT_EQ(slave->getViewSize(), CRect());
    EXPECT_EQ(slave->get_master(), pad);
    EXPECT_EQ(pad->get_slaves(), std::vector<VST::Controls::CVSTSlaveControl*>{slave});
    EXPECT_EQ(pad->get_linked(), std::vector<platform::gui::CControl*>{linked});
    EXPECT_EQ(pad->member(0), slave);
    EXPECT_EQ(pad->member(1), linked);
    EXPECT_EQ(pad->member(2), nullptr);
    EXPECT_EQ((std::array<int32_t, 4>{pad->x_min, pad->x_max, pad->y_min, pad->y_max}),
              (std::array<int32_t, 4>{0, 126, 0, 50}));

    // A move of the linked display alone redraws the pad.
    show_page_1();
    EXPECT_FALSE(pad->isDirty());
    linked->setValue(0.5f);
    EXPECT_TRUE(pad->isDirty());

    // The handle's middle pixel is (326, 137) of bitmap 14; the y axis runs upwards.
    const struct {
        float x, y;
        CPoint handle;  // its top-left on page 1
    } rows[] = {
        {0.0f, 0.0f, {85, 167}},
        {1.0f, 1.0f, {211, 117}},
        {0.0f, 1.0f, {85, 117}},
        {1.0f, 0.0f, {211, 167}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.x) + ", " + std::to_string(r.y));
        slave->setValue(r.x);
        linked->setValue(r.y);
        // Drawn as they are: a full update would set the section's values again.
        dispatch(effEditIdle);
        driver.render();
        const CPoint middle = window({r.handle.x + 3, r.handle.y + 3});
        EXPECT_EQ(driver.source_at(middle.x, middle.y), CPoint(326, 137));
        // Inside the pad's rectangle, and the pad's ground just beside it.
        EXPECT_TRUE(CRect(section_page::pad_rect).bound(CRect(r.handle.x, r.handle.y, r.handle.x + 7, r.handle.y + 7)) ==
                    CRect(r.handle.x, r.handle.y, r.handle.x + 7, r.handle.y + 7));
    }
}

// With nothing at entry 285 the pad keeps its slave alone: it never holds a null member.
TEST_F(SectionPage, APadWithoutAControlAtEntry285TakesNoSecondMember) {
    editor->construction_areas = {[](construction_plan& plan) {
        auto* pad = new VST::Controls::CVST2DControl(section_page::pad_rect, nullptr, -335, nullptr, nullptr, nullptr,
                                                     nullptr, 0, 50, 0, 126, false, true, 64, 128, CPoint(),
                                                     CPoint(), 7, 7);
        plan.place(335, container_id::page_1, pad);
        section_page::link_filter_pad(plan);
        EXPECT_EQ(pad->member_count(), 0u);
        EXPECT_TRUE(pad->get_linked().empty());
    }};
    ASSERT_TRUE(open());
    EXPECT_TRUE(ui.alerts_asked().empty());
}

// The switches, the menus' first texts, the module selector's mouse area and the cover.
TEST_F(SectionPage, TheSwitchesMenusAndCoverAsTheyStartOut) {
    ASSERT_TRUE(open());
    EXPECT_EQ(control<platform::gui::CControl>(-250)->getDefaultValue(), 1.0f);
    for (int32_t tag : {-242, -248, -249, -287, -312, -343, -368, -166, -185})
        EXPECT_EQ(control<platform::gui::CControl>(tag)->getDefaultValue(), 0.0f) << tag;
    auto* selector = control<VST::Controls::vst_option_menu>(-165);
    EXPECT_EQ(selector->getMouseableArea(), CRect(5, 4, 82, 19));
    // The edit-scope menu, on the editor and the engine; it has no text of its own, which the
    // control takes over its caption "layer" (it draws no text: the heading names the scope).
    EXPECT_EQ(selector->text, "");
    auto* scope = dynamic_cast<modules_edit_select*>(selector->get_menu());
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->event_target, editor);
    EXPECT_EQ(scope->engine, &engine());
    // The modifier rack menu and the section's insert-effect banks, no section shown yet.
    auto* rack = dynamic_cast<VST::quendel::dsp_module_options*>(control<VST::Controls::dynamic_option_menu_ex>(-26)->get_menu());
    ASSERT_NE(rack, nullptr);
    EXPECT_EQ(rack->folder_url, "com.files.main/presets/Modifier Modules");
    EXPECT_EQ(rack->sub_path, "/presets/Modifier Modules");
    EXPECT_EQ(rack->default_destination, 0);
    EXPECT_EQ(rack->event_target, editor);
    auto* banks =
        dynamic_cast<VST::quendel::section_insert_fx_presets*>(control<VST::Controls::dynamic_option_menu_ex>(-372)->get_menu());
    ASSERT_NE(banks, nullptr);
    EXPECT_EQ(banks->folder_url, "com.files.main/presets/insert fx bank");
    EXPECT_EQ(banks->section_id, 0);
    EXPECT_EQ(banks->event_target, editor);
    // The volume envelope's presets, with no envelope until a section is shown.
    auto* envelope_presets =
        dynamic_cast<VST::quendel::standard_presets_menu_ex*>(control<VST::Controls::dynamic_option_menu_ex>(-326)->get_menu());
    ASSERT_NE(envelope_presets, nullptr);
    EXPECT_EQ(envelope_presets->folder_url, "com.files.main/presets/Vol AHDSR");
    EXPECT_EQ(envelope_presets->extensions, "qwp");
    EXPECT_EQ(envelope_presets->preset_tag, dsp::sampler::volume_ahdsr::chunk_tag);
    EXPECT_EQ(envelope_presets->module_type_id, 0);
    EXPECT_EQ(envelope_presets->message_id, 0x10046);
    EXPECT_EQ(envelope_presets->listener, editor);
    EXPECT_EQ(envelope_presets->target, nullptr);
    EXPECT_EQ(envelope_presets->get_envelope(), nullptr);
    // The play direction shows its menu's text: none without a selected layer.
    auto* direction = control<play_direction_mode_menu>(-341);
    ASSERT_NE(dynamic_cast<VST::quendel::play_direction_mode*>(direction->get_menu()), nullptr);
    EXPECT_EQ(direction->text, direction->get_menu()->get_text());
    // The keyswitch shows its menu's text from the start: "C 1" has no lasting effect.
    auto* keyswitch = control<VST::Controls::vst_option_menu>(-342);
    ASSERT_NE(dynamic_cast<section_keyswitch_menu*>(keyswitch->get_menu()), nullptr);
    EXPECT_EQ(keyswitch->text, keyswitch->get_menu()->get_text());
    EXPECT_NE(keyswitch->text, "C 1");
    // The custom output shows its menu's text: none without a selected layer.
    auto* output = control<VST::Controls::vst_option_menu>(-325);
    ASSERT_NE(dynamic_cast<VST::quendel::custom_output_options*>(output->get_menu()), nullptr);
    EXPECT_EQ(output->text, output->get_menu()->get_text());
    auto* cover = dynamic_cast<VST::Controls::CVSTImageControl*>(entry(section_page::cover_entry));
    ASSERT_NE(cover, nullptr);
    EXPECT_FALSE(cover->isVisible());
    EXPECT_EQ(cover->getTag(), INT32_MIN);
    EXPECT_EQ(cover->getViewSize(), section_page::cover_rect);
}

// The lower area: the module rack shown and kept, the insert-effect side hidden and kept, and
// the scroll bars' listeners pointing at their views until the editor closes.
TEST_F(SectionPage, TheModuleRackAndTheInsertEffectColumnAreKeptAndTheEffectSideStartsHidden) {
    ASSERT_TRUE(open());
    auto* rack = dynamic_cast<dsp_module_edit_view*>(entry(234));
    auto* column = dynamic_cast<dsp_fx_module_edit_view*>(entry(369));
    ASSERT_NE(rack, nullptr);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(editor->module_rack, rack);
    EXPECT_EQ(editor->module_listener.rack, rack);
    EXPECT_EQ(editor->section_effects, column);
    EXPECT_EQ(editor->effect_listener.owner, column);
    EXPECT_TRUE(rack->isVisible());
    for (int32_t index : {369, 370, 371, 372, 373}) EXPECT_FALSE(entry(index)->isVisible()) << index;
    EXPECT_EQ(rack->get_scroll_bar().getListener(), &editor->module_listener);
    EXPECT_EQ(column->get_scroll_bar().getListener(), &editor->effect_listener);
    // The routing editor left of the rack: its scroll bar lays it out through the modulation
    // listener, which passes the learn events on to the editor.
    auto* routing = dynamic_cast<VST::quendel::dsp_modifier_edit_view*>(entry(235));
    ASSERT_NE(routing, nullptr);
    EXPECT_EQ(editor->modulation_listener.view, static_cast<VST::quendel::modifier_view_layout*>(routing));
    EXPECT_EQ(editor->modulation_listener.forward, static_cast<VST::Controls::CVSTControlListener*>(editor));
    EXPECT_EQ(routing->get_scroll_bar().getListener(), &editor->modulation_listener);

    dispatch(effEditClose);
    EXPECT_EQ(editor->module_rack, nullptr);
    EXPECT_EQ(editor->module_listener.rack, nullptr);
    EXPECT_EQ(editor->section_effects, nullptr);
    EXPECT_EQ(editor->effect_listener.owner, nullptr);
    EXPECT_EQ(editor->modulation_listener.view, nullptr);
    EXPECT_EQ(editor->modulation_listener.forward, nullptr);
    // A scroll bar's report after the close reaches no view.
    editor->module_listener.valueChanged(nullptr, nullptr);
    editor->effect_listener.valueChanged(nullptr, nullptr);
    editor->modulation_listener.valueChanged(nullptr, nullptr);
    ASSERT_TRUE(open());
    EXPECT_EQ(editor->module_rack, entry(234));
}

// The three scrolling views of the editor as their constructors build them: each a control
// without a listener or tag, its scroll bar over the view's extent with nothing to scroll yet,
// its bar's pictures and sizes, no children and every cursor at the list head.
TEST_F(SectionPage, TheScrollingViewsOfTheConstructionAsTheirConstructorsBuildThem) {
    ASSERT_TRUE(open());
    VST::Controls::bitmap_cache& bitmaps = editor->get_bitmaps();
    auto* rack = dynamic_cast<dsp_module_edit_view*>(entry(234));
    auto* column = dynamic_cast<dsp_fx_module_edit_view*>(entry(369));
    auto* row = dynamic_cast<channel_edit_view*>(entry(240));
    ASSERT_TRUE(rack && column && row);
    const struct {
        const char* what;
        VST::Controls::CVSTControl* view;
        VST::Controls::dynamic_slider* bar;
        CRect rect;
        uint32_t ground;
        CRect bar_rect;
        uint32_t bar_ground;
        CPoint bar_origin;
        uint32_t bar_style;
        std::array<int32_t, 2> caps;
        CPoint handle;
        int64_t extent;
        platform::gui::CControlListener* listener;
    } rows[] = {
        {"module rack", rack, &rack->get_scroll_bar(), {229, 233, 572, 592}, 79, {334, 1, 343, 358}, 79, {563, 234},
         2, {9, 7}, {415, 1}, 359, &editor->module_listener},
        {"effect column", column, &column->get_scroll_bar(), {244, 249, 572, 592}, 12, {319, 0, 328, 342}, 12,
         {563, 249}, 2, {9, 7}, {415, 1}, 343, &editor->effect_listener},
        {"channel row", row, &row->get_scroll_bar(), {1, 0, 572, 418}, 31, {6, 409, 892, 418}, 31, {6, 630}, 1,
         {7, 9}, {425, 1}, 571, &editor->mixer_listener},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.view->getViewSize(), r.rect);
        EXPECT_EQ(r.view->getTag(), 0);
        EXPECT_EQ(r.view->getListener(), nullptr);
        EXPECT_EQ(r.view->getBackground(), bitmaps.get(r.ground));
        EXPECT_EQ(r.view->style, 0u);
        EXPECT_EQ(r.bar->getViewSize(), r.bar_rect);
        EXPECT_EQ(r.bar->getTag(), 1);
        EXPECT_EQ(r.bar->getListener(), r.listener);
        EXPECT_EQ(r.bar->getParentView(), r.view);
        EXPECT_EQ(r.bar->getBackground(), bitmaps.get(r.bar_ground));
        EXPECT_EQ(r.bar->get_bitmap(1), bitmaps.get(2));
        EXPECT_EQ(r.bar->bitmap_offsets[0], r.bar_origin);
        EXPECT_EQ(r.bar->bitmap_offsets[1], r.handle);
        EXPECT_EQ(r.bar->style, r.bar_style);
        EXPECT_EQ((std::array<int32_t, 2>{r.bar->cap_width, r.bar->cap_height}), r.caps);
        EXPECT_EQ((std::array<int64_t, 4>{r.bar->info.first_position, r.bar->info.end_position,
                                          r.bar->info.positions_per_page, r.bar->info.position}),
                  (std::array<int64_t, 4>{0, r.extent, r.extent, 0}));
    }
    EXPECT_TRUE(rack->get_children().empty());
    EXPECT_TRUE(rack->cursors_at_head());
    EXPECT_TRUE(column->get_views().empty());
    EXPECT_EQ(column->get_anchor(), nullptr);
    EXPECT_TRUE(row->get_strips().empty());
    EXPECT_TRUE(row->cursors_at_head());
    // The rack's context: its editors' header, the ten bitmaps and the 76 entries.
    const module_view_parameters& p = rack->get_context().parameters;
    EXPECT_EQ(p.header_rect, CRect(0, 0, 334, 18));
    EXPECT_EQ(p.listener, editor);
    std::array<platform::gui::CBitmap*, 10> ten{};
    for (size_t i = 0; i < ten.size(); ++i) ten[i] = bitmaps.get(section_page::module_rack_bitmaps[i]);
    EXPECT_EQ(p.bitmaps, ten);
    EXPECT_EQ(p.module_bitmaps.cache, &bitmaps);
    EXPECT_TRUE(std::equal(module_view_bitmap_numbers.begin(), module_view_bitmap_numbers.end(),
                           p.module_bitmaps.numbers.begin()));
    EXPECT_EQ(p.module_bitmaps.numbers[73] + p.module_bitmaps.numbers[74] + p.module_bitmaps.numbers[75], 0u);
    EXPECT_EQ(p.settings, &editor->rack_state);
    EXPECT_EQ(p.shared_menus, &editor->shared_menus);
    EXPECT_EQ(p.engine, &engine());
    EXPECT_EQ(rack->get_context().owner, rack);
    // The effect column's views are built with the editor's effect bitmaps.
    EXPECT_EQ(column->get_views().get_context().bitmaps.numbers, fx_view_bitmap_numbers);
    EXPECT_EQ(column->get_views().get_context().bitmaps.cache, &bitmaps);
    EXPECT_EQ(column->get_views().get_context().view_rect, CRect(0, 0, 306, 18));
}

// A scrolling view whose member fails while the construction builds it: the error reaches the
// construction, which releases what it holds, and the editor opens with the rest and one alert.
TEST_F(SectionPage, AScrollingViewThatFailsToBuildLeavesTheConstructionWithOneAlert) {
    for (const view_member m : {view_member::child_context, view_member::scroll_bar, view_member::state}) {
        SCOPED_TRACE(int(m));
        const size_t alerts = ui.alerts_asked().size();
        failing_view_member = m;
        ASSERT_TRUE(open());
        ASSERT_EQ(ui.alerts_asked().size(), alerts + 1);
        EXPECT_NE(ui.alerts_asked().back().message.find("dsp_module_edit_view"), std::string::npos)
            << ui.alerts_asked().back().message;
        EXPECT_EQ(editor->module_rack, nullptr);
        EXPECT_EQ(editor->module_listener.rack, nullptr);
        EXPECT_EQ(entry(234), nullptr);
        // What was placed before it is in the tree.
        EXPECT_NE(control<VST::Controls::vst_ahdsr_display>(-61), nullptr);
        dispatch(effEditClose);
    }
}

// Which picture the controls draw, through probe pictures of bitmaps 2, 12 and 14.
TEST_F(SectionPage, TheControlsDrawTheirPicturesFromThePointsTheirRowsGive) {
    probe_skin probes(tmp, {2, 12, 14, 44, 79});
    // Filtering sections, so that the update shows the filter's controls usable, and with the
    // envelope switch -250 shows off.
    for (dsp::sampler::keygroup& s : add_layer()->get_sections()) {
        s.set_flag(dsp::sampler::keygroup::flag_filter_on | dsp::sampler::keygroup::flag_own_filter, true);
        s.envelope().options &= ~0x4;
    }
    ASSERT_TRUE(open());
    show_page_1();
    const struct {
        const char* what;
        CPoint on_page, source;
    } rows[] = {
        {"-312, off", {522, 4}, {1, 95}},
        {"-62's well", {233, 179}, {233, 179}},
        {"-72", {418, 71}, {157, 163}},
        {"-73", {366, 71}, {105, 163}},
        {"-187", {3, 147}, {11, 56}},
        {"-189", {3, 133}, {167, 56}},
        {"-285", {3, 161}, {89, 56}},
        {"-325", {501, 45}, {176, 99}},
        {"-326", {487, 71}, {55, 163}},
        {"-341", {81, 89}, {62, 286}},
        {"-342", {3, 89}, {203, 286}},
        {"-250, off", {542, 71}, {1, 286}},
        {"-368, off", {515, 213}, {20, 0}},
        {"-277", {167, 213}, {307, 0}},
        {"the module rack's ground", {230, 300}, {230, 300}},
    };
    for (const auto& r : rows) {
        const CPoint w = window(r.on_page);
        EXPECT_EQ(driver.source_at(w.x, w.y), r.source) << r.what;
    }
    control<platform::gui::CControl>(-312)->setValue(1.0f);
    driver.render();
    const CPoint w = window({522, 4});
    EXPECT_EQ(driver.source_at(w.x, w.y), CPoint(1, 110)) << "-312, on";
}

// Every picture a row of page 1 draws lies inside one region of its bitmap in the skin
// catalogue, a region drawn for it rather than a ground under a whole sheet.
TEST(SectionPageSkin, EveryRowsPictureLiesInsideARegionOfItsBitmap) {
    using namespace VST::quendel::section_page;
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    int32_t checked = 0;
    const auto inside = [&](const std::string& what, uint32_t bitmap, const CRect& part) {
        SCOPED_TRACE(what + ", bitmap " + std::to_string(bitmap));
        ++checked;
        const quendel::skin::bitmap_entry* b = skin.find(int32_t(bitmap));
        ASSERT_NE(b, nullptr);
        const auto area = [](const CRect& r) { return int64_t(r.width()) * r.height(); };
        const bool found = std::any_of(b->regions.begin(), b->regions.end(), [&](const quendel::skin::region& r) {
            return r.kind != quendel::skin::region_kind::alpha && r.kind != quendel::skin::region_kind::key &&
                   CRect(r.footprint()).bound(part) == part && area(r.footprint()) <= 4 * area(part);
        });
        EXPECT_TRUE(found) << "(" << part.left << ", " << part.top << ", " << part.right << ", " << part.bottom << ")";
    };
    const auto at = [](const CPoint& p, const CRect& size, platform::gui::CCoord rows = 1) {
        return CRect(p.x, p.y, p.x + size.width(), p.y + size.height() * rows);
    };
    for (const auto& table : {envelope_displays(), value_displays()})
        for (const display_row& r : table) {
            const std::string what = "display " + std::to_string(r.tag);
            inside(what, r.background.bitmap, at(r.background.at, r.rect));
            for (const picture& p : {r.second, r.third})
                if (p.bitmap != 0) inside(what, p.bitmap, at(p.at, r.rect));
            if (r.extra_at) inside(what, r.second.bitmap, at(*r.extra_at, r.rect));
        }
    for (const menu_row& r : menus()) {
        const std::string what = "menu " + std::to_string(r.tag);
        inside(what, r.background.bitmap, at(r.background.at, r.rect));
        const uint32_t pressed = r.pressed_bitmap != 0 ? r.pressed_bitmap : r.background.bitmap;
        if (r.pressed_at) inside(what + ", pressed", pressed, at(*r.pressed_at, r.rect));
        if (r.style & 0x800000) inside(what + ", disabled", r.background.bitmap, at(r.disabled_at, r.rect));
    }
    for (const button_row& r : buttons())
        inside("button " + std::to_string(r.tag), r.strip.bitmap,
               CRect(r.strip.at.x, r.strip.at.y, r.strip.at.x + r.rect.width(), r.strip.at.y + 2 * r.image_height));
    for (const switch_row& r : switches())
        inside("switch " + std::to_string(r.tag), r.strip.bitmap,
               CRect(r.strip.at.x, r.strip.at.y, r.strip.at.x + r.rect.width(), r.strip.at.y + 2 * r.image_height));
    // -368 while the section has insert effects.
    inside("button -368, with effects", 14, CRect(74, 0, 127, 30));
    inside("envelope", 12, at(envelope_ground, envelope_rect));
    inside("pad", 12, at(pad_ground, pad_rect));
    inside("pad handle", 14, CRect(pad_handle.x, pad_handle.y, pad_handle.x + 7, pad_handle.y + 7));
    inside("heading", 12, at(heading_ground, heading_rect));
    inside("cover", cover_bitmap, CRect(0, 0, cover_rect.width(), cover_rect.height()));
    inside("module rack", module_rack_bitmap, at(module_rack_ground, module_rack_rect));
    inside("module rack's scroll ground", module_rack_bitmap,
           at(module_rack_bar_ground, CRect(0, 0, module_rack_bar.width(), module_rack_rect.height() - 2)));
    inside("routing editor", 12, at(routing_ground, routing_rect));
    inside("routing editor's scroll ground", 12, at(routing_bar_ground, CRect(0, 0, 9, 357)));
    inside("effect column", 12, at(effect_column_ground, CRect(0, 0, 319, effect_column_rect.height())));
    inside("effect column's scroll ground", 12, at(effect_column_bar_ground, CRect(0, 0, 9, 342)));
    EXPECT_GT(checked, 100);
}

// Drawing page 1 uses only pictures of the bitmap cache, loaded from the generated skin.
TEST_F(SectionPage, DrawingPage1UsesOnlyTheCachesPicturesOfTheGeneratedSkin) {
    add_layer();
    ASSERT_TRUE(open());
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    std::set<const platform::gui::CBitmap*> ours;
    for (const quendel::skin::bitmap_entry& b : skin.bitmaps()) ours.insert(editor->get_bitmaps().get(uint32_t(b.number)));
    editor->main_view->set_page(1);
    dispatch(effEditIdle);
    platform::gui::bitmap_recorder recorder;
    driver.render();
    ASSERT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps()) EXPECT_TRUE(ours.count(drawn.bitmap)) << drawn.width << " x " << drawn.height;
    for (uint32_t number : {2u, 12u, 14u, 79u}) EXPECT_TRUE(recorder.saw(editor->get_bitmaps().get(number))) << number;
}

// Page 1 with the module rack, with the insert-effect side and with the cover, as the section
// page's update will show them, in the tall and the short window.
TEST_F(SectionPage, ReviewPicturesOfPage1InBothWindows) {
    dsp::sampler::layer_audio* layer = add_layer();
    layer->set_name("Strings");
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/construction";
    std::filesystem::create_directories(folder);
    enum side { rack, effects, cover };
    for (const bool tall : {true, false}) {
        editor->tall_window = tall;
        ASSERT_TRUE(open());
        for (const side s : {rack, effects, cover}) {
            entry(234)->setVisible(s != effects);
            for (int32_t index : {369, 370, 371, 372, 373}) entry(index)->setVisible(s == effects);
            entry(365)->setVisible(s == cover);
            control<platform::gui::CControl>(-368)->setValue(s == effects ? 1.0f : 0.0f);
            show_page_1();
            const char* names[] = {"rack", "effects", "cover"};
            const std::string name = std::string("section_page_") + names[s] + (tall ? "_tall.png" : "_short.png");
            EXPECT_TRUE(driver.save_png(folder + "/" + name));
        }
        dispatch(effEditClose);
    }
}

} // namespace section_page_tests
