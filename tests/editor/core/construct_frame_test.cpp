// The frame of the construction: the containers of pages 3, 4, 5 and 6 whatever the project
// holds, and the pictures the mixer page's three panels show.
#include <gtest/gtest.h>

#include <filesystem>

#include "construction_test_support.h"
#include "vsthost/vst_dsp_fx_module.h"
#include "vsthost/vst_library_pool.h"

namespace frame_tests {

using namespace construction_test;

constexpr int32_t frame_sine_id = VST_FOUR_CC('O', 'l', 'T', 's');

class ConstructFrame : public ::testing::Test, public standard_editor {
protected:
    dsp::sampler::layer_audio* add_plugin_layer() {
        const std::string folder = tmp.folder("VST Plug-Ins");
        std::filesystem::copy_file(OBERLUNE_TEST_SINE, folder + "/test_sine.so",
                                   std::filesystem::copy_options::overwrite_existing);
        vst::vst_library_pool scanned(nullptr);
        scanned.set_probe_program(OBERLUNE_VST_PROBE_PROGRAM);
        scanned.load(files::filepath(folder));
        plugin->get_global_data().get_vst_libraries().read_cache(scanned.write_cache());
        dsp::sampler::layer_audio* layer = add_layer();
        layer->get_plugin_slot()->attach(frame_sine_id, "sine", "");
        return layer;
    }
};

TEST_F(ConstructFrame, ThePagesOfTheMixerTheBrowserAndTheAlternatesAreMadeWhateverTheProjectHolds) {
    struct container {
        int32_t slot;
        CRect rect;
        uint32_t bitmap;
        CPoint offset;
        bool opaque;
    };
    const container six[] = {
        {6, {320, 49, 893, 641}, 29, {0, 0}, false},   {3, {320, 49, 893, 641}, 9, {0, 0}, false},
        {7, {320, 49, 893, 221}, 31, {320, 49}, false}, {8, {320, 221, 893, 646}, 31, {320, 221}, false},
        {22, {0, 0, 320, 221}, 31, {0, 0}, true},       {4, {320, 49, 893, 641}, 7, {0, 0}, false},
    };
    for (const char* holds : {"nothing", "one layer", "a plug-in layer"}) {
        SCOPED_TRACE(holds);
        if (std::string(holds) == "one layer") add_layer();
        if (std::string(holds) == "a plug-in layer") {
            ASSERT_TRUE(add_plugin_layer()->is_plugin_layer());
        }
        ASSERT_TRUE(open());
        for (const container& c : six) {
            SCOPED_TRACE(c.slot);
            auto* view = dynamic_cast<platform::gui::CViewContainer*>(editor->main_view->get_slot(c.slot));
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->getViewSize(), c.rect);
            EXPECT_EQ(view->getBackground(), editor->get_bitmaps().get(c.bitmap));
            EXPECT_EQ(view->getBackgroundOffset(), c.offset);
            EXPECT_FALSE(view->usesOffscreen());
            if (c.opaque) {
                EXPECT_FALSE(view->getTransparency());
            }
        }
        EXPECT_EQ(editor->main_view->get_slot(7), editor->mixer_upper_panel);
        EXPECT_EQ(editor->main_view->get_slot(8), editor->channel_panel);
        // Page 4 shows only its picture.
        EXPECT_EQ(static_cast<platform::gui::CViewContainer*>(editor->main_view->get_slot(6))->getNbViews(), 0);
        dispatch(effEditClose);
    }
}

// The three panels of the mixer page show the parts of one picture of the window.
TEST_F(ConstructFrame, TheMixerPagesThreePanelsDrawBitmap31FromTheirOwnPlaces) {
    probe_skin probes(tmp, {31});
    ASSERT_TRUE(open());
    // Without a layer the mixer page shows its left panel too.
    editor->main_view->set_page(6);
    dispatch(effEditIdle);
    driver.render();
    const struct {
        const char* panel;
        CPoint window, source;
    } rows[] = {
        {"upper panel", {320, 49}, {320, 49}},   {"upper panel", {600, 220}, {600, 220}},
        // The row of channel strips lies over the channel panel from (321, 221) to (892, 639).
        {"channel panel", {320, 221}, {320, 221}}, {"channel panel", {700, 640}, {700, 640}},
        {"left panel", {0, 0}, {0, 0}},           {"left panel", {319, 220}, {319, 220}},
    };
    for (const auto& r : rows) EXPECT_EQ(driver.source_at(r.window.x, r.window.y), r.source) << r.panel;
}

} // namespace frame_tests
