// The layer, layer-set and project controls the full update sets itself: the tempo controls,
// the controller-assignment buttons, the layer strip with its automation address, the set and
// project tuning, the patch texts and the zone scroll bars.
#include <gtest/gtest.h>

#include "controls/slider.h"
#include "update_fixture.h"

namespace layer_controls_tests {

using namespace update_test;

class LayerControlsUpdate : public ::testing::Test, public update_editor {
protected:
    project& with_tempo(float tempo) {
        project::values v;
        v.tempo = tempo;
        return install_project(engine(), v);
    }
    static automation_item midi_assignment(int32_t parameter) {
        automation_item item;
        item.kind = automation_item::kind_midi;
        item.source_number = 7;
        item.target_type = automation_item::target_layer_value;
        item.parameter = parameter;
        return item;
    }
};

TEST_F(LayerControlsUpdate, TheProjectTempoAndTheHostTempoTakeTurns) {
    ASSERT_TRUE(open());
    const struct {
        float tempo;
        float shown;
    } tempos[] = {{120.0f, 119.0f / 998.0f}, {1.0f, 0.0f}, {999.0f, 1.0f}};
    for (const auto& t : tempos) {
        SCOPED_TRACE(t.tempo);
        project& p = with_tempo(t.tempo);
        p.set_flags(p.get_flags() & ~project::flag_host_tempo_seen);
        editor->update_tempo_controls();
        EXPECT_FLOAT_EQ(value(-333), t.shown);
        EXPECT_EQ(value(-332), 0.0f);
        EXPECT_TRUE(shown(-333));
        EXPECT_FALSE(shown(-334));
    }
    current().set_flags(current().get_flags() | project::flag_host_tempo_seen);
    editor->update_tempo_controls();
    EXPECT_EQ(value(-332), 1.0f);
    EXPECT_FALSE(shown(-333));
    EXPECT_TRUE(shown(-334));
    // The idle pass sees the option change through the button's value.
    current().set_flags(current().get_flags() & ~project::flag_host_tempo_seen);
    dispatch(effEditIdle);
    EXPECT_TRUE(shown(-333));
    EXPECT_FALSE(shown(-334));
}

TEST_F(LayerControlsUpdate, TheSetAndTheProjectShowTheirReferencePitchOrTheirPitchByTheirOwnOption) {
    ASSERT_TRUE(open());
    for (const bool by_reference : {true, false}) {
        SCOPED_TRACE(by_reference);
        dsp::sampler::multi& set = current().get_selected_multi();
        set.set_flags(by_reference ? set.get_flags() | 0x1 : set.get_flags() & ~0x1u);
        // The project's own option is the other way round: each follows only its own bit.
        current().set_flags(by_reference ? current().get_flags() & ~0x1u : current().get_flags() | 0x1);
        editor->full_gui_update();
        EXPECT_FLOAT_EQ(value(-324), 0.5f);
        EXPECT_EQ(shown(-324), by_reference);
        EXPECT_EQ(shown(-299), !by_reference);
        EXPECT_FLOAT_EQ(value(-322), 0.5f);
        EXPECT_EQ(shown(-322), !by_reference);
        EXPECT_EQ(shown(-290), by_reference);
        EXPECT_FLOAT_EQ(value(-298), 120.0f / 132.0f);
        EXPECT_FLOAT_EQ(value(-289), 120.0f / 132.0f);
        EXPECT_TRUE(enabled(-323));
        EXPECT_TRUE(enabled(-321));
    }
}

TEST_F(LayerControlsUpdate, TheLayerStripShowsTheLayerAndAPluginLayerHidesItsLevelAndFirstBalance) {
    layer_audio* layer = add_layer();
    layer->set_velocity_window(0, 127);
    layer->set_velocity_output(0, 127);
    layer->set_transpose_semitones(-60);
    ASSERT_TRUE(open());
    const struct {
        int32_t number;
        float shown;
    } numbers[] = {{-1, 0.0f}, {127, 1.0f}, {63, 0.5f}};
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.number);
        layer->set_layer_number(n.number);
        editor->full_gui_update();
        EXPECT_FLOAT_EQ(value(-262), n.shown);
    }
    EXPECT_EQ(value(-15), 0.0f);
    EXPECT_EQ(value(-16), 1.0f);
    EXPECT_EQ(value(-23), 0.0f);
    EXPECT_EQ(value(-24), 1.0f);
    EXPECT_EQ(value(-22), 0.0f);
    EXPECT_FLOAT_EQ(value(-18), 0.5f);  // -30 dB of -60..0
    EXPECT_FLOAT_EQ(value(-19), 0.5f);
    EXPECT_FLOAT_EQ(value(-20), 0.5f);
    const automation_item level = target(-18);
    EXPECT_EQ(level.target_type, automation_item::target_layer_value);
    EXPECT_EQ(level.set_index, current().get_selected_multi().get_index());
    EXPECT_EQ(level.layer_id, layer->get_id());
    EXPECT_EQ(level.section_id, 0);
    EXPECT_EQ(level.parameter, 4);
    EXPECT_EQ(level.minimum, 0.0f);
    EXPECT_EQ(level.maximum, 1.0f);

    current().get_selected_multi().deselect_all_layers();
    layer_audio* hosting = add_plugin_layer();
    set_layer_value(hosting, 0, 20, 0.75f);
    editor->full_gui_update();
    EXPECT_EQ(value(-18), -2.0f);
    EXPECT_EQ(value(-19), -2.0f);
    EXPECT_FLOAT_EQ(value(-20), 0.75f);
    EXPECT_NE(value(-22), -2.0f);
    EXPECT_EQ(target(-18).layer_id, hosting->get_id());
}

