#include <gtest/gtest.h>

#include <vector>

#include "engine/layer/layer_audio.h"
#include "layer_fixtures.h"

namespace {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using dsp::sampler::zone;

// Zones: key 60 unassigned, key 61 in section a, key 62 a MIDI-file zone, key 63 in section b.
// Section a is shown in the mapping view, b is not; unassigned and MIDI-file zones are shown.
struct edit_layer {
    edit_layer() {
        a = layer.add_keygroup(test_support::section(0, "a"));
        b = layer.add_keygroup(test_support::section(0, "b"));
        layer.find_section(a)->set_flag(keygroup::flag_shown, true);
        layer.set_flags(layer_audio::flag_show_unsectioned | 0x20000000u);
        layer.add_zone(test_support::audio_zone(&sample, 0, 60, 60));
        layer.add_zone(test_support::audio_zone(&sample, a, 61, 61));
        layer.add_zone(test_support::midi_zone(62, 62));
        layer.add_zone(test_support::audio_zone(&sample, b, 63, 63));
        layer.refresh_sections();
    }
    std::vector<int32_t> keys() const {
        std::vector<int32_t> out;
        for (const auto& z : layer.get_zones()) out.push_back(z->get_key_low());
        return out;
    }
    std::vector<bool> selected() const {
        std::vector<bool> out;
        for (const auto& z : layer.get_zones()) out.push_back(z->is_selected());
        return out;
    }
    std::vector<int32_t> sections() const {
        std::vector<int32_t> out;
        for (const auto& z : layer.get_zones()) out.push_back(z->get_section_id());
        return out;
    }
    void select(std::vector<bool> which) {
        const auto zones = layer.get_zones();
        for (std::size_t i = 0; i < zones.size(); ++i) zones[i]->set_flag(zone::flag_selected, which[i]);
    }
    testing_support::paged_test_source sample{1000, 1, 256};
    layer_audio layer{"layer", 0};
    int32_t a = 0;
    int32_t b = 0;
};

TEST(LayerZoneEdit, SelectionOperations) {
    using op = void (*)(edit_layer&);
    struct row {
        const char* what;
        std::vector<bool> before;
        op apply;
        std::vector<bool> after;
    };
    const row rows[] = {
        {"deselect all", {true, true, true, true}, [](edit_layer& e) { e.layer.deselect_all_zones(); }, {false, false, false, false}},
        {"a section's zones", {true, false, false, false}, [](edit_layer& e) { e.layer.select_section_zones(e.a); },
         {false, true, false, false}},
        {"a section nobody has keeps the selection", {true, false, true, false},
         [](edit_layer& e) { e.layer.select_section_zones(424242); }, {true, false, true, false}},
        {"unassigned audio zones", {false, true, true, false}, [](edit_layer& e) { e.layer.select_unassigned_zones(); },
         {true, false, false, false}},
        {"MIDI-file zones", {true, false, false, true}, [](edit_layer& e) { e.layer.select_midi_zones(); },
         {false, false, true, false}},
        {"visible ones added", {false, false, false, true}, [](edit_layer& e) { e.layer.select_visible_zones(); },
         {true, true, true, true}},
        {"invert the visible ones", {true, false, false, true}, [](edit_layer& e) { e.layer.invert_zone_selection(); },
         {false, true, true, true}},
        {"deselect the invisible ones", {true, true, true, true},
         [](edit_layer& e) { e.layer.deselect_invisible_zones(); }, {true, true, true, false}},
    };
    for (const row& r : rows) {
        edit_layer e;
        e.select(r.before);
        r.apply(e);
        EXPECT_EQ(e.selected(), r.after) << r.what;
    }
}

TEST(LayerZoneEdit, CommonSwitchValuesOfTheSelectedZones) {
    struct row {
        const char* what;
        std::vector<bool> selected;
        std::vector<bool> reversed;
        int32_t reverse, fixed_pitch;
    };
    const row rows[] = {
        {"none selected", {false, false, false, false}, {true, true, true, true}, -1, -1},
        {"all alike", {true, true, false, false}, {true, true, false, false}, 1, 0},
        {"differing", {true, true, false, false}, {true, false, false, false}, -1, 0},
        {"unselected ones do not count", {true, false, false, false}, {false, true, true, true}, 0, 0},
    };
    for (const row& r : rows) {
        edit_layer e;
        e.select(r.selected);
        const auto zones = e.layer.get_zones();
        for (std::size_t i = 0; i < zones.size(); ++i) zones[i]->set_flag(zone::flag_reverse, r.reversed[i]);
        EXPECT_EQ(e.layer.get_selected_zones_reverse(), r.reverse) << r.what;
        EXPECT_EQ(e.layer.get_selected_zones_switch(), r.fixed_pitch) << r.what;
    }
    layer_audio empty("empty", 0);
    EXPECT_EQ(empty.get_selected_zones_reverse(), -2);
    EXPECT_EQ(empty.get_selected_zones_switch(), -1);
}

TEST(LayerZoneEdit, UndoAndRedoOfZoneEdits) {
    edit_layer e;
    const std::vector<int32_t> all{60, 61, 62, 63};
    e.layer.undo_zones(); // nothing saved yet
    e.layer.redo_zones();
    EXPECT_EQ(e.keys(), all);

    e.layer.save_undo_zones();
    e.layer.redo_zones(); // right after a snapshot: nothing to redo
    EXPECT_EQ(e.keys(), all);

    // Edit, undo, redo, several times over, each a new snapshot.
    e.layer.remove_all_audio_zones();
    EXPECT_EQ(e.keys(), std::vector<int32_t>{62});
    e.layer.set_modified(false);
    e.layer.undo_zones();
    EXPECT_EQ(e.keys(), all) << "the removed zones come back as copies";
    EXPECT_FALSE(e.layer.is_modified());
    EXPECT_EQ(e.layer.get_default_section()->per_key[60].size(), 1u) << "sections see the zones again";
    e.layer.undo_zones();
    EXPECT_EQ(e.keys(), all) << "one step deep";
    e.layer.redo_zones();
    EXPECT_EQ(e.keys(), std::vector<int32_t>{62});
    e.layer.undo_zones();
    EXPECT_EQ(e.keys(), all);

    e.select({true, false, false, false});
    e.layer.assign_selected_zones_to_section(e.b);
    EXPECT_EQ(e.sections(), (std::vector<int32_t>{e.b, e.a, 0, e.b}));
    EXPECT_EQ(e.selected(), (std::vector<bool>{false, false, false, false})) << "b is not shown";
    EXPECT_EQ(e.layer.find_section(e.b)->per_key[60].size(), 1u);
    e.layer.undo_zones();
    EXPECT_EQ(e.sections(), (std::vector<int32_t>{0, e.a, 0, e.b}));
    e.layer.redo_zones();
    EXPECT_EQ(e.sections(), (std::vector<int32_t>{e.b, e.a, 0, e.b}));

    // The snapshot is a copy: later edits of the live zones do not reach it.
    e.layer.undo_zones();
    e.layer.get_zones().front()->set_name("edited");
    e.layer.redo_zones();
    e.layer.undo_zones();
    EXPECT_EQ(e.layer.get_zones().front()->get_name(), "edited");

    e.layer.clear_undo();
    e.layer.redo_zones();
    e.layer.undo_zones();
    EXPECT_FALSE(e.layer.has_undo());
    EXPECT_FALSE(e.layer.has_redo());
    EXPECT_EQ(e.sections(), (std::vector<int32_t>{0, e.a, 0, e.b}));
}

TEST(LayerZoneEdit, ReplacingASectionsZonesAndRemovingThemAll) {
    edit_layer e;
    e.select({true, false, false, false});
    e.layer.replace_section_zones_with_selected(e.a);
    EXPECT_EQ(e.keys(), (std::vector<int32_t>{60, 62, 63}));
    EXPECT_EQ(e.sections(), (std::vector<int32_t>{e.a, 0, e.b}));
    EXPECT_EQ(e.layer.find_section(e.a)->per_key[61].size(), 0u);
    e.layer.undo_zones();
    EXPECT_EQ(e.keys(), (std::vector<int32_t>{60, 61, 62, 63}));

    const auto first = e.layer.get_first_audio_zone();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->get_key_low(), 60);
    e.layer.remove_zone_locked(424242); // an id nobody has: nothing goes
    EXPECT_EQ(e.keys().size(), 4u);
    e.layer.remove_all_zones();
    EXPECT_TRUE(e.keys().empty());
    EXPECT_FALSE(e.layer.get_first_audio_zone());
    EXPECT_EQ(e.layer.get_remember_count(), 0u);
    e.layer.undo_zones();
    EXPECT_EQ(e.keys().size(), 4u);
    EXPECT_EQ(e.layer.get_remember_count(), 3u) << "every audio zone pinned again";
}

} // namespace
