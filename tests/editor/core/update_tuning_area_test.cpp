// The tuning page update: the tuning handed to the step editors and keyboards, the steps per
// octave, the switch and the two sets of controls; and the zone map bound by the full update.
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/keyboard_display.h"
#include "controls/tune_item_edit.h"
#include "editor/mapping/zone_editor.h"
#include "update_fixture.h"

namespace tuning_area_tests {

using namespace update_test;
using VST::quendel::tune_item_edit;
using VST::quendel::tune_item_scale;

constexpr int32_t step_controls[] = {-378, -379, -376, -377, -360};

class TuningAreaUpdate : public ::testing::Test, public update_editor {
protected:
    tune_item_scale* keyboard(int32_t entry) const { return dynamic_cast<tune_item_scale*>(this->entry(entry)); }
};

TEST_F(TuningAreaUpdate, StepsPerOctaveShowOnTheirDisplay) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    const struct {
        int32_t steps;
        float shown;
    } cases[] = {{1, 0.0f}, {24, 1.0f}, {12, 11.0f / 23.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        layer->get_tuning().set_steps(c.steps);
        editor->update_tuning_area();
        EXPECT_FLOAT_EQ(value(-377), c.shown);
    }
    EXPECT_EQ(control<tune_item_edit>(-378)->get_tuning(), &layer->get_tuning());
    EXPECT_EQ(control<tune_item_edit>(-379)->get_tuning(), &layer->get_tuning());
    EXPECT_EQ(keyboard(380)->get_first_key(), layer->get_tuning().get_root_key());
}

TEST_F(TuningAreaUpdate, TheSecondOptionSwapsTheTwoSetsOfControls) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    const struct {
        const char* what;
        int32_t flags;
        bool steps_shown;
        float on;
    } cases[] = {{"steps, on", 0x1, true, 1.0f}, {"other, off", 0x2, false, 0.0f}, {"steps, off", 0x0, true, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        layer->get_tuning().set_flags(c.flags);
        editor->update_tuning_area();
        for (int32_t tag : step_controls) EXPECT_EQ(shown(tag), c.steps_shown) << tag;
        EXPECT_EQ(shown(-394), !c.steps_shown);
        EXPECT_EQ(shown(-395), !c.steps_shown);
        EXPECT_EQ(value(-360), c.on);
    }
    current().get_selected_multi().deselect_all_layers();
    editor->update_tuning_area();
    EXPECT_TRUE(shown(-394));
    EXPECT_TRUE(shown(-395));
    for (int32_t tag : step_controls) EXPECT_FALSE(shown(tag)) << tag;
    EXPECT_EQ(value(-377), -2.0f);
    EXPECT_EQ(value(-360), -2.0f);
    EXPECT_EQ(control<tune_item_edit>(-378)->get_tuning(), nullptr);
    EXPECT_EQ(keyboard(381)->get_first_key(), -1);
}

TEST_F(TuningAreaUpdate, TheFullUpdateBindsTheZoneMapAndItsKeyboardAndScrollBar) {
    layer_audio* layer = add_layer();
    layer->get_zone_editor_state() = {1, 0, 100, 7};
    ASSERT_TRUE(open());
    VST::quendel::zone_editor map(CRect(0, 0, 320, 256), nullptr, -28, 8, 2);
    VST::quendel::zone_editor* zones = &map;
    const scoped_entry bound(*editor, 28, zones);
    editor->full_gui_update();
    EXPECT_EQ(zones->get_layer(), layer);
    EXPECT_EQ(zones->get_visible_keys(), 20);
    EXPECT_EQ(zones->get_key_scroll(), 100);
    auto* keys = control<VST::Controls::dynamic_slider>(-52);
    EXPECT_EQ(keys->info.positions_per_page, 20);
    EXPECT_EQ(keys->info.position, 100);
    current().get_selected_multi().deselect_all_layers();
    editor->full_gui_update();
    EXPECT_EQ(zones->get_layer(), nullptr);
    EXPECT_EQ(zones->get_key_scroll(), 0);
    EXPECT_EQ(keys->info.positions_per_page, 128);
    EXPECT_EQ(keys->info.position, 0);
    EXPECT_EQ(layer->get_zone_editor_state().key_scroll, 100);
}

// The tuning page of a layer tuned by steps.
TEST_F(TuningAreaUpdate, ReviewPictureOfTheTuningPage) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/update";
    std::filesystem::create_directories(folder);
    layer_audio* layer = add_layer();
    layer->get_tuning().set_steps(12);
    layer->get_tuning().set_flags(0x1);
    current().set_edit_page(12);
    ASSERT_TRUE(open());
    driver.render();
    EXPECT_TRUE(driver.save_png(folder + "/tuning_page.png"));
}

} // namespace tuning_area_tests
