// The alternates and legato page: the selected entries' values, their automation addresses,
// and what stays usable when either entry is missing.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/mapping/alternate_name_fields.h"
#include "editor/mapping/alternate_step_tables.h"
#include "update_fixture.h"

namespace alternate_legato_tests {

using namespace update_test;

constexpr int32_t legato_values[] = {-110, -111, -112, -113, -114, -115, -116, -117, -119, -826, -120};
constexpr int32_t legato_rows[] = {-107, -108, -118, -106, -167, -825, -168, -169, -274, -120};
constexpr int32_t alternate_values[] = {-91, -92, -93, -94, -95, -99, -100, -101, -170, -171};

class AlternateAndLegatoUpdate : public ::testing::Test, public update_editor {
protected:
    int32_t add_alternate(layer_audio* layer, int32_t start_slot, int32_t flags) {
        dsp::sampler::alternate a("alternate", 0, 0);
        a.main_start_slot.set(start_slot);
        a.main_chance.set(50.0f);
        a.flags = flags;
        const int32_t id = layer->add_alternate(a);
        layer->set_selected_alternate(id);
        return id;
    }
    int32_t add_legato(layer_audio* layer) {
        dsp::sampler::legato l("legato", 0);
        l.fade_in_curve.set(100.0f);
        l.chance.set(25.0f);
        l.flags = 0x1;
        const int32_t id = layer->add_legato(l);
        layer->set_selected_legato(id);
        return id;
    }
};

TEST_F(AlternateAndLegatoUpdate, ALegatoEntryShowsItsValuesAndNamesItselfInItsAddress) {
    current().set_selected_multi(2);
    layer_audio* layer = add_layer();
    const int32_t id = add_legato(layer);
    ASSERT_TRUE(open());
    EXPECT_FLOAT_EQ(value(-113), 1.0f);
    EXPECT_FLOAT_EQ(value(-119), 0.25f);
    EXPECT_EQ(value(-120), 1.0f);
    for (int32_t tag : legato_rows) EXPECT_TRUE(enabled(tag)) << tag;
    const automation_item a = target(-120);
    EXPECT_EQ(a.target_type, automation_item::target_legato);
    EXPECT_EQ(a.set_index, 2);
    EXPECT_EQ(a.layer_id, layer->get_id());
    EXPECT_EQ(a.group_id, id);
    EXPECT_EQ(a.parameter, 0);
    EXPECT_EQ(control<VST::quendel::legato_text_edit>(-275)->layer, layer);

    // A selected id that names no entry: nothing to show, the rows unusable, the name field not.
    layer->set_selected_legato(id + 100);
    editor->update_alternate_and_legato();
    for (int32_t tag : legato_values) EXPECT_EQ(value(tag), -2.0f) << tag;
    for (int32_t tag : legato_rows) EXPECT_FALSE(enabled(tag)) << tag;
    EXPECT_TRUE(enabled(-275));
}

TEST_F(AlternateAndLegatoUpdate, TheAlternateShowsItsValuesAndKeepsThemGreyedOnceDeleted) {
    const struct {
        int32_t slot;
        int32_t flags;
        float slot_shown, switch_shown;
    } cases[] = {{15, 0x1, 1.0f, 1.0f}, {0, 0x0, 0.0f, 0.0f}};
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        const int32_t id = add_alternate(layer, c.slot, c.flags);
        editor->update_alternate_and_legato();
        EXPECT_EQ(value(-91), c.slot_shown);
        EXPECT_EQ(value(-222), c.switch_shown);
        EXPECT_FLOAT_EQ(value(-92), 0.5f);
        for (int32_t tag : {-222, -223, -424}) {
            const automation_item a = target(tag);
            EXPECT_EQ(a.target_type, automation_item::target_alternate) << tag;
            EXPECT_EQ(a.group_id, id) << tag;
            EXPECT_EQ(a.layer_id, layer->get_id()) << tag;
            EXPECT_EQ(a.parameter, tag == -222 ? 0 : tag == -223 ? 1 : 2) << tag;
        }
        for (int32_t tag : alternate_values) EXPECT_TRUE(enabled(tag)) << tag;
        EXPECT_EQ(control<VST::quendel::step_edit>(-86)->layer, layer);
        std::vector<float> before;
        for (int32_t tag : alternate_values) before.push_back(value(tag));
        layer->remove_alternate(id);
        editor->update_alternate_and_legato();
        for (std::size_t i = 0; i < std::size(alternate_values); ++i) {
            EXPECT_EQ(value(alternate_values[i]), before[i]) << alternate_values[i];
            EXPECT_FALSE(enabled(alternate_values[i])) << alternate_values[i];
        }
        EXPECT_EQ(control<VST::quendel::step_edit>(-86)->layer, nullptr);
    }
}

TEST_F(AlternateAndLegatoUpdate, APluginLayerDisablesOnlyTheTwoMenus) {
    layer_audio* layer = add_plugin_layer();
    add_legato(layer);
    add_alternate(layer, 3, 0);
    ASSERT_TRUE(open());
    EXPECT_FALSE(enabled(-82));
    EXPECT_FALSE(enabled(-105));
    for (int32_t tag : legato_rows) EXPECT_TRUE(enabled(tag)) << tag;
    for (int32_t tag : alternate_values) EXPECT_TRUE(enabled(tag)) << tag;
    current().get_selected_multi().deselect_all_layers();
    add_layer();
    editor->update_alternate_and_legato();
    EXPECT_TRUE(enabled(-82));
    EXPECT_TRUE(enabled(-105));
}

// The page with an alternate and a legato entry selected.
TEST_F(AlternateAndLegatoUpdate, ReviewPictureOfThePage) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/update";
    std::filesystem::create_directories(folder);
    layer_audio* layer = add_layer();
    add_alternate(layer, 4, 0x1);
    add_legato(layer);
    current().set_edit_page(3);
    ASSERT_TRUE(open());
    driver.render();
    EXPECT_TRUE(driver.save_png(folder + "/alternates_and_legato.png"));
}

} // namespace alternate_legato_tests
