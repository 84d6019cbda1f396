#include <gtest/gtest.h>

#include <vector>

#include "audio/tools/loop_region.h"
#include "engine/layer/layer_audio.h"
#include "layer_fixtures.h"

namespace {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using dsp::sampler::zone;

// Zones on keys 60..63 (layer section), 64..70 (shown section), 71..72 (hidden section) and a
// MIDI-file zone on 80..80. MIDI-file and unassigned zones are shown.
struct command_layer {
    command_layer() {
        shown = layer.add_keygroup(test_support::section(0, "shown"));
        hidden = layer.add_keygroup(test_support::section(0, "hidden"));
        layer.find_section(shown)->set_flag(keygroup::flag_shown, true);
        layer.set_flags(layer_audio::flag_show_unsectioned | 0x20000000u);
        layer.add_zone(test_support::audio_zone(&sample, 0, 60, 63));
        layer.add_zone(test_support::audio_zone(&sample, shown, 64, 70));
        layer.add_zone(test_support::audio_zone(&sample, hidden, 71, 72));
        layer.add_zone(test_support::midi_zone(80, 80));
        layer.refresh_sections();
    }
    zone& at(std::size_t i) const { return *layer.get_zones()[i]; }
    void select(std::vector<bool> which) {
        for (std::size_t i = 0; i < which.size(); ++i) at(i).set_flag(zone::flag_selected, which[i]);
    }
    std::vector<bool> selected() const {
        std::vector<bool> out;
        for (const auto& z : layer.get_zones()) out.push_back(z->is_selected());
        return out;
    }
    testing_support::paged_test_source sample{1000, 1, 256};
    layer_audio layer{"layer", 0};
    int32_t shown = 0;
    int32_t hidden = 0;
};

TEST(LayerZoneCommands, RootKeysTakeTheKeyRangeOfSelectedZonesOnly) {
    struct row {
        const char* what;
        void (layer_audio::*command)();
        int32_t first_root;
        int32_t hidden_root;
    };
    for (const row r : {row{"up", &layer_audio::root_key_up, 63, 72}, row{"down", &layer_audio::root_key_down, 60, 71},
                        row{"center, rounded down", &layer_audio::root_key_center, 61, 71}}) {
        command_layer c;
        c.at(1).set_root_key(99);
        c.at(2).set_root_key(99);
        c.select({true, false, true, false});
        (c.layer.*r.command)();
        EXPECT_EQ(c.at(0).get_root_key(), r.first_root) << r.what;
        EXPECT_EQ(c.at(1).get_root_key(), 99) << r.what;
        // A selected zone of a hidden section is changed all the same.
        EXPECT_EQ(c.at(2).get_root_key(), r.hidden_root) << r.what;
        EXPECT_FALSE(c.layer.has_undo()) << r.what;
    }
}

TEST(LayerZoneCommands, CommonValuesOfTheSelection) {
    command_layer c;
    // Nothing selected.
    EXPECT_EQ(c.layer.get_selected_zones_play_mode(), 0);
    EXPECT_EQ(c.layer.get_selected_zones_mute(), -2);
    EXPECT_EQ(c.layer.get_selected_zones_solo(), -2);
    // Only the MIDI-file zone: no play mode, no solo, but its mute bit.
    c.select({false, false, false, true});
    c.at(3).set_flag(zone::flag_mute, true);
    EXPECT_EQ(c.layer.get_selected_zones_play_mode(), 0);
    EXPECT_EQ(c.layer.get_selected_zones_solo(), -2);
    EXPECT_EQ(c.layer.get_selected_zones_mute(), 1);
    // Two audio zones alike, then differing.
    c.select({true, true, false, false});
    EXPECT_EQ(c.layer.get_selected_zones_play_mode(), c.at(0).get_play_mode());
    EXPECT_EQ(c.layer.get_selected_zones_mute(), 0);
    c.at(1).set_play_mode(zone::play_loop_forward);
    c.at(1).set_flag(zone::flag_mute, true);
    c.at(1).set_flag(zone::flag_solo, true);
    EXPECT_EQ(c.layer.get_selected_zones_play_mode(), -1);
    EXPECT_EQ(c.layer.get_selected_zones_mute(), -1);
    EXPECT_EQ(c.layer.get_selected_zones_solo(), -1);
}

TEST(LayerZoneCommands, PlayModeMuteAndSoloTakeAnUndoSnapshot) {
    command_layer c;
    // Even with nothing selected.
    c.layer.mute_selected_zones();
    EXPECT_TRUE(c.layer.has_undo());

    c.select({true, false, true, false});
    c.layer.set_selected_zones_play_mode(zone::play_loop_forward);
    EXPECT_EQ(c.at(0).get_play_mode(), zone::play_loop_forward);
    EXPECT_EQ(c.at(0).sample().get_loop().get_mode(), 1);
    EXPECT_EQ(c.at(1).get_play_mode(), zone::play_sample);

    c.layer.mute_selected_zones();
    EXPECT_EQ(c.layer.get_selected_zones_mute(), 1);
    c.layer.undo_zones();
    EXPECT_FALSE(c.at(0).has_flag(zone::flag_mute));
    c.layer.redo_zones();
    EXPECT_TRUE(c.at(0).has_flag(zone::flag_mute));
    c.layer.unmute_selected_zones();
    EXPECT_EQ(c.layer.get_selected_zones_mute(), 0);
}

TEST(LayerZoneCommands, SoloRaisesTheFlagThatTheRefreshTakes) {
    command_layer c;
    c.layer.refresh_solo_state();
    EXPECT_FALSE(c.layer.any_zone_soloed());
    c.select({false, true, false, false});
    c.layer.solo_selected_zones();
    EXPECT_TRUE(c.at(1).has_flag(zone::flag_solo));
    EXPECT_FALSE(c.layer.any_zone_soloed()); // not before the refresh or the next block
    c.layer.refresh_solo_state();
    EXPECT_TRUE(c.layer.any_zone_soloed());
    c.layer.unsolo_selected_zones();
    c.layer.refresh_solo_state();
    EXPECT_FALSE(c.layer.any_zone_soloed());
}

TEST(LayerZoneCommands, AreaSelectionAndCountingSeeVisibleZonesOnly) {
    command_layer c;
    EXPECT_EQ(c.layer.count_visible_zones(), 3); // the hidden section's zone is left out
    struct row {
        const char* what;
        int32_t key_low, key_high, velocity_low, velocity_high;
        std::vector<bool> after;
    };
    const row rows[] = {
        {"bounds are inclusive", 63, 64, 127, 127, {true, true, false, false}},
        {"the hidden zone is not toggled", 60, 79, 0, 127, {true, true, false, false}},
        {"no overlap", 73, 79, 0, 127, {false, false, false, false}},
        {"the MIDI-file zone", 80, 80, 0, 0, {false, false, false, true}},
    };
    for (const row& r : rows) {
        command_layer each;
        each.layer.toggle_zone_selection_in_area(r.key_low, r.key_high, r.velocity_low, r.velocity_high);
        EXPECT_EQ(each.selected(), r.after) << r.what;
    }
    c.select({true, false, false, false});
    c.layer.toggle_zone_selection_in_area(60, 60, 0, 127);
    EXPECT_FALSE(c.at(0).is_selected()); // toggled back
}

TEST(LayerZoneCommands, LoopEndGrowsUpToTheSampleLength) {
    command_layer c;
    c.select({true, true, false, false});
    c.at(0).set_play_mode(zone::play_loop_forward);
    c.at(1).set_play_mode(zone::play_loop_forward);
    audio::loop_region short_loop = c.at(0).sample().get_loop();
    short_loop.set_end(500);
    c.at(0).sample().set_loop(short_loop);
    audio::loop_region full = c.at(1).sample().get_loop();
    full.set_end(1000);
    c.at(1).sample().set_loop(full);
    c.layer.increment_selected_zones_loop_end();
    EXPECT_EQ(c.at(0).sample().get_loop().get_end(), 501);
    EXPECT_EQ(c.at(1).sample().get_loop().get_end(), 1000);
}

} // namespace

