#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_fixture.h"

namespace {

using import_test::import_rig;
using import_test::zone_row;
using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using dsp::sampler::zone;

constexpr int32_t sample = zone::play_sample;

std::vector<int32_t> keys_of(const std::vector<zone_row>& rows) {
    std::vector<int32_t> keys;
    for (const zone_row& r : rows) keys.push_back(r.low);
    return keys;
}

TEST(ImportLayouts, MultiKeyPlacesEachFileOnItsNamedKey) {
    import_rig rig;
    rig.import(rig.wavs({"E3.wav", "C3.wav", "D3.wav"}), 0x201);
    // Files go in name order; without a section the velocities start at 1.
    EXPECT_EQ(rig.zones(), (std::vector<zone_row>{{"C3.wav", 60, 60, 60, 1, 127, 0, true, sample},
                                                   {"D3.wav", 62, 62, 62, 1, 127, 0, true, sample},
                                                   {"E3.wav", 64, 64, 64, 1, 127, 0, true, sample}}));
    EXPECT_TRUE(rig.sections().empty());
    EXPECT_TRUE(rig.layer.get_flags() & layer_audio::flag_show_unsectioned);
    EXPECT_TRUE(rig.alerts().empty());

    // With a section: the next free number of "* untitled new section", velocities from 0.
    rig.import(rig.wavs({"F3.wav"}), 0x202);
    rig.import(rig.wavs({"G3.wav"}), 0x202);
    ASSERT_EQ(rig.sections().size(), 2u);
    EXPECT_EQ(rig.sections()[0]->get_name(), "* untitled new section 1");
    EXPECT_EQ(rig.sections()[1]->get_name(), "* untitled new section 2");
    EXPECT_TRUE(rig.sections()[1]->has_flag(keygroup::flag_shown));
    const std::vector<zone_row> zones = rig.zones();
    EXPECT_EQ(zones.back(), (zone_row{"G3.wav", 67, 67, 67, 0, 127, rig.sections()[1]->get_id(), true, sample}));
    EXPECT_FALSE(zones.front().selected) << "each import selects only its own zones";
}

TEST(ImportLayouts, MultiKeyNamesWithoutKeyAreNamedInOneAlert) {
    import_rig rig;
    rig.import(rig.wavs({"C3.wav", "Loop 200.wav", "D3.wav"}), 0x201);
    EXPECT_EQ(keys_of(rig.zones()), (std::vector<int32_t>{60, 62}));
    EXPECT_EQ(rig.refused(), (std::vector<std::string>{"Loop 200.wav: no key in the file name"}));
    const auto alerts = rig.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Holvo Oberlune");
    EXPECT_EQ(alerts[0].message, "Not all files have been imported! Please check your imported files.\n\n"
                                 "Loop 200.wav: no key in the file name");
}

TEST(ImportLayouts, ChromaticRisesFromTheStartKeyThroughTheKeyFilter) {
    struct chromatic_case {
        int32_t word, key;
        std::size_t files;
        std::vector<int32_t> keys;
    } cases[] = {
        {0x301, 126, 3, {126, 127, 0}},
        {0x311, 61, 4, {62, 64, 65, 67}},     // white keys from C#3
        {0x321, 60, 6, {61, 63, 66, 68, 70, 73}}, // black keys
        {0x321, 127, 2, {1, 3}},              // past the top, on from key 0
        {0x301, -5, 2, {0, 1}},
    };
    for (const chromatic_case& c : cases) {
        import_rig rig;
        std::vector<quendel::filez::sample_url> urls;
        for (std::size_t i = 0; i < c.files; ++i) urls.push_back(rig.wav("f" + std::to_string(i) + ".wav"));
        rig.import(urls, c.word, c.key);
        EXPECT_EQ(keys_of(rig.zones()), c.keys) << std::hex << c.word << std::dec << " from " << c.key;
        for (const zone_row& r : rig.zones()) EXPECT_EQ(r.root, r.low);
        EXPECT_TRUE(rig.sections().empty());
    }
}

TEST(ImportLayouts, ChromaticSectionsPerZoneTakeTheStemAndMayRepeat) {
    import_rig rig;
    rig.import({rig.wav("Kick.wav"), rig.wav("Kick.aif")}, 0x302, 36);
    const auto sections = rig.sections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0]->get_name(), "* Kick");
    EXPECT_EQ(sections[1]->get_name(), "* Kick");
    const auto zones = rig.zones();
    ASSERT_EQ(zones.size(), 2u);
    // "Kick.aif" sorts first.
    EXPECT_EQ(zones[0], (zone_row{"Kick.aif", 36, 36, 36, 0, 127, sections[0]->get_id(), true, sample}));
    EXPECT_EQ(zones[1].section, sections[1]->get_id());
    EXPECT_FALSE(rig.layer.get_flags() & layer_audio::flag_show_unsectioned);
}

