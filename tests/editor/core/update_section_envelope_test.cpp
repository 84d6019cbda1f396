// The section envelope update: the ten displays at the common values of the sections selected
// for editing, the picture usable only when all ten are common, and the plug-in layer's case.
#include <gtest/gtest.h>

#include "update_fixture.h"

namespace section_envelope_tests {

using namespace update_test;

// The ten displays and the section automation index each shows.
constexpr struct {
    int32_t tag;
    int32_t index;
} envelope_displays[] = {{-62, 3}, {-63, 4}, {-64, 5}, {-65, 6}, {-66, 7},
                         {-67, 8}, {-68, 10}, {-69, 9}, {-70, 11}, {-71, 12}};

class SectionEnvelopeUpdate : public ::testing::Test, public update_editor {
protected:
    static void set_all(layer_audio* layer, int32_t id, float v) {
        for (const auto& d : envelope_displays) section(layer, id)->set_automation_value(d.index, v);
    }
};

TEST_F(SectionEnvelopeUpdate, DifferentAttackTimesShowDifferingAndDisableThePicture) {
    layer_audio* layer = add_layer_with_sections(2, 2);
    set_all(layer, 1, 0.25f);
    set_all(layer, 2, 0.25f);
    ASSERT_TRUE(open());
    EXPECT_TRUE(enabled(-61));
    section(layer, 2)->set_automation_value(3, 0.5f);
    editor->update_section_envelope();
    EXPECT_EQ(value(-62), -1.0f);
    EXPECT_FALSE(enabled(-61));
    for (const auto& d : envelope_displays) {
        if (d.tag != -62) {
            EXPECT_NEAR(value(d.tag), 0.25f, 1e-4f) << d.tag;
        }
    }
    // The picture follows again once the attack times agree; the state routine alone sees it.
    section(layer, 2)->set_automation_value(3, section(layer, 1)->get_automation_value(3).value);
    editor->update_envelope_display_state();
    EXPECT_TRUE(enabled(-61));
}

TEST_F(SectionEnvelopeUpdate, WithoutASelectedSectionTheDisplaysShowNothingAndTheButtonsStayUsable) {
    add_layer_with_sections(1, 0);
    ASSERT_TRUE(open());
    for (const auto& d : envelope_displays) {
        EXPECT_EQ(value(d.tag), -2.0f) << d.tag;
        EXPECT_TRUE(enabled(d.tag)) << d.tag;
    }
    EXPECT_FALSE(enabled(-61));
    for (int32_t tag : {-72, -73}) {
        EXPECT_EQ(value(tag), 0.0f) << tag;
        EXPECT_TRUE(enabled(tag)) << tag;
    }
    EXPECT_TRUE(enabled(-281));
    EXPECT_FALSE(shown(-242));
    current().get_selected_multi().deselect_all_layers();
    editor->update_section_envelope();
    EXPECT_FALSE(enabled(-72));
    EXPECT_FALSE(enabled(-281));
    EXPECT_EQ(value(-166), -2.0f);
}

TEST_F(SectionEnvelopeUpdate, APluginLayerDisablesTheEnvelopeAndHidesTheSecondSwitch) {
    layer_audio* layer = add_plugin_layer();
    ASSERT_TRUE(open());
    for (const auto& d : envelope_displays) EXPECT_FALSE(enabled(d.tag)) << d.tag;
    for (int32_t tag : {-61, -72, -73, -281, -166}) EXPECT_FALSE(enabled(tag)) << tag;
    EXPECT_FALSE(shown(-242));
    // Its own section selected: the second switch has nothing to show.
    section(layer, keygroup::layer_section_id)->set_flag(keygroup::flag_edit_selected, true);
    editor->update_section_envelope();
    EXPECT_EQ(value(-242), -2.0f);
    EXPECT_FALSE(shown(-242));
}

TEST_F(SectionEnvelopeUpdate, TheSwitchesShowTheEnvelopeOptions) {
    layer_audio* layer = add_layer_with_sections(1, 1);
    section(layer, 1)->envelope().options = 0x2;
    ASSERT_TRUE(open());
    EXPECT_EQ(value(-166), 0.0f);
    EXPECT_EQ(value(-242), 1.0f);
    EXPECT_TRUE(shown(-242));
    section(layer, 1)->envelope().options = 0x1;
    editor->update_section_envelope();
    EXPECT_EQ(value(-166), 1.0f);
    EXPECT_EQ(value(-242), 0.0f);
}

} // namespace section_envelope_tests
