// The section page update on the standard editor: common values over the sections selected for
// editing, the fourteen automation addresses of the one section edited, the effect list, the
// plug-in layer's section, the filter controls and the keyswitch controls.
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/mapping_lists.h"
#include "controls/option_menu_control.h"
#include "editor/core/main_view.h"
#include "editor/effects/dsp_fx_module_edit_view.h"
#include "editor/menus/standard_presets_menu.h"
#include "editor/modulation/dsp_modifier_edit_view.h"
#include "editor/modulation/dsp_module_edit_view.h"
#include "fx/filters/cut_filter_dsp_fx_module.h"
#include "update_fixture.h"

namespace section_page_tests {

using namespace update_test;

constexpr int32_t section_value_tags[] = {-172, -173, -183, -184, -193, -287, -224, -225, -226, -228, -250};

class SectionPageUpdate : public ::testing::Test, public update_editor {
protected:
    // The sections of a layer whose insert effects the page shows (option 0x40000).
    layer_audio* effects_layer(int32_t count, int32_t edited) {
        layer_audio* layer = add_layer_with_sections(count, edited);
        layer->set_flags(0x40000);
        return layer;
    }
    static void set_section_value(layer_audio* layer, int32_t id, int32_t index, float v) {
        section(layer, id)->set_automation_value(index, v);
    }
};

TEST_F(SectionPageUpdate, TwoSectionsShowTheirCommonValuesAndLeaveTheEffectListUnbound) {
    layer_audio* layer = effects_layer(2, 2);
    set_section_value(layer, 1, 14, 0.25f);
    set_section_value(layer, 2, 14, 0.75f);
    set_section_value(layer, 1, 16, 0.5f);
    set_section_value(layer, 2, 16, 0.5f);
    ASSERT_TRUE(open());
    EXPECT_EQ(value(-224), -1.0f);
    EXPECT_FLOAT_EQ(value(-225), 0.5f);
    for (int32_t tag : {-369, -370, -371, -372, -373, -368}) EXPECT_FALSE(shown(tag)) << tag;
    EXPECT_EQ(editor->section_effects->get_modules(), nullptr);
    EXPECT_FALSE(shown(-417));
    EXPECT_TRUE(shown(-365));
    EXPECT_FALSE(enabled(-26));
    // With the module stack chosen instead, the stack shows and is unbound.
    EXPECT_FALSE(entry(234)->isVisible());
    layer->clear_flags(0x40000);
    editor->update_section_page();
    EXPECT_TRUE(entry(234)->isVisible());
    EXPECT_EQ(editor->module_rack->get_views().get_filter(), nullptr);
}

TEST_F(SectionPageUpdate, OneSectionNamesItselfInEveryAutomationAddressAndShowsItsChain) {
    const struct {
        int32_t tag;
        int32_t parameter;
    } addresses[] = {{-187, 0},  {-285, 1},  {-172, 2},  {-193, 13}, {-173, 17}, {-183, 18}, {-184, 19},
                     {-224, 14}, {-225, 16}, {-226, 15}, {-228, 20}, {-166, 23}, {-185, 22}, {-189, 24}};
    current().set_selected_multi(3);
    layer_audio* layer = effects_layer(2, 1);
    ASSERT_TRUE(open());
    for (const auto& a : addresses) {
        SCOPED_TRACE(a.tag);
        const automation_item t = target(a.tag);
        EXPECT_EQ(t.target_type, automation_item::target_section_parameter);
        EXPECT_EQ(t.section_id, 1);
        EXPECT_EQ(t.parameter, a.parameter);
        EXPECT_EQ(t.set_index, a.tag == -189 ? 0 : 3);
        EXPECT_EQ(t.layer_id, a.tag == -189 ? 0 : layer->get_id());
        EXPECT_EQ(t.minimum, 0.0f);
        EXPECT_EQ(t.maximum, 1.0f);
        EXPECT_EQ(t.curve, a.tag == -187 ? -3.0f : 0.0f);
    }
    for (int32_t tag : {-369, -370, -371, -372, -373, -368, -417}) EXPECT_TRUE(shown(tag)) << tag;
    EXPECT_EQ(editor->section_effects->get_modules(), &section(layer, 1)->effects());
    auto* effects_switch = control<VST::Controls::CVSTControl>(-368);
    EXPECT_EQ(effects_switch->bitmap_offsets[0], CPoint(20, 0));
    section(layer, 1)->effects().add_module(
        std::make_unique<dsp::sampler::low_cut_filter_dsp_fx_module>("low cut", 0, 0, 1, 250.0f));
    editor->update_section_page();
    EXPECT_EQ(effects_switch->bitmap_offsets[0], CPoint(74, 0));
    // Deselected: the addresses are off and the list lets go of the chain.
    section(layer, 1)->set_flag(keygroup::flag_edit_selected, false);
    editor->update_section_page();
    EXPECT_EQ(editor->section_effects->get_modules(), nullptr);
    EXPECT_FALSE(control<VST::quendel::automation_param_display>(-224)->automation_on);
    EXPECT_FALSE(shown(-368));
}

TEST_F(SectionPageUpdate, APluginLayerEditsItsOwnSectionWithTheValueControlsDisabled) {
    layer_audio* layer = add_plugin_layer();
    section(layer, keygroup::layer_section_id)->set_flag(keygroup::flag_edit_selected, true);
    ASSERT_TRUE(open());
    for (int32_t tag : section_value_tags) EXPECT_FALSE(enabled(tag)) << tag;
    EXPECT_FALSE(enabled(-185));
    for (int32_t tag : {-651, -652, -653}) EXPECT_TRUE(shown(tag)) << tag;
    for (int32_t tag : {-74, -364, -248, -249, -368}) EXPECT_FALSE(shown(tag)) << tag;
    EXPECT_EQ(target(-224).section_id, keygroup::layer_section_id);
    EXPECT_FALSE(enabled(-225));
    EXPECT_TRUE(enabled(-3));
    EXPECT_TRUE(enabled(-40));
    EXPECT_FALSE(enabled(-248));
}

TEST_F(SectionPageUpdate, TheFilterControlsFollowTheCommonFilterSwitch) {
    const struct {
        const char* sections;
        bool first_on, second_on, own_filter;
        bool filter_enabled, options_shown;
    } cases[] = {
        {"both on", true, true, false, true, false},
        {"both on, own filter", true, true, true, true, true},
        {"mixed, own filter", true, false, true, false, true},
        {"mixed", true, false, false, false, false},
        {"both off, own filter", false, false, true, false, false},
    };
    layer_audio* layer = add_layer_with_sections(2, 2);
    ASSERT_TRUE(open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sections);
        section(layer, 1)->set_flag(keygroup::flag_filter_on, c.first_on);
        section(layer, 2)->set_flag(keygroup::flag_filter_on, c.second_on);
        for (int32_t id : {1, 2}) section(layer, id)->set_flag(keygroup::flag_own_filter, c.own_filter);
        editor->update_section_page();
        for (int32_t tag : {-335, -285, -187, -336}) EXPECT_EQ(enabled(tag), c.filter_enabled) << tag;
        EXPECT_EQ(shown(-189), c.options_shown);
    }
}