TEST(ImportLayouts, OneKeyStacksTheFilesAsVelocityLayers) {
    struct one_key_case {
        int32_t word, key;
        std::vector<std::pair<int32_t, int32_t>> velocities; // in name order
        int32_t zone_key;
        bool section;
    } cases[] = {
        {0x402, 48, {{96, 127}, {64, 95}, {32, 63}, {0, 31}}, 48, false}, // first velocity loudest
        {0x401, 48, {{0, 31}, {32, 63}, {64, 95}, {96, 127}}, 48, false},
        {0x401, 200, {{0, 31}, {32, 63}, {64, 95}, {96, 127}}, 0, false},
        {0x401, -1, {{0, 31}, {32, 63}, {64, 95}, {96, 127}}, 0, false},
        {0x403, 50, {{0, 31}, {32, 63}, {64, 95}, {96, 127}}, 50, true},
    };
    for (const one_key_case& c : cases) {
        import_rig rig;
        rig.import(rig.wavs({"a.wav", "b.wav", "c.wav", "d.wav"}), c.word, c.key);
        const auto zones = rig.zones();
        ASSERT_EQ(zones.size(), 4u);
        for (std::size_t i = 0; i < zones.size(); ++i) {
            EXPECT_EQ(std::make_pair(zones[i].velocity_low, zones[i].velocity_high), c.velocities[i]) << std::hex << c.word;
            EXPECT_EQ(zones[i].low, c.zone_key);
            EXPECT_EQ(zones[i].high, c.zone_key);
        }
        EXPECT_EQ(rig.sections().size(), c.section ? 1u : 0u);
        if (c.section) {
            EXPECT_EQ(rig.sections()[0]->get_name(), "* untitled new section 1");
            EXPECT_EQ(zones[0].section, rig.sections()[0]->get_id());
        }
    }
}

TEST(ImportLayouts, OneKeyTakesAtMost128VelocityLayers) {
    import_rig rig;
    std::vector<quendel::filez::sample_url> urls;
    for (int i = 0; i < 130; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "v%03d.wav", i);
        urls.push_back(rig.wav(name));
    }
    rig.import(urls, 0x401, 60);
    const auto zones = rig.zones();
    ASSERT_EQ(zones.size(), 128u);
    for (std::size_t i = 0; i < zones.size(); ++i) {
        EXPECT_EQ(zones[i].velocity_low, int32_t(i));
        EXPECT_EQ(zones[i].velocity_high, int32_t(i));
    }
    EXPECT_EQ(rig.refused(), (std::vector<std::string>{"v128.wav: more than 128 velocity layers on one key",
                                                        "v129.wav: more than 128 velocity layers on one key"}));
}

TEST(ImportLayouts, XyzWithoutAlternatesSplitsEachKeyByItsLayers) {
    import_rig rig;
    rig.import(rig.wavs({"PianoX60Y1.wav", "PianoX60Y2.wav", "PianoX62Y1.wav"}), 0x101);
    EXPECT_EQ(rig.zones(), (std::vector<zone_row>{{"PianoX60Y1.wav", 60, 60, 60, 0, 63, 0, true, sample},
                                                   {"PianoX60Y2.wav", 60, 60, 60, 64, 127, 0, true, sample},
                                                   {"PianoX62Y1.wav", 62, 62, 62, 0, 127, 0, true, sample}}));
    EXPECT_TRUE(rig.sections().empty());
    EXPECT_FALSE(rig.layer.get_flags() & layer_audio::flag_show_unsectioned) << "X-Y-Z sets no layer flag";

    import_rig loud;
    loud.import(loud.wavs({"PianoX60Y1.wav", "PianoX60Y2.wav", "PianoX60Y3.wav"}), 0x102);
    const auto zones = loud.zones();
    ASSERT_EQ(zones.size(), 3u);
    EXPECT_EQ(std::make_pair(zones[0].velocity_low, zones[0].velocity_high), std::make_pair(85, 127)) << "Y1 on top";
    EXPECT_EQ(std::make_pair(zones[2].velocity_low, zones[2].velocity_high), std::make_pair(0, 41));
}

