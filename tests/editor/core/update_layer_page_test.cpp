// The layer page update: the strip's knobs and displays with their laws, the custom-control
// names on the eight pages, the page shown, and the automation addresses.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "editor/core/construct_custom_pages.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "update_fixture.h"

namespace layer_page_tests {

using namespace update_test;
namespace pages = VST::quendel::custom_pages;

class LayerPageUpdate : public ::testing::Test, public update_editor {
protected:
    // Every visible entry of the eight pages.
    std::vector<int32_t> shown_entries() const {
        std::vector<int32_t> out;
        for (int32_t base : pages::page_bases)
            for (int32_t e = base; e < base + pages::entries_per_page; ++e)
                if (shown(-e)) out.push_back(e);
        return out;
    }
};

TEST_F(LayerPageUpdate, TheVolumeKnobTurnsOnACubeLawAndTheFilterKnobOnAFourthRootLaw) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    const struct {
        float volume_in, volume_db, volume_display, volume_knob;
    } volumes[] = {{0.0f, -120.0f, 0.0f, 0.0f}, {1.0f, 12.0f, 1.0f, 1.0f}, {0.5f, -54.0f, 0.5f, 0.125f}};
    for (const auto& v : volumes) {
        SCOPED_TRACE(v.volume_db);
        set_layer_value(layer, 0, 0, v.volume_in);
        ASSERT_NEAR(layer->get_volume_db(), v.volume_db, 0.01f);
        editor->update_layer_page();
        EXPECT_NEAR(value(-2), v.volume_display, 1e-4f);
        EXPECT_NEAR(value(-498), v.volume_knob, 1e-4f);
    }
    const struct {
        float in, hz, display, knob;
    } frequencies[] = {{0.0f, 100.0f, 0.0f, 0.0f}, {1.0f, 20000.0f, 1.0f, 1.0f}, {0.25f, 5075.0f, 0.25f, 0.70711f}};
    for (const auto& f : frequencies) {
        SCOPED_TRACE(f.hz);
        set_layer_value(layer, 1, 0, f.in);
        ASSERT_NEAR(layer->get_filter().get_frequency(), f.hz, 0.5f);
        editor->update_layer_page();
        EXPECT_NEAR(value(-506), f.display, 1e-4f);
        EXPECT_NEAR(value(-502), f.knob, 1e-4f);
    }
}

TEST_F(LayerPageUpdate, CustomControlNamesGoToTheirPagesAndOnlyTheChosenPageShows) {
    layer_audio* layer = add_layer();
    for (int32_t k = 0; k < layer_audio::custom_control_count; ++k) layer->set_custom_control_name(k, numbered("cc ", k));
    layer->set_custom_control_page(5);
    ASSERT_TRUE(open());
    EXPECT_EQ(text(-739), "cc 45");
    EXPECT_EQ(text(-715), "cc 37");
    EXPECT_EQ(text(-610), "cc 0");
    EXPECT_EQ(text(-981), "cc 127");
    std::vector<int32_t> expected;
    for (int32_t e = 870; e <= 909; ++e) expected.push_back(e);
    EXPECT_EQ(shown_entries(), expected);
    // A page past the last one shows none of the eight.
    layer->set_custom_control_page(40);
    editor->update_layer_page();
    EXPECT_TRUE(shown_entries().empty());
}

TEST_F(LayerPageUpdate, TheAutomationAddressesNameTheLayer) {
    const struct {
        int32_t tag;
        int32_t type, group, number;
        float curve;
    } rows[] = {
        {-2, 9, 0, 0, 2.0f},   {-498, 9, 0, 0, 2.0f},  {-3, 9, 0, 1, 0.0f},    {-499, 9, 0, 1, 0.0f},
        {-505, 9, 0, 3, 0.0f}, {-509, 9, 0, 27, 0.0f}, {-506, 9, 1, 0, -3.0f}, {-502, 9, 1, 0, -3.0f},
        {-510, 9, 1, -1, 0.0f}, {-516, 9, 1, 2, 0.0f}, {-504, 9, 2, 6, 0.0f},  {-511, 9, 2, -1, 0.0f},
        {-618, 10, 0, 0, 0.0f}, {-625, 10, 0, 7, 0.0f}, {-634, 10, 0, 8, 0.0f}, {-641, 10, 0, 15, 0.0f},
    };
    current().set_selected_multi(4);
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        const automation_item a = target(r.tag);
        EXPECT_EQ(a.target_type, r.type);
        EXPECT_EQ(a.set_index, 4);
        EXPECT_EQ(a.layer_id, layer->get_id());
        EXPECT_EQ(a.group_id, r.group);
        EXPECT_EQ(a.parameter, r.number);
        EXPECT_EQ(a.curve, r.curve);
        EXPECT_EQ(a.maximum, 1.0f);
    }
}

TEST_F(LayerPageUpdate, TwoSelectedLayersShowNothingAndKeepTheAddresses) {
    layer_audio* first = add_layer();
    first->set_custom_control_name(3, "growl");
    first->set_custom_control_page(2);
    ASSERT_TRUE(open());
    add_layer(false)->set_selected(true);
    editor->update_layer_page();
    for (int32_t tag : {-2, -498, -3, -499, -4, -500, -501, -505, -502, -506, -503, -507, -504, -508})
        EXPECT_EQ(value(tag), -2.0f) << tag;
    EXPECT_EQ(text(-613), "");
    EXPECT_EQ(shown_entries().front(), 610);
    EXPECT_EQ(target(-2).layer_id, first->get_id());
    EXPECT_EQ(target(-618).layer_id, first->get_id());
}

// The custom controls' page 5 with its names, as the layer chose it.
TEST_F(LayerPageUpdate, ReviewPictureOfNamedCustomControlsOnPageFive) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/update";
    std::filesystem::create_directories(folder);
    layer_audio* layer = add_layer();
    const char* names[] = {"Cutoff", "Drive", "Air", "Body", "Width", "Hall", "Attack", "Release",
                           "Mute", "Legato", "Pedal", "Octave", "Hold", "Chord", "Latch", "Dry"};
    for (int32_t j = 0; j < 16; ++j) layer->set_custom_control_name(80 + j, names[j]);
    layer->set_custom_control_page(5);
    current().set_edit_page(0);
    ASSERT_TRUE(open());
    driver.render();
    EXPECT_TRUE(driver.save_png(folder + "/layer_page_custom_page_5.png"));
}

} // namespace layer_page_tests