TEST_F(LayerControlsUpdate, AMidiControllerOnTheLayerVolumeTurnsItsButtonOn) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    EXPECT_EQ(value(-415), 0.0f);
    EXPECT_EQ(value(-416), 0.0f);
    dsp::sampler::automation_container items = layer->get_automation();
    items.items().push_back(midi_assignment(0));
    layer->set_automation(items);
    EXPECT_TRUE(editor->has_volume_controller_assignment());
    EXPECT_FALSE(editor->has_pan_controller_assignment());
    // The idle pass brings a learn the audio thread completed to the button.
    dispatch(effEditIdle);
    EXPECT_EQ(value(-415), 1.0f);
    editor->full_gui_update();
    EXPECT_EQ(value(-415), 1.0f);
    EXPECT_EQ(value(-416), 0.0f);
    // A host parameter on the pan is no controller.
    automation_item host = midi_assignment(1);
    host.kind = automation_item::kind_host;
    items.items().clear();
    items.items().push_back(host);
    layer->set_automation(items);
    editor->full_gui_update();
    EXPECT_EQ(value(-415), 0.0f);
    EXPECT_EQ(value(-416), 0.0f);
    current().get_selected_multi().deselect_all_layers();
    editor->full_gui_update();
    EXPECT_EQ(value(-415), -2.0f);
    EXPECT_FALSE(editor->has_volume_controller_assignment());
}

TEST_F(LayerControlsUpdate, ThePatchTextsGoToTheirFieldsByStringId) {
    const struct {
        std::size_t id;
        int32_t layer, set, project;
    } rows[] = {{0, -267, -269, -271}, {1, -382, -385, -388}, {2, -383, -386, -389},
                {3, -384, -387, -390}, {4, -589, -592, -595}, {5, -590, -593, -596},
                {6, -591, -594, -597}, {8, -819, -820, -821}, {9, -822, -823, -824}};
    layer_audio* layer = add_layer();
    for (const auto& r : rows) {
        layer->get_info().set(r.id, numbered("layer ", r.id));
        current().get_selected_multi().get_info().set(r.id, numbered("set ", r.id));
        current().get_info().set(r.id, numbered("project ", r.id));
    }
    // Ids 7 and 10 are not shown anywhere.
    layer->get_info().set(7, "hidden");
    ASSERT_TRUE(open());
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(text(r.layer), numbered("layer ", r.id));
        EXPECT_TRUE(enabled(r.layer));
        EXPECT_EQ(text(r.set), numbered("set ", r.id));
        EXPECT_EQ(text(r.project), numbered("project ", r.id));
    }
    current().get_selected_multi().deselect_all_layers();
    editor->full_gui_update();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(text(r.layer), "");
        EXPECT_FALSE(enabled(r.layer));
        EXPECT_EQ(text(r.set), numbered("set ", r.id));
        EXPECT_TRUE(enabled(r.set));
    }
}

TEST_F(LayerControlsUpdate, TheZoneScrollBarsFollowTheZoneEditorAndTheLayer) {
    ASSERT_TRUE(open());
    auto* keys = control<VST::Controls::dynamic_slider>(-52);
    auto* rows = control<VST::Controls::dynamic_slider>(-53);
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(keys->info.positions_per_page, 128);
    EXPECT_EQ(keys->info.position, 0);
    EXPECT_EQ(rows->info.position, 0);
    // Nothing changed: the bars count no change.
    const int32_t key_changes = keys->info.change_count;
    editor->full_gui_update();
    EXPECT_EQ(keys->info.change_count, key_changes);
}

} // namespace layer_controls_tests
