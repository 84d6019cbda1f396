#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <memory>
#include <vector>

#include "engine/layer/layer_audio.h"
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

// A zone that leaves the layer while something still reads its sample part (a voice counts the
// part's crossfading source) waits, and goes with the first retirement after it was let go of.
TEST(LayerZones, ARemovedZoneWaitsForWhatStillReadsItsSamplePart) {
    zoned_layer z({true, false});
    audio::counted_hold<audio::audio_sample_source> reader;
    {
        const dsp::sampler::zone_ptr leaving = z.layer.get_zone_by_id(z.ids[0]);
        reader = audio::counted_hold<audio::audio_sample_source>(&leaving->sample().get_source());
    }
    z.layer.remove_zone(z.ids[0]);
    EXPECT_EQ(z.zone_ids(), std::vector<int32_t>{z.ids[1]});
    EXPECT_EQ(z.layer.get_retired_zone_count(), 1u);
    z.layer.clear_undo();
    EXPECT_EQ(z.layer.get_retired_zone_count(), 1u) << "still read";
    reader.reset();
    z.layer.clear_undo();
    EXPECT_EQ(z.layer.get_retired_zone_count(), 0u);
    // An undo step replaced by the next one goes at once when nothing reads it.
    z.layer.save_undo_zones();
    z.layer.save_undo_zones();
    EXPECT_EQ(z.layer.get_retired_zone_count(), 0u);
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

namespace {

using dsp::sampler::alternate;
using dsp::sampler::legato;

// Pins the first page of each listing pre-read, as the disk cache does for a streamed sample.
class pinning_source : public testing_support::paged_test_source {
public:
    pinning_source() : paged_test_source(200000, 1, 4096) {}
    void pre_read(audio::page_reference_list& pages, int64_t first, int64_t frames, bool forward) override {
        calls.push_back({first, frames, forward});
        pages.push_back(get(first));
    }
    using paged_test_source::pre_read;
};

struct region {
    uint64_t first, last;
    bool forward;
    bool operator==(const region&) const = default;
};

std::ostream& operator<<(std::ostream& out, const region& r) {
    return out << "{" << r.first << ", " << r.last << (r.forward ? ", forward}" : ", backward}");
}

// One zone over frames 1000..150000 of a 200000-frame sample (44.1 kHz): the tail after the
// end frame is 50000 frames long, so backward regions are based at 50000.
struct remembering_layer {
    remembering_layer() {
        zone z = test_support::audio_zone(&sample, 0, 60, 60);
        z.sample().set_range(1000, 150000);
        zone_id = layer.add_zone(z);
    }
    zone& the_zone() { return *layer.get_zones().front(); }
    int32_t add_section(float delay_ms, uint32_t flags = 0) {
        auto s = test_support::section(0);
        s->start_delay.set(delay_ms);
        s->set_flags(s->get_flags() | flags);
        return layer.add_keygroup(std::move(s));
    }
    std::vector<region> regions() {
        layer.rebuild_remember_list();
        std::vector<region> out;
        for (const auto& item : layer.get_remember_list())
            out.push_back({item.get_first_frame(), item.get_last_frame(), item.is_forward()});
        return out;
    }
    pinning_source sample;
    layer_audio layer{"layer", 0};
    int32_t zone_id = 0;
};

constexpr uint32_t section_reverse = 0x2;

TEST(LayerRememberList, RegionsCoverEveryStartPath) {
    struct row {
        const char* what;
        void (*setup)(remembering_layer&);
        std::vector<region> expected;
    };
    const row rows[] = {
        {"the zone's start frame", [](remembering_layer&) {}, {{1000, 1000, true}}},
        {"layer section offset 100 ms",
         [](remembering_layer& l) { l.layer.get_default_section()->start_delay.set(100.0f); },
         {{5410, 5410, true}}},
        {"below frame 0 starts at the start frame",
         [](remembering_layer& l) { l.layer.get_default_section()->start_delay.set(-100.0f); },
         {{1000, 1000, true}}},
        {"past the end gets the last frame",
         [](remembering_layer& l) { l.layer.get_default_section()->start_delay.set(9900.0f); },
         {{149999, 149999, true}}},
        {"a random offset widens the region",
         [](remembering_layer& l) { l.layer.get_default_section()->random_start_delay.set(20.0f); },
         {{1000, 1882, true}}},
        {"a reversed zone reads back from its end frame",
         [](remembering_layer& l) { l.the_zone().set_flag(zone::flag_reverse, true); },
         {{50000, 50000, false}}},
        {"a reversed zone in a reversed section reads forwards",
         [](remembering_layer& l) {
             l.the_zone().set_flag(zone::flag_reverse, true);
             l.the_zone().set_section(l.add_section(10.0f, section_reverse));
         },
         {{1441, 1441, true}}},
        {"section offsets add to the layer section's",
         [](remembering_layer& l) {
             l.layer.get_default_section()->start_delay.set(100.0f);
             l.the_zone().set_section(l.add_section(10.0f));
         },
         {{5851, 5851, true}}},
        {"one path per alternate, through its own section",
         [](remembering_layer& l) {
             const int32_t s = l.add_section(0.0f);
             l.the_zone().set_section(s);
             for (float own_delay : {10.0f, 20.0f}) {
                 const int32_t own = l.add_section(own_delay);
                 alternate a("alt", 0, own);
                 a.main_slots[0].section_id = s;
                 l.layer.find_section(own)->set_owner_alternate(l.layer.add_alternate(a));
             }
             l.layer.refresh_sections();
         },
         {{1441, 1441, true}, {1882, 1882, true}}},
    };
    for (const row& r : rows) {
        remembering_layer l;
        r.setup(l);
        EXPECT_EQ(l.regions(), r.expected) << r.what;
    }
}

TEST(LayerRememberList, LegatoEntriesAddShiftedRegionsUnlessBypassed) {
    struct row {
        const char* what;
        bool layer_bypass;
        bool entry_switch;      // bit 0 of the entry's flags
        int32_t second_pair;    // 0: the entry for every section; 1: an entry naming the section as second pair
        std::vector<region> expected;
    };
    // Start offset 50 ms = 2205 frames, random range +20 ms = 882 frames.
    const row rows[] = {
        {"the entry for every section", false, false, 0, {{1441, 1441, true}, {3646, 4528, true}}},
        {"legato bypassed on the layer", true, false, 0, {{1441, 1441, true}}},
        {"the entry's own switch", false, true, 0, {{1441, 1441, true}}},
        {"an entry naming the section as second pair", false, false, 1, {{1441, 1441, true}, {3646, 4528, true}}},
        {"the second pair while bypassed", true, false, 1, {{1441, 1441, true}}},
    };
    for (const row& r : rows) {
        remembering_layer l;
        const int32_t s = l.add_section(10.0f);
        l.the_zone().set_section(s);
        legato entry("entry", 0);
        entry.attached_id = r.second_pair ? 424242 : -1;
        if (r.second_pair) entry.second_down_id = s;
        entry.random_start_range.set(20.0f);
        entry.flags = r.entry_switch ? legato::flag_bypass : 0;
        l.layer.add_legato(entry);
        l.layer.set_legato_bypass(r.layer_bypass);
        EXPECT_EQ(l.regions(), r.expected) << r.what;
    }
}

TEST(LayerRememberList, AStreamedSamplesStartPagesArePinnedBeforeANotePlays) {
    remembering_layer l;
    ASSERT_EQ(l.layer.get_remember_count(), 1u);
    const auto& item = *l.layer.get_remember_list().begin();
    ASSERT_FALSE(item.get_pages().empty()) << "the pages stay resident while the item lives";
    ASSERT_FALSE(l.sample.calls.empty());
    EXPECT_EQ(l.sample.calls.back().first, 1000);
    EXPECT_TRUE(l.sample.calls.back().forward);

    // Reversing one zone rebuilds only its own items, now backwards from the end frame.
    l.layer.get_zones().front()->set_flag(zone::flag_selected, true);
    l.sample.calls.clear();
    l.layer.set_selected_zones_reverse(true);
    ASSERT_EQ(l.sample.calls.size(), 1u);
    EXPECT_EQ(l.sample.calls[0].first, 200000 - 1 - 50000);
    EXPECT_FALSE(l.sample.calls[0].forward);
    EXPECT_EQ(l.layer.get_remember_count(), 1u);
}

} // namespace
