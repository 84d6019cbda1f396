// The full update on the standard editor: the two window layouts, the page, the focus, the
// order of its failure, the views it binds, and the review pictures of both layouts.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/core/main_view.h"
#include "editor/mapping/section_name_field.h"
#include "editor/mixer/channel_edit_view.h"
#include "gui/view_container.h"
#include "update_fixture.h"

namespace full_update_tests {

using namespace update_test;

class FullGuiUpdate : public ::testing::Test, public update_editor {};

TEST_F(FullGuiUpdate, TheWindowLayoutFollowsTheSelectedLayersWideOption) {
    struct layout {
        CRect strip;
        CPoint origin;
        CRect lower;
        uint32_t top_bar;
    };
    const layout narrow{{1, 0, 572, 418}, {321, 221}, {320, 221, 893, 646}, 1};
    const layout wide{{6, 0, 892, 418}, {6, 221}, {0, 221, 893, 646}, 31};
    const auto expect = [&](const layout& l) {
        EXPECT_EQ(editor->channel_strips->getViewSize(), l.strip);
        EXPECT_EQ(editor->channel_strips->get_background_origin(), l.origin);
        EXPECT_EQ(editor->channel_panel->getViewSize(), l.lower);
        EXPECT_EQ(editor->channel_panel->getMouseableArea(), l.lower);
        EXPECT_EQ(editor->top_bar->getBackground(), editor->get_bitmaps().get(l.top_bar));
    };
    ASSERT_TRUE(open());
    {
        SCOPED_TRACE("no layer");
        expect(wide);
    }
    layer_audio* layer = add_layer();
    layer->clear_flags(0x20);
    editor->full_gui_update();
    {
        SCOPED_TRACE("a layer without the wide option");
        expect(narrow);
    }
    layer->set_flags(0x20);
    {
        SCOPED_TRACE("the option set: nothing moves before the next full update");
        expect(narrow);
    }
    editor->full_gui_update();
    {
        SCOPED_TRACE("the option set, at the next full update");
        expect(wide);
    }
    layer->clear_flags(0x20);
    add_layer(false)->set_selected(true);
    editor->full_gui_update();
    {
        SCOPED_TRACE("two layers selected: as none");
        expect(wide);
    }
}

TEST_F(FullGuiUpdate, WithoutOneSelectedLayerTheLayerStripShowsNothingAndIsDisabled) {
    for (const char* holds : {"no layer", "two layers"}) {
        SCOPED_TRACE(holds);
        if (std::string(holds) == "two layers") {
            add_layer();
            add_layer(false)->set_selected(true);
        }
        ASSERT_TRUE(open());
        for (int32_t tag : {-22, -15, -16, -23, -24, -17, -18, -19, -20, -262, -412}) EXPECT_EQ(value(tag), -2.0f) << tag;
        for (int32_t tag : {-6, -7, -5, -420, -54}) EXPECT_FALSE(enabled(tag)) << tag;
        for (int32_t tag : {-267, -382, -822}) {
            EXPECT_EQ(text(tag), "") << tag;
            EXPECT_FALSE(enabled(tag)) << tag;
        }
        dispatch(effEditClose);
    }
}

TEST_F(FullGuiUpdate, ThePageSwitchShowsTheProjectsPageInEighths) {
    add_layer();
    ASSERT_TRUE(open());
    for (const auto& [page, shown] : std::vector<std::pair<int32_t, float>>{{3, 0.375f}, {0, 0.0f}, {8, 1.0f}}) {
        SCOPED_TRACE(page);
        current().set_edit_page(page);
        editor->full_gui_update();
        EXPECT_EQ(editor->main_view->get_page(), page);
        EXPECT_FLOAT_EQ(value(-302), shown);
    }
    // Shown already: the page's views are not shown again, so none is made dirty by it.
    current().set_edit_page(8);
    driver.render();
    editor->full_gui_update();
    EXPECT_EQ(editor->main_view->get_page(), 8);
}

TEST_F(FullGuiUpdate, AFieldHoldingTheFocusLosesItBeforeItsTextIsReplaced) {
    layer_audio* layer = add_layer();
    layer->get_info().set_name("first");
    ASSERT_TRUE(open());
    auto* name = control<VST::Controls::text_edit>(-267);
    ASSERT_NE(name, nullptr);
    editor->getFrame()->setFocusView(name);
    ASSERT_EQ(editor->getFrame()->getFocusView(), name);
    layer->get_info().set_name("second");
    editor->full_gui_update();
    EXPECT_EQ(editor->getFrame()->getFocusView(), nullptr);
    EXPECT_FALSE(name->editing);
    EXPECT_EQ(name->get_text(), "second");
}

TEST_F(FullGuiUpdate, ABadSelectedLayerSetEndsTheUpdateWithEveryControlAsItWasAndReachesTheCaller) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    const float transpose = value(-22);
    const float tempo = value(-333);
    const std::string name = text(-267);
    layer->set_transpose_semitones(12);
    current().get_info().set_name("changed");
    const int32_t good = current().get_selected_multi_position();
    current().set_selected_multi(int32_t(current().get_multi_count()));
    try {
        editor->full_gui_update();
        ADD_FAILURE() << "no error";
    } catch (const err::exception& e) {
        EXPECT_STREQ(e.what(), "project::[] tried to get a non existent layer!");
    }
    EXPECT_EQ(value(-22), transpose);
    EXPECT_EQ(value(-333), tempo);
    EXPECT_EQ(text(-271), "");
    EXPECT_EQ(text(-267), name);
    // The engine's region was left: the next update runs.
    current().set_selected_multi(good);
    editor->full_gui_update();
    EXPECT_EQ(text(-271), "changed");
    EXPECT_FLOAT_EQ(value(-22), 72.0f / 120.0f);
}

