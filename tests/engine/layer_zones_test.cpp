#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/layer_audio.h"
#include "layer_fixtures.h"
#include "ui/scripted_back_end.h"

namespace {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using dsp::sampler::zone;
using test_support::audio_zone;

// A layer with zones on keys 60, 61 and 62 of the layer section, shown in the mapping view;
// `selected` picks which are selected.
struct zoned_layer {
    explicit zoned_layer(std::vector<bool> selected) {
        for (std::size_t i = 0; i < selected.size(); ++i) {
            zone z = audio_zone(&sample, 0, 60 + int32_t(i), 60 + int32_t(i));
            z.set_flag(zone::flag_selected, selected[i]);
            ids.push_back(layer.add_zone(z));
        }
        layer.refresh_sections();
        layer.set_modified(false);
        changes = layer.get_zone_change_count();
    }
    std::vector<int32_t> zone_ids() const {
        std::vector<int32_t> out;
        for (const auto& z : layer.get_zones()) out.push_back(z->get_id());
        return out;
    }
    testing_support::paged_test_source sample{1000, 1, 256};
    layer_audio layer{"layer", 0};
    std::vector<int32_t> ids;
    int32_t changes = 0;
};

TEST(LayerZones, RemovingAZoneByIdResetsAndMarksEvenWhenNoneHasIt) {
    zoned_layer z({false, false});
    z.layer.remove_zone(z.ids[0]);
    EXPECT_EQ(z.zone_ids(), std::vector<int32_t>{z.ids[1]});
    EXPECT_TRUE(z.layer.zones_changed());
    z.layer.set_modified(false);
    z.layer.remove_zone(424242);
    EXPECT_EQ(z.zone_ids(), std::vector<int32_t>{z.ids[1]});
    EXPECT_TRUE(z.layer.is_modified());
    EXPECT_EQ(z.layer.get_zone_change_count(), z.changes + 2);
}

TEST(LayerZones, DeleteAndTrimAskFirst) {
    struct row {
        const char* what;
        bool trim;
        std::vector<bool> selected;
        int answer; // 0 yes, 1 no, -1 not asked
        std::vector<std::size_t> kept;
    };
    const row rows[] = {
        {"delete, none selected: no question", false, {false, false, false}, -1, {0, 1, 2}},
        {"delete, answered no", false, {true, false, true}, 1, {0, 1, 2}},
        {"delete, answered yes", false, {true, false, true}, 0, {1}},
        {"trim, none selected: no question", true, {false, false, false}, -1, {0, 1, 2}},
        {"trim, answered yes", true, {true, false, true}, 0, {0, 2}},
        {"trim, all selected", true, {true, true, true}, 0, {0, 1, 2}},
    };
    for (const row& r : rows) {
        platform::ui::scripted_back_end script;
        platform::ui::scoped_back_end installed(script);
        if (r.answer >= 0) script.queue_alert_answer(r.answer);
        zoned_layer z(r.selected);
        z.layer.get_default_section()->set_flag(keygroup::flag_shown, true);
        z.layer.set_flags(layer_audio::flag_show_unsectioned);
        r.trim ? z.layer.trim_to_selected_zones() : z.layer.delete_selected_zones();

        const auto asked = script.alerts_asked();
        ASSERT_EQ(asked.size(), r.answer >= 0 ? 1u : 0u) << r.what;
        if (!asked.empty()) {
            EXPECT_EQ(asked[0].title, "Holvo Oberlune");
            EXPECT_EQ(asked[0].message, r.trim ? "Are you sure to trim to the selected Zone(s)?"
                                               : "Are you sure to delete the selected File(s)?");
        }
        std::vector<int32_t> expected;
        for (std::size_t k : r.kept) expected.push_back(z.ids[k]);
        EXPECT_EQ(z.zone_ids(), expected) << r.what;
        const bool edited = r.answer == 0;
        EXPECT_EQ(z.layer.has_undo(), edited) << r.what;
        EXPECT_EQ(z.layer.is_modified(), edited) << r.what << ": marks untouched unless it went ahead";
        EXPECT_EQ(z.layer.get_zone_change_count(), z.changes + (edited ? 1 : 0)) << r.what;
        // The sections are refreshed: the per-key lists hold only what is left.
        const bool kept_61 = std::find(r.kept.begin(), r.kept.end(), 1u) != r.kept.end();
        EXPECT_EQ(z.layer.get_default_section()->per_key[61].size(), kept_61 ? 1u : 0u) << r.what;
    }
}

TEST(LayerZones, TrimKeepsZonesTheMappingViewDoesNotShow) {
    platform::ui::scripted_back_end script;
    platform::ui::scoped_back_end installed(script);
    script.queue_alert_answer(0);
    zoned_layer z({true, false});
    z.layer.clear_flags(layer_audio::flag_show_unsectioned); // zones without section hidden
    z.layer.trim_to_selected_zones();
    EXPECT_EQ(z.zone_ids(), z.ids);
}

TEST(LayerZones, SettingsTable) {
    layer_audio layer("layer", 0);
    struct row {
        float normalized;
        int32_t transpose;
    };
    for (const row r : {row{0.5f, 0}, row{1.0f, 60}, row{-0.5f, -60}, row{0.0f, -60}, row{0.75f, 30}}) {
        layer.set_transpose(r.normalized);
        EXPECT_EQ(layer.get_transpose(), r.transpose) << r.normalized;
    }
    layer.set_transpose_semitones(99);
    EXPECT_EQ(layer.get_transpose(), 60);
    layer.set_key_range_low(20);
    layer.set_key_range_high(100);
    EXPECT_EQ(layer.get_key_low(), 20);
    EXPECT_EQ(layer.get_key_high(), 100);
    layer.set_midi_input(2, -1);
    EXPECT_EQ(layer.get_midi_input_port(), 2);
    EXPECT_EQ(layer.get_midi_input_channel(), -1);
    layer.set_layer_disabled(true);
    EXPECT_TRUE(layer.is_disabled());
    layer.set_layer_disabled(false);
    EXPECT_FALSE(layer.is_disabled());
}

TEST(LayerZones, SectionOptionsOverTheSectionsSelectedForModuleEditing) {
    layer_audio layer("layer", 0);
    layer.get_sections().push_back(test_support::section(3));
    keygroup& own = *layer.get_default_section();
    keygroup& three = *layer.find_section(3);
    struct row {
        const char* what;
        bool own_selected, three_selected, own_a, three_a;
        float expected;
    };
    const row rows[] = {
        {"none selected", false, false, true, true, -2.0f},
        {"all set", true, true, true, true, 1.0f},
        {"all clear", true, true, false, false, 0.0f},
        {"mixed", true, true, true, false, 0.5f},
        {"only the selected count", true, false, true, false, 1.0f},
    };
    for (const row& r : rows) {
        own.set_flag(keygroup::flag_edit_selected, r.own_selected);
        three.set_flag(keygroup::flag_edit_selected, r.three_selected);
        own.set_flag(keygroup::flag_synthesis, r.own_a);
        three.set_flag(keygroup::flag_synthesis, r.three_a);
        EXPECT_FLOAT_EQ(layer.get_section_option_a(), r.expected) << r.what;
    }
    // Only the selected section takes the switch; exactly 1 sets it.
    layer.set_section_option_b(0.999f);
    EXPECT_FALSE(own.has_flag(keygroup::flag_tempo_sync));
    EXPECT_TRUE(three.has_flag(keygroup::flag_tempo_sync));
    layer.set_section_option_b(1.0f);
    EXPECT_TRUE(own.has_flag(keygroup::flag_tempo_sync));
}

TEST(LayerZones, TheRememberListPinsOnlyWhatIsThereAndInUse) {
    {
        zoned_layer released({false, false});
        EXPECT_EQ(released.layer.get_remember_count(), 2u);
        released.layer.release_zone_samples();
        EXPECT_EQ(released.layer.get_remember_count(), 0u);
        released.layer.rebuild_remember_list();
        EXPECT_EQ(released.layer.get_remember_count(), 0u) << "released samples have nothing to pin";
    }
    zoned_layer z({false, false});

    // With the RAM cleaner on, only zones that played keep their pages.
    z.layer.get_zones()[0]->sample().count_play();
    z.layer.set_flags(layer_audio::flag_auto_ram_cleaner);
    z.layer.rebuild_remember_list();
    EXPECT_EQ(z.layer.get_remember_count(), 1u);
    z.layer.reset_auto_ram_cleaner();
    z.layer.rebuild_remember_list();
    EXPECT_EQ(z.layer.get_remember_count(), 0u);
}

TEST(LayerZones, EditingStateResetSelectsTheLayerSection) {
    zoned_layer z({true, true});
    z.layer.get_sections().push_back(test_support::section(4));
    z.layer.find_section(4)->set_flag(keygroup::flag_edit_selected, true);
    z.layer.get_default_section()->set_flag(keygroup::flag_edit_selected, false);
    z.layer.set_flags(0x20 | 0x1000 | 0x8000);
    z.layer.reset_editing_state();
    EXPECT_EQ(z.layer.get_flags() & (0x20u | 0xF000u), 0u);
    EXPECT_TRUE(z.layer.get_default_section()->has_flag(keygroup::flag_edit_selected));
    EXPECT_FALSE(z.layer.find_section(4)->has_flag(keygroup::flag_edit_selected));
    for (const auto& zone_ref : z.layer.get_zones()) EXPECT_FALSE(zone_ref->is_selected());
}

} // namespace