TEST_F(SectionPageUpdate, TheFilterKnobPassesTheMarkersOn) {
    layer_audio* layer = add_layer_with_sections(2, 2);
    ASSERT_TRUE(open());
    set_section_value(layer, 1, 0, 0.0625f);
    set_section_value(layer, 2, 0, 0.0625f);
    editor->update_section_page();
    EXPECT_NEAR(value(-336), 0.5f, 1e-3f);
    set_section_value(layer, 2, 0, 0.5f);
    editor->update_section_page();
    EXPECT_EQ(value(-187), -1.0f);
    EXPECT_EQ(value(-336), -1.0f);
    for (int32_t id : {1, 2}) section(layer, id)->set_flag(keygroup::flag_edit_selected, false);
    editor->update_section_page();
    EXPECT_EQ(value(-187), -2.0f);
    EXPECT_EQ(value(-336), -2.0f);
}

TEST_F(SectionPageUpdate, WithoutALayerTheKeyswitchMenuIsEnabledAndItsButtonShowsNothing) {
    ASSERT_TRUE(open());
    EXPECT_TRUE(enabled(-342));
    EXPECT_TRUE(shown(-343));
    EXPECT_EQ(value(-343), -2.0f);
    for (int32_t tag : section_value_tags) EXPECT_EQ(value(tag), -2.0f) << tag;
    EXPECT_FALSE(shown(-325));
    EXPECT_FALSE(shown(-341));
    for (int32_t n : {310, 316, 317, 318, 319}) {
        if (auto* list = dynamic_cast<VST::quendel::mapping_sections_display_edit*>(entry(n))) {
            EXPECT_EQ(list->get_layer(), nullptr) << n;
        }
    }
    layer_audio* layer = add_layer_with_sections(1, 1);
    editor->update_section_page();
    int32_t bound = 0;
    for (int32_t n : {310, 316, 317, 318, 319})
        if (auto* list = dynamic_cast<VST::quendel::mapping_sections_display_edit*>(entry(n))) {
            EXPECT_EQ(list->get_layer(), layer) << n;
            EXPECT_EQ(list->get_list()->layer, layer) << n;
            ++bound;
        }
    EXPECT_GT(bound, 0);
    EXPECT_TRUE(shown(-325));
    EXPECT_TRUE(shown(-341));
}