TEST_F(FullGuiUpdate, TheViewsOfLaterAreasAreBoundThroughTheirInterfaces) {
    ASSERT_TRUE(open());
    recording_view channels_view, groups_view, selected_view, chooser_view, sample, midi;
    recording_view *channels = &channels_view, *groups = &groups_view, *selected = &selected_view;
    recording_view* chooser = &chooser_view;
    const scoped_entry e1(*editor, 260, channels), e2(*editor, 261, groups), e3(*editor, 328, selected),
        e4(*editor, 297, chooser);
    editor->sample_editor = &sample;
    editor->midi_edit_view = &midi;
    current().set_selected_multi(2);
    layer_audio* layer = add_layer();
    layer->set_flags(0x1000);
    layer->clear_flags(0x80000);
    editor->full_gui_update();
    for (recording_view* r : {channels, groups, selected}) EXPECT_EQ(r->mixer, &current().get_mixer());
    EXPECT_EQ(chooser->index, 2);
    for (recording_view* r : {&sample, &midi}) {
        EXPECT_EQ(r->first, 1.0f);
        EXPECT_EQ(r->second, 0.0f);
    }
    EXPECT_EQ(control<VST::quendel::section_text_edit>(-51)->layer, layer);
    current().get_selected_multi().deselect_all_layers();
    editor->full_gui_update();
    for (recording_view* r : {&sample, &midi}) EXPECT_EQ(r->first, -2.0f);
    EXPECT_EQ(control<VST::quendel::section_text_edit>(-51)->layer, nullptr);
    editor->sample_editor = nullptr;
    editor->midi_edit_view = nullptr;
}

TEST_F(FullGuiUpdate, APluginLayerHidesTheBrowserTypesWithoutSamples) {
    add_plugin_layer();
    ASSERT_TRUE(open());
    for (int32_t tag : {-535, -536, -537}) EXPECT_FALSE(shown(tag)) << tag;
    for (int32_t tag : {-165, -312, -313, -609}) EXPECT_FALSE(shown(tag)) << tag;
    for (int32_t tag : {-80, -497, -74, -338}) EXPECT_FALSE(enabled(tag)) << tag;
    current().get_selected_multi().deselect_all_layers();
    add_layer();
    editor->full_gui_update();
    for (int32_t tag : {-535, -536, -537, -165, -312, -313, -609}) EXPECT_TRUE(shown(tag)) << tag;
    for (int32_t tag : {-80, -497, -74, -338}) EXPECT_TRUE(enabled(tag)) << tag;
}

// The mixer page in both layouts, as a musician sees it after choosing a layer.
TEST_F(FullGuiUpdate, ReviewPicturesOfTheNarrowAndTheWideLayout) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/update";
    std::filesystem::create_directories(folder);
    layer_audio* layer = add_layer();
    layer->get_info().set_name("Felt Piano");
    current().set_edit_page(6);
    for (const bool wide : {false, true}) {
        wide ? layer->set_flags(0x20) : layer->clear_flags(0x20);
        ASSERT_TRUE(open());
        driver.render();
        EXPECT_TRUE(driver.save_png(folder + (wide ? "/layout_wide.png" : "/layout_narrow.png")));
        dispatch(effEditClose);
    }
}

} // namespace full_update_tests
