#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/layer/layer_audio.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/mixer_channel.h"
#include "engine/project/project.h"
#include "layer_fixtures.h"
#include "ui/scripted_back_end.h"

namespace {

using dsp::sampler::alternate;
using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using dsp::sampler::legato;
using dsp::sampler::zone;

TEST(LayerSections, UniqueNamesStartAboveTheHighestNumberInUse) {
    const std::string p = "untitled new section";
    struct row {
        const char* what;
        std::vector<std::string> names;
        std::string expected;
    };
    const row rows[] = {
        {"none yet", {}, p + " 1"},
        {"above the highest", {p + " 3", p + " 30"}, p + " 31"},
        {"digits read as far as they go; a longer name takes the candidate", {p + " 3", p + " 4b"}, p + " 5"},
        {"a name that only begins with the candidate", {p + " 1x"}, p + " 2"},
        {"the prefix alone and other names do not count", {"piano", p, p + "x"}, p + " 1"},
        {"the character after the prefix is skipped unread", {p + "_7"}, p + " 7"},
    };
    for (const row& r : rows) {
        layer_audio layer("layer", 0);
        for (const std::string& name : r.names) layer.add_keygroup(test_support::section(0, name));
        EXPECT_EQ(layer.make_unique_name(p), r.expected) << r.what;
    }

    // Alternates and legato entries are named over their own lists.
    layer_audio layer("layer", 0);
    layer.add_keygroup(test_support::section(0, "untitled new alternate 4"));
    layer.add_alternate(alternate("untitled new alternate 2", 0, 0));
    layer.add_legato(legato("untitled new legato 9", 0));
    EXPECT_EQ(layer.make_unique_alternate_name("untitled new alternate"), "untitled new alternate 3");
    EXPECT_EQ(layer.make_unique_legato_name("untitled new legato"), "untitled new legato 10");
    EXPECT_EQ(layer.make_unique_module_name("LFO #"), "LFO # 1");
}

// Two ordinary sections a and b, neither edit-selected unless the row says so.
struct two_sections {
    two_sections() {
        a = layer.add_keygroup(test_support::section(0, "a"));
        b = layer.add_keygroup(test_support::section(0, "b"));
        for (keygroup& s : layer.get_sections()) s.set_flag(keygroup::flag_edit_selected, false);
    }
    keygroup& sa() { return *layer.find_section(a); }
    keygroup& sb() { return *layer.find_section(b); }
    layer_audio layer{"layer", 0};
    int32_t a = 0;
    int32_t b = 0;
};

TEST(LayerSections, GettersOfTheEditSelectedSectionsAnswerNoneDifferingOrCommon) {
    struct row {
        const char* what;
        int selected; // 0 none, 1 a, 2 both
        float db_a, db_b;
        bool mute_a, mute_b;
        int32_t output_a, output_b;
        int32_t key_a, key_b;
        float volume, mute;
        int32_t output, key;
    };
    const row rows[] = {
        {"none selected", 0, -6, -6, true, true, 1, 1, 30, 30, -2.0f, -2.0f, -2, -2},
        {"equal", 2, -6, -6, true, true, 1, 1, 30, 30, 114.0f / 132.0f, 1.0f, 1, 30},
        {"differing", 2, -6, 0, true, false, 1, 2, 30, 31, -1.0f, 0.5f, -1, -3},
        {"only a", 1, -6, 0, false, true, 3, 2, 30, 31, 114.0f / 132.0f, 0.0f, 3, 30},
    };
    for (const row& r : rows) {
        two_sections t;
        t.sa().set_volume_db(r.db_a);
        t.sb().set_volume_db(r.db_b);
        t.sa().set_flag(keygroup::flag_filter_on, r.mute_a);
        t.sb().set_flag(keygroup::flag_filter_on, r.mute_b);
        t.sa().output_channel = r.output_a;
        t.sb().output_channel = r.output_b;
        t.sa().keyswitch_key = r.key_a;
        t.sb().keyswitch_key = r.key_b;
        if (r.selected >= 1) t.sa().set_flag(keygroup::flag_edit_selected, true);
        if (r.selected >= 2) t.sb().set_flag(keygroup::flag_edit_selected, true);
        EXPECT_FLOAT_EQ(t.layer.get_selected_sections_volume(), r.volume) << r.what;
        EXPECT_FLOAT_EQ(t.layer.get_selected_sections_switch_40(), r.mute) << r.what;
        EXPECT_EQ(t.layer.get_selected_sections_output(), r.output) << r.what;
        EXPECT_EQ(t.layer.get_selected_sections_keyswitch_key(), r.key) << r.what;
    }
}

TEST(LayerSections, SettersWriteEveryEditSelectedSection) {
    two_sections t;
    t.sa().set_flag(keygroup::flag_edit_selected, true);
    t.layer.set_modified(false);
    t.layer.set_selected_sections_volume(114.0f / 132.0f);
    t.layer.set_selected_sections_voice_limit(-0.5f);
    t.layer.set_selected_sections_envelope_attack_curve(1.5f);
    t.layer.set_selected_sections_section_delay_time(1.0f);
    t.layer.set_selected_sections_play_direction(3);
    t.layer.set_selected_sections_play_direction(7); // not a direction: nothing
    t.layer.set_selected_sections_hand_mode(5);
    EXPECT_TRUE(t.layer.is_modified());
    EXPECT_NEAR(t.sa().volume().get_value().get_db(), -6.0f, 1e-3f);
    EXPECT_EQ(t.sa().polyphony.get(), 1);
    EXPECT_EQ(t.sa().envelope().attack_curve.get(), 100.0f);
    EXPECT_EQ(t.sa().output_delay.get_ms(), 5000.0f);
    EXPECT_EQ(t.sa().get_play_direction(), 3);
    EXPECT_EQ(t.sa().get_hand_mode(), 5);
    EXPECT_TRUE(t.layer.has_hand_sections());
    EXPECT_EQ(t.sb().volume().get_value().get_db(), 0.0f) << "b is not edit-selected";
    EXPECT_EQ(t.sb().get_play_direction(), 1);

    // Switches the layer section has not: unavailable while it is edit-selected.
    t.layer.get_default_section()->set_flag(keygroup::flag_edit_selected, true);
    t.layer.set_selected_sections_switch_8(1.0f);
    t.layer.set_selected_sections_envelope_switch_2(1.0f);
    EXPECT_FALSE(t.sa().has_flag(keygroup::flag_own_filter));
    EXPECT_EQ(t.sa().envelope().options & 0x2, 0);
    EXPECT_EQ(t.layer.get_selected_sections_switch_8(), -2.0f);
    EXPECT_EQ(t.layer.get_selected_sections_envelope_switch_2(), -2.0f);
    EXPECT_EQ(t.layer.get_selected_sections_keyswitch_mode(), -2);
    t.layer.set_selected_sections_envelope_switch_1(1.0f);
    EXPECT_EQ(t.layer.get_selected_sections_envelope_switch_1(), 1.0f);
}

TEST(LayerSections, KeyswitchSettersShareOneModePerKey) {
    two_sections t;
    t.sb().keyswitch_key = 40;
    t.sb().keyswitch_mode = 2;
    t.sb().set_flag(keygroup::flag_keyswitch_on, true);
    t.layer.refresh_sections();
    t.sa().set_flag(keygroup::flag_edit_selected, true);

    t.layer.set_selected_sections_keyswitch_active(1.0f);
    const int32_t before = t.layer.get_zone_change_count();
    t.layer.set_selected_sections_keyswitch_key(40);
    EXPECT_EQ(t.sa().keyswitch_mode, 2) << "the key brings its mode";
    EXPECT_EQ(t.layer.get_zone_change_count(), before + 1);
    t.layer.set_selected_sections_keyswitch_mode(1);
    EXPECT_EQ(t.sb().keyswitch_mode, 1) << "every section on the key";
    EXPECT_EQ(t.layer.get_keyswitch_engine().get_key_mode(40), 1);
    EXPECT_EQ(t.layer.get_selected_sections_keyswitch_mode(), 1);

    t.sa().set_flag(keygroup::flag_keyswitch_muted, true);
    t.layer.set_selected_sections_keyswitch_active(0.5f);
    EXPECT_FALSE(t.sa().has_flag(keygroup::flag_keyswitch_on));
    EXPECT_FALSE(t.sa().has_flag(keygroup::flag_keyswitch_muted));
}

// Sections: m1 and m2 in alternate x (own section o), f free; zones on f and on m1.
struct alternate_layer {
    alternate_layer() {
        m1 = layer.add_keygroup(test_support::section(0, "m1"));
        m2 = layer.add_keygroup(test_support::section(0, "m2"));
        f = layer.add_keygroup(test_support::section(0, "f"));
        o = layer.add_keygroup(test_support::section(0, "o"));
        alternate a("x", 0, o);
        a.main_slots[0].section_id = m1;
        a.counter_slots[3].section_id = m2;
        x = layer.add_alternate(a);
        layer.find_section(o)->set_owner_alternate(x);
        layer.add_zone(test_support::audio_zone(&sample, f, 60, 60));
        layer.add_zone(zone(test_support::zone_keys(m1, 61, 61), midi::midi_region_ex(), nullptr));
        layer.refresh_sections();
        for (keygroup& s : layer.get_sections()) s.set_flag(keygroup::flag_edit_selected | keygroup::flag_shown, false);
    }
    std::vector<std::string> flagged(uint32_t flag) const {
        std::vector<std::string> out;
        for (const keygroup& s : layer.get_sections())
            if (flag == 0 || s.has_flag(flag)) out.push_back(s.get_name());
        return out;
    }
    std::vector<std::string> names() const { return flagged(0); }
    testing_support::paged_test_source sample{1000, 1, 256};
    layer_audio layer{"layer", 0};
    int32_t m1 = 0, m2 = 0, f = 0, o = 0, x = 0;
};

TEST(LayerSections, SelectionsAndCountsOverAlternates) {
    using names = std::vector<std::string>;
    struct row {
        const char* what;
        void (*apply)(alternate_layer&);
        names edit_selected;
    };
    const row rows[] = {
        {"an alternate's sections", [](alternate_layer& l) { l.layer.select_alternate_sections_for_editing(l.x); },
         {"m1", "m2"}},
        {"an alternate nobody has", [](alternate_layer& l) { l.layer.select_alternate_sections_for_editing(4242); }, {}},
        {"free sections", [](alternate_layer& l) { l.layer.select_free_sections_for_editing(); }, {"f"}},
        {"alternate members", [](alternate_layer& l) { l.layer.select_alternate_members_for_editing(); }, {"m1", "m2"}},
        {"members, then deselected",
         [](alternate_layer& l) {
             l.layer.select_alternate_members_for_editing();
             l.layer.deselect_alternate_sections_for_editing(l.x);
         },
         {}},
        {"an empty edit selection falls to the layer section", [](alternate_layer& l) { l.layer.ensure_edit_selection(); },
         {"layer"}},
    };
    for (const row& r : rows) {
        alternate_layer l;
        r.apply(l);
        EXPECT_EQ(l.flagged(keygroup::flag_edit_selected), r.edit_selected) << r.what;
    }

    alternate_layer l;
    l.layer.select_sections_in_alternate(l.x);
    EXPECT_EQ(l.flagged(keygroup::flag_shown), (names{"m1", "m2"}));
    l.layer.find_section(l.m2)->set_flag(keygroup::flag_shown, false);
    EXPECT_EQ(l.layer.count_sections_in_alternate(l.x), 2);
    EXPECT_EQ(l.layer.count_selected_sections_in_alternate(l.x), 1);
    EXPECT_EQ(l.layer.count_sections_in_alternate(4242), 0);
    EXPECT_EQ(l.layer.count_free_sections(), 1);
    EXPECT_EQ(l.layer.count_empty_sections(), 1) << "m2; a MIDI-file zone keeps m1 from being empty";
    EXPECT_FALSE(l.layer.is_default_section_edit_selected());
}

TEST(LayerSections, DeletingListSelectedSections) {
    // Only the layer section: nothing goes, the edit selection is still made sure of.
    layer_audio bare("layer", 0);
    bare.get_default_section()->set_flag(keygroup::flag_edit_selected, false);
    bare.delete_selected_sections();
    EXPECT_EQ(bare.get_sections().size(), 1u);
    EXPECT_TRUE(bare.is_default_section_edit_selected());

    alternate_layer l;
    for (keygroup& s : l.layer.get_sections()) s.set_flag(keygroup::flag_shown, true);
    l.layer.save_undo_zones();
    l.layer.delete_selected_sections();
    EXPECT_EQ(l.names(), (std::vector<std::string>{"layer", "o"})) << "the alternate's own section stays";
    EXPECT_EQ(l.layer.get_zone_count(), 2u) << "the zones stay";
    EXPECT_FALSE(l.layer.has_undo());
    EXPECT_TRUE(l.layer.is_default_section_edit_selected());
}

TEST(LayerSections, DeletingSectionsWithTheirZonesAsksFirst) {
    for (int answer : {1, 0}) { // no, yes
        platform::ui::scripted_back_end script;
        platform::ui::scoped_back_end installed(script);
        script.queue_alert_answer(answer);
        alternate_layer l;
        l.layer.find_section(l.f)->set_flag(keygroup::flag_shown, true);
        l.layer.find_section(l.o)->set_flag(keygroup::flag_shown, true); // not an ordinary section
        l.layer.delete_selected_sections_with_zones(true);
        ASSERT_EQ(script.alerts_asked().size(), 1u);
        const bool yes = answer == 0;
        EXPECT_EQ(l.layer.find_section(l.f) == nullptr, yes);
        EXPECT_NE(l.layer.find_section(l.o), nullptr);
        EXPECT_EQ(l.layer.get_zone_count(), yes ? 1u : 2u);
        EXPECT_EQ(l.layer.get_remember_count(), yes ? 0u : 1u);
    }
}

TEST(LayerSections, DeletingAllSectionsTakesTheirMixerChannels) {
    for (int answer : {1, 0}) {
        platform::ui::scripted_back_end script;
        platform::ui::scoped_back_end installed(script);
        script.queue_alert_answer(answer);
        project owner;
        alternate_layer l;
        l.layer.set_id(7);
        for (int32_t key : {0, l.f, l.o})
            owner.get_mixer().add_channel(std::make_unique<dsp::mixer::channel>(
                dsp::mixer::channel::kind_layer, dsp::mixer::channel::keys{0, 7, key}, dsp::mixer::channel::output_stereo, 1,
                "c" + std::to_string(key), dsp::sampler::audio_channel_info(1)));
        l.layer.delete_all_sections(owner);
        const bool yes = answer == 0;
        EXPECT_EQ(l.names().size(), yes ? 2u : 5u);
        EXPECT_EQ(owner.get_mixer().find_layer_channel(0, 7, l.f) == nullptr, yes);
        EXPECT_NE(owner.get_mixer().find_layer_channel(0, 7, l.o), nullptr) << "not an ordinary section";
        EXPECT_NE(owner.get_mixer().find_layer_channel(0, 7), nullptr) << "the layer's own channel";
        EXPECT_TRUE(l.layer.is_default_section_edit_selected() || !yes);
    }
}

} // namespace
