// One layer slot: its number, background row and text colour by state, the meter, the file
// buttons and stepping through the layer files of the layer's folder, and its name field,
// which takes the mouse only on the single selected layer and points the shared menu at it.
#include "layer_strip_fixture.h"

#include <cmath>
#include <filesystem>

#include "controls/buttons.h"
#include "controls/text_edit.h"
#include "controls/vu_meter.h"
#include "editor/mapping/layer_patch_name.h"
#include "plugin/layer_patch.h"

namespace layer_strip_test {
namespace {

using platform::gui::kLButton;

class LayerSlot : public strip_fixture {
protected:
    // A layer file of the factory content's layer folder, named by its file.
    std::string layer_file(const std::string& name) {
        layer_audio layer(name, 1);
        std::string bytes;
        patch_files::create_layer_chunk(bytes, layer);
        return tmp.file("content/layers/" + name + ".qwil", bytes);
    }
    // The slot's background source row, read through the probe: the pixel at (70, 38) of the
    // slot, which no control covers.
    CPoint row_source(std::size_t i) {
        driver.idle();
        driver.render();
        const CPoint p = at_slot(i, 70, 38);
        const CPoint source = driver.source_at(p.x, p.y);
        return CPoint(source.x - 70, source.y - 38);
    }
};

TEST_F(LayerSlot, TheNumberHasTwoDigits) {
    EXPECT_EQ(layer_edit::number_text(7), "07");
    EXPECT_EQ(layer_edit::number_text(12), "12");
    EXPECT_EQ(layer_edit::number_text(0), "00");
    EXPECT_EQ(layer_edit::number_text(123), "123");
}

TEST_F(LayerSlot, TheMeterTakesTheSquareRootOfTheLouderPeak) {
    EXPECT_EQ(layer_edit::meter_value(-INFINITY, -INFINITY), INFINITY);
    EXPECT_FLOAT_EQ(layer_edit::meter_value(0.25f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(layer_edit::meter_value(0.01f, 0.25f), 0.5f);
}

TEST_F(LayerSlot, TheBackgroundRowFollowsSelectionAndMute) {
    struct row_case {
        bool selected;
        bool muted;
        bool selected_only_set;
        int32_t state;
    };
    const row_case cases[] = {{false, false, false, 0}, {true, false, false, 1}, {true, false, true, 2},
                              {true, true, false, 3},   {false, true, false, 4}, {false, true, true, 4}};
    for (const row_case& c : cases) {
        SCOPED_TRACE(c.state);
        layer_audio* layer = make_layer("layer", c.selected);
        if (c.muted) layer->set_layer_disabled(true);
        set().set_flags(c.selected_only_set ? dsp::sampler::multi::flag_selected_only : 0);
        rebuild();
        EXPECT_EQ(slot(0).get_state(), c.state);
        EXPECT_EQ(row_source(0), CPoint(433, 92 + 42 * c.state));
        // The number's and the name's backgrounds take the same row.
        EXPECT_EQ(slot(0).get_number_field()->bitmap_offsets[0], CPoint(435, 92 + 42 * c.state));
        EXPECT_EQ(slot(0).get_number_field()->text_color.red, 10 + c.state);
        list->clear();
        set().set_flags(0);
        set().deselect_all_layers();
        layer->set_selected(true);
        engine().delete_selected_layers();
    }
}

TEST_F(LayerSlot, FileButtonsShowOnlyOnASelectedLayerOfAFolder) {
    const std::string a = layer_file("A");
    layer_file("B");
    layer_audio* in_folder = make_layer("A", true);
    in_folder->set_file_url("com.files.base/layers/A.qwil");
    layer_audio* outside = make_layer("elsewhere", false);
    outside->set_file_url("com.files.root" + a);
    rebuild();
    driver.idle();
    EXPECT_TRUE(slot(0).get_next_button()->isVisible());
    EXPECT_TRUE(slot(0).get_previous_button()->isVisible());
    EXPECT_FALSE(slot(1).get_next_button()->isVisible());
    // Selected, a root URL still shows none.
    click(at_slot(1));
    driver.idle();
    EXPECT_FALSE(slot(1).get_next_button()->isVisible());
    // The first slot lost its selection: its buttons go at the next refresh.
    EXPECT_FALSE(slot(0).get_next_button()->isVisible());
}

TEST_F(LayerSlot, TheNextFileReplacesTheLayerBetweenTheReplacementEvents) {
    layer_file("A");
    layer_file("B");
    layer_audio* layer = make_layer("A", true);
    layer->set_file_url("com.files.base/layers/A.qwil");
    const int32_t id = layer->get_id();
    rebuild();

    // Modified, and the question answered Cancel: nothing, no event.
    layer->set_modified(true);
    responder.queue_alert_answer(1);  // Cancel
    slot(0).get_next_button()->setValue(1.0f);
    slot(0).valueChanged(nullptr, slot(0).get_next_button());
    EXPECT_EQ(responder.alerts_asked().size(), 1u);
    EXPECT_TRUE(heard->ids.empty());
    EXPECT_EQ(engine().get_layer(id), layer);

    layer->set_modified(false);
    heard->forward = false;
    slot(0).load_next_layer_file();
    EXPECT_EQ(heard->ids, (std::vector<int32_t>{0x10025, 0x10026}));
    EXPECT_EQ(engine().get_layer(id), nullptr);
    ASSERT_EQ(set().size(), 1);
    EXPECT_EQ(set()[0].get_name(), "B");
    EXPECT_EQ(set()[0].get_file_url(), "com.files.base/layers/B.qwil");
    EXPECT_TRUE(set()[0].is_selected());
    EXPECT_FALSE(set()[0].is_modified());
}

TEST_F(LayerSlot, AFolderWithoutAnotherFileStepsNowhere) {
    layer_audio* layer = make_layer("gone", true);
    std::filesystem::create_directories(tmp.folder("content") + "/layers");
    layer->set_file_url("com.files.base/layers/gone.qwil");
    rebuild();
    heard->forward = false;
    slot(0).load_next_layer_file();
    slot(0).load_previous_layer_file();
    EXPECT_TRUE(heard->ids.empty());
    EXPECT_EQ(set()[0].get_name(), "gone");
}

// ---- the name field ----------------------------------------------------------------------------

TEST_F(LayerSlot, WithTwoSelectedAClickOnANameReachesTheSlot) {
    layers(3, 0);
    set()[1].set_selected(true);
    rebuild();
    click(at_slot(1, 60, 8));
    driver.idle();
    EXPECT_TRUE(menu->popped_for.empty());
    // The slot took it as a plain click on a selected layer among two.
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, false}));
}

TEST_F(LayerSlot, TheSingleSelectedNameOpensTheMenuForItsLayer) {
    layers(2, 1);
    rebuild();
    driver.idle();
    EXPECT_EQ(slot(0).get_name_control()->text, "layer 1");
    EXPECT_EQ(slot(1).get_name_control()->text, "layer 2");
    click(at_slot(1, 60, 8));
    driver.idle();
    ASSERT_EQ(menu->popped_for.size(), 1u);
    EXPECT_EQ(menu->popped_for[0], set()[1].get_id());
    EXPECT_EQ(menu->popped_to[0], &slot(1));
    // The unselected one's name selects instead.
    click(at_slot(0, 60, 8));
    driver.idle();
    EXPECT_EQ(menu->popped_for.size(), 1u);
    EXPECT_EQ(selection(), (std::vector<bool>{true, false}));
}

TEST_F(LayerSlot, TheNameTakesItsBorderAndNothingOfAGoneLayer) {
    layers(2, 0);
    rebuild();
    VST::quendel::layer_patch_name_ex& name = *slot(0).get_name_control();
    EXPECT_TRUE(name.hitTest(CPoint(17, 0)));
    EXPECT_TRUE(name.hitTest(CPoint(154, 20)));
    EXPECT_FALSE(name.hitTest(CPoint(155, 20)));
    EXPECT_FALSE(name.hitTest(CPoint(154, 21)));
    EXPECT_FALSE(slot(1).get_name_control()->hitTest(CPoint(50, 10)));
    // The layer goes behind the list's back: until the editor's next pass rebuilds the list, the
    // slot shows "click here..." and takes nothing.
    engine().delete_selected_layers();
    driver.frame()->idle();
    EXPECT_EQ(name.text, "click here...");
    EXPECT_FALSE(name.hitTest(CPoint(50, 10)));
    click(at_slot(0, 60, 8));
    driver.frame()->idle();
    EXPECT_TRUE(menu->popped_for.empty());
    // The pass (which the deleted layer waited for) leaves a slot for the layer that is left.
    driver.idle();
    ASSERT_EQ(list->get_slots().size(), 1u);
    EXPECT_EQ(slot(0).get_name_control()->text, "layer 2");
}

} // namespace
} // namespace layer_strip_test