namespace {

TEST(LayerZoneCommands, VelocityInversionMirrorsTheSelectedZonesOnly) {
    command_layer c;
    c.at(0).set_velocity_low(10);
    c.at(0).set_velocity_high(100);
    c.at(1).set_velocity_low(0);
    c.at(1).set_velocity_high(127);
    c.at(2).set_velocity_low(20);
    c.at(2).set_velocity_high(30);
    c.select({true, false, true, false});
    c.layer.invert_selected_zones_velocity();
    EXPECT_EQ(c.at(0).get_velocity_low(), 27);
    EXPECT_EQ(c.at(0).get_velocity_high(), 117);
    EXPECT_EQ(c.at(1).get_velocity_low(), 0);
    EXPECT_EQ(c.at(1).get_velocity_high(), 127);
    EXPECT_EQ(c.at(2).get_velocity_low(), 97);
    EXPECT_EQ(c.at(2).get_velocity_high(), 107);
    // Any zone operation walks the selected zones in list order.
    static std::vector<int32_t> seen;
    seen.clear();
    c.layer.apply_to_selected_zones([](zone& z) { seen.push_back(z.get_key_low()); });
    EXPECT_EQ(seen, (std::vector<int32_t>{60, 71}));
    c.layer.apply_to_selected_zones(nullptr);
}

} // namespace