TEST_F(SectionPageUpdate, TheModulationEditorIsBoundThroughItsInterface) {
    layer_audio* layer = add_layer_with_sections(1, 1);
    ASSERT_TRUE(open());
    // The routing editor the construction built at entry 235.
    auto* modulation = dynamic_cast<VST::quendel::dsp_modifier_edit_view*>(editor->controls.at(235));
    ASSERT_NE(modulation, nullptr);
    editor->update_section_page();
    EXPECT_EQ(modulation->get_modifiers(), &section(layer, 1)->modifiers());
    EXPECT_EQ(modulation->get_section_id(), 1);
    EXPECT_EQ(editor->module_rack->get_views().get_filter(), &section(layer, 1)->modifiers());
    section(layer, 1)->set_flag(keygroup::flag_edit_selected, false);
    editor->update_section_page();
    EXPECT_EQ(modulation->get_modifiers(), nullptr);
    EXPECT_TRUE(modulation->get_rows().empty());
}

// The envelope preset menu works on the envelope of the one section edited, else on none.
TEST_F(SectionPageUpdate, TheEnvelopePresetMenuIsPointedAtTheEditedSectionsEnvelope) {
    layer_audio* layer = add_layer_with_sections(2, 1);
    ASSERT_TRUE(open());
    auto* presets = dynamic_cast<VST::quendel::standard_presets_menu_ex*>(
        control<VST::Controls::dynamic_option_menu_ex>(-326)->get_menu());
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(presets->get_envelope(), &section(layer, 1)->envelope());
    section(layer, 2)->set_flag(keygroup::flag_edit_selected, true);
    editor->update_section_page();
    EXPECT_EQ(presets->get_envelope(), nullptr);
    section(layer, 1)->set_flag(keygroup::flag_edit_selected, false);
    editor->update_section_page();
    EXPECT_EQ(presets->get_envelope(), &section(layer, 2)->envelope());
}

// The section page with one and with two sections selected.
TEST_F(SectionPageUpdate, ReviewPicturesOfOneAndTwoSections) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/update";
    std::filesystem::create_directories(folder);
    layer_audio* layer = add_layer_with_sections(2, 1);
    for (int32_t id : {1, 2}) {
        set_section_value(layer, id, 14, id == 1 ? 0.8f : 0.6f);
        set_section_value(layer, id, 16, 0.5f);
        set_section_value(layer, id, 3, 0.02f);
        set_section_value(layer, id, 11, 0.05f);
        set_section_value(layer, id, 9, 0.85f);
        section(layer, id)->set_flag(keygroup::flag_filter_on, true);
    }
    current().set_edit_page(1);
    ASSERT_TRUE(open());
    driver.render();
    EXPECT_TRUE(driver.save_png(folder + "/section_page_one.png"));
    section(layer, 2)->set_flag(keygroup::flag_edit_selected, true);
    editor->full_gui_update();
    driver.render();
    EXPECT_TRUE(driver.save_png(folder + "/section_page_two.png"));
}

} // namespace section_page_tests