TEST(ImportLayouts, XyzAlternatesGetSectionsAndAParentAlternate) {
    import_rig rig;
    rig.import(rig.wavs({"PianoX60Z1.wav", "PianoX60Z2.wav"}), 0x101);
    const keygroup* first = rig.section_named("* Piano 1-1");
    const keygroup* second = rig.section_named("* Piano 1-2");
    const keygroup* parent = rig.section_named("** Piano 1");
    ASSERT_TRUE(first && second && parent);
    EXPECT_TRUE(first->has_flag(keygroup::flag_shown));
    EXPECT_TRUE(second->has_flag(keygroup::flag_shown));
    EXPECT_FALSE(parent->has_flag(keygroup::flag_shown));
    ASSERT_EQ(rig.layer.get_alternates().size(), 1u);
    const dsp::sampler::alternate& group = *rig.layer.get_alternates().begin();
    EXPECT_EQ(group.get_name(), "** Piano 1");
    EXPECT_EQ(group.own_section_id, parent->get_id());
    EXPECT_EQ(parent->get_owner_alternate(), group.get_id());
    EXPECT_EQ(group.main_slots[0].section_id, first->get_id());
    EXPECT_EQ(group.main_slots[1].section_id, second->get_id());
    EXPECT_EQ(group.main_slots[0].flags, 0);
    EXPECT_EQ(group.main_slots[1].flags, 0);
    EXPECT_EQ(group.main_slots[2].section_id, 0);
    const auto zones = rig.zones();
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].section, first->get_id());
    EXPECT_EQ(zones[1].section, second->get_id());
    EXPECT_EQ(std::make_pair(zones[1].velocity_low, zones[1].velocity_high), std::make_pair(0, 127));
    EXPECT_EQ(rig.layer.get_alternate_sections().size(), 1u) << "the layer's rebuild sees the group";
    EXPECT_EQ(rig.layer.get_alternate_sections()[0].members.size(), 2u);

    // A second import of the group takes the next prefix.
    rig.import(rig.wavs({"PianoX61Z1.wav", "PianoX61Z2.wav"}), 0x101);
    EXPECT_NE(rig.section_named("* Piano 2-1"), nullptr);
    EXPECT_NE(rig.section_named("** Piano 2"), nullptr);
}

TEST(ImportLayouts, XyzOneSectionPerVelocityFollowsTheLayerAfterTheReversal) {
    import_rig rig;
    rig.import(rig.wavs({"DrumX40Y1Z1.wav", "DrumX40Y1Z2.wav", "DrumX40Y2Z1.wav", "DrumX40Y2Z2.wav"}), 0x104);
    for (const char* name : {"* Drum 1-1-1", "* Drum 1-1-2", "* Drum 1-2-1", "* Drum 1-2-2"})
        ASSERT_NE(rig.section_named(name), nullptr) << name;
    ASSERT_NE(rig.section_named("** Drum 1-1"), nullptr);
    ASSERT_NE(rig.section_named("** Drum 1-2"), nullptr);
    EXPECT_EQ(rig.layer.get_alternates().size(), 2u);
    // First velocity loudest: Y1 takes the top range, and the sections "-1-z" the lowest.
    const int32_t bottom = rig.section_named("* Drum 1-1-1")->get_id();
    for (const zone_row& z : rig.zones()) {
        if (z.name != "DrumX40Y2Z1.wav") continue;
        EXPECT_EQ(z.section, bottom);
        EXPECT_EQ(std::make_pair(z.velocity_low, z.velocity_high), std::make_pair(0, 63));
    }
}

TEST(ImportLayouts, XyzSelectionIsTheLastGroupsAndKeysFollowTheOffset) {
    import_rig rig;
    rig.import(rig.wavs({"BassX40.wav", "PianoX60.wav"}), 0x101, 0, -12);
    const auto zones = rig.zones();
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].low, 28);
    EXPECT_EQ(zones[1].low, 48);
    EXPECT_FALSE(zones[0].selected) << "the selection is cleared once per group";
    EXPECT_TRUE(zones[1].selected);
}

TEST(ImportLayouts, QuickImportOverlapsTheWholeKeyboard) {
    import_rig rig;
    rig.import(rig.wavs({"one.wav", "two.wav"}), 0x501);
    EXPECT_EQ(rig.zones(), (std::vector<zone_row>{{"one.wav", 60, 0, 127, 1, 127, 0, true, sample},
                                                   {"two.wav", 60, 0, 127, 1, 127, 0, true, sample}}));
    EXPECT_TRUE(rig.layer.get_flags() & layer_audio::flag_show_unsectioned);
}

TEST(ImportLayouts, AFileWithALoopPlaysLoopForward) {
    import_rig rig;
    rig.import({rig.wav("looped.wav", true), rig.wav("plain.wav")}, 0x501);
    const auto zones = rig.zones();
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].play_mode, zone::play_loop_forward);
    EXPECT_EQ(zones[1].play_mode, zone::play_sample);
}

TEST(ImportLayouts, ZonesPlayTheirSampleAndNameItsUrl) {
    import_rig rig;
    const auto url = rig.wav("C3.wav");
    rig.import({url}, 0x201);
    const auto zones = rig.layer.get_zones();
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_TRUE(zones[0]->sample().has_source());
    EXPECT_EQ(zones[0]->sample().get_url(), url.to_string());
    EXPECT_EQ(zones[0]->sample().get_end_frame(), 64);
    EXPECT_EQ(rig.layer.get_default_section()->per_key[60].size(), 1u) << "filed under its key";
}

} // namespace
