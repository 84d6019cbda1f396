// The mapping menu's zone, list-selection and create commands on a real layer, with the events
// each sends.
#include <gtest/gtest.h>

#include "editor/menus/keygroups_options.h"
#include "editor/menus/typed_menus.h"
#include "keygroups_menu_fixture.h"

namespace {

using keygroups_test::event;
using keygroups_test::fixture;
using keygroups_test::zone;
using VST::quendel::keygroups_options;

constexpr int32_t refresh = 0x10000;

TEST(KeygroupsCommands, CopyAndClassicModeSendNothingPasteOfNothingOnlyDeselects) {
    fixture f;
    const int32_t s = f.add_section("s");
    f.add_zone(s, 10, 20, true);
    ASSERT_TRUE(f.choose("copy"));
    ASSERT_TRUE(f.choose("special / classic alternate mode"));
    EXPECT_TRUE(f.listener().events.empty());
    EXPECT_EQ(f.layer->get_zone_count(), 1u);

    fixture g;
    g.add_zone(0, 10, 20, true);
    g.menu->prepare(nullptr, {});
    // The clipboard is empty, so the item is disabled in the pop-up: run it as the base would.
    auto* paste = platform::option_menu::find_item_if(g.menu->items().first(), nullptr, 5, VST::quendel::command_equals);
    ASSERT_NE(paste, nullptr);
    g.menu->item_selected(g.frame.frame, paste);
    EXPECT_EQ(g.layer->get_zone_count(), 1u);
    EXPECT_EQ(g.selected_zone_count(), 0);
    EXPECT_EQ(g.listener().ids(), std::vector<int32_t>{refresh});
}

TEST(KeygroupsCommands, CreateMakesAnEmptyNumberedSectionAndReportsIt) {
    fixture f;
    f.add_zone(0, 10, 20, false);
    ASSERT_TRUE(f.choose("create new section for selected audio files(s)"));
    ASSERT_NE(f.section_named("untitled new section 1"), nullptr);
    const int32_t id = f.section_named("untitled new section 1")->get_id();
    EXPECT_EQ(f.layer->get_zones()[0]->get_section_id(), 0) << "nothing selected, nothing moved";
    EXPECT_EQ(f.listener().events,
              (std::vector<event>{{0x10001, id}, {0x1001E, 0}, {refresh, 0}, {0x1003C, 0}}));
    f.layer->get_zones()[0]->set_flag(zone::flag_selected, true);
    ASSERT_TRUE(f.choose("create new section for selected audio files(s)"));
    ASSERT_NE(f.section_named("untitled new section 2"), nullptr);
    EXPECT_EQ(f.layer->get_zones()[0]->get_section_id(), f.section_named("untitled new section 2")->get_id());
    EXPECT_TRUE(f.layer->has_undo()) << "the move takes an undo snapshot";
}

TEST(KeygroupsCommands, OneSectionForEverySelectedZoneNamedAfterIt) {
    fixture f;
    zone& first = f.add_zone(0, 10, 20, true, "Piano C3");
    zone& second = f.add_zone(0, 30, 40, true, "Piano C3");
    zone& left = f.add_zone(0, 50, 60, false, "Piano C4");
    ASSERT_TRUE(f.choose("create sections for every selected audio file"));
    EXPECT_EQ(f.section_names(), (std::vector<std::string>{"Piano C3 1", "Piano C3 2"}));
    EXPECT_EQ(first.get_section_id(), f.section_named("Piano C3 1")->get_id());
    EXPECT_EQ(second.get_section_id(), f.section_named("Piano C3 2")->get_id());
    EXPECT_EQ(left.get_section_id(), 0);
    EXPECT_FALSE(left.is_selected());
    EXPECT_FALSE(f.layer->has_undo());
    EXPECT_EQ(f.listener().ids(), (std::vector<int32_t>{0x1001E, refresh, 0x1003C}));
}

TEST(KeygroupsCommands, TheListSelectionCommandsSelectTheirRowsAndZones) {
    const struct {
        const char* path;
        std::vector<std::string> listed;
        bool unassigned;
        bool midi;
        int32_t zones;
    } rows[] = {
        {"select all", {"Strings", "Brass"}, true, true, 4},
        {"select unassigned audio files", {}, true, false, 1},
        {"select midi files", {}, false, true, 1},
        {"select section / Brass", {"Brass"}, false, false, 1},
        {"select section / Pair / show all sections", {"Strings"}, false, false, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        fixture f;
        const int32_t strings = f.add_section("Strings", true);
        const int32_t brass = f.add_section("Brass");
        f.add_alternate("Pair", {strings});
        f.add_zone(strings, 10, 20, false);
        f.add_zone(brass, 30, 40, false);
        f.add_zone(0, 50, 60, false);
        f.add_midi_zone(0, false);
        ASSERT_TRUE(f.choose(r.path));
        EXPECT_EQ(f.listed_names(), r.listed);
        EXPECT_EQ((f.layer->get_flags() & keygroups_options::layer_unassigned_selected) != 0, r.unassigned);
        EXPECT_EQ((f.layer->get_flags() & keygroups_options::layer_midi_files_selected) != 0, r.midi);
        EXPECT_EQ(f.selected_zone_count(), r.zones);
        EXPECT_EQ(f.listener().ids(), std::vector<int32_t>{refresh});
    }
}

TEST(KeygroupsCommands, ASectionDeletedSinceThePopUpClearsTheListAndSelectsNoZone) {
    fixture f;
    f.add_section("Strings", true);
    const int32_t gone = f.add_section("Gone");
    f.add_zone(gone, 10, 20, true);
    f.menu->prepare(nullptr, {});
    auto* item = platform::option_menu::find_item_by_pair(f.menu->items().first(), nullptr, {20, gone});
    ASSERT_NE(item, nullptr);
    f.layer->remove_keygroup(gone);
    f.menu->item_selected(f.frame.frame, item);
    EXPECT_TRUE(f.listed_names().empty());
    EXPECT_EQ(f.layer->get_flags() & keygroups_options::layer_unassigned_selected, 0u);
    EXPECT_EQ(f.selected_zone_count(), 0);
    EXPECT_EQ(f.listener().ids(), std::vector<int32_t>{refresh});
}

TEST(KeygroupsCommands, ZonesMoveCopyAndLeaveSectionsButMidiFileZonesStay) {
    fixture f;
    const int32_t strings = f.add_section("Strings");
    const int32_t brass = f.add_section("Brass");
    zone& audio = f.add_zone(strings, 10, 20, true, "violin");
    zone& midi = f.add_midi_zone(strings, true);
    ASSERT_TRUE(f.choose("copy audio file(s) to section / Brass"));
    int32_t in_brass = 0;
    for (const auto& z : f.layer->get_zones())
        if (z->get_section_id() == brass) {
            ++in_brass;
            EXPECT_EQ(z->get_name().rfind("copy of ", 0), 0u) << z->get_name();
        }
    EXPECT_GE(in_brass, 1);
    EXPECT_EQ(audio.get_section_id(), strings);
    audio.set_flag(zone::flag_selected, true);
    midi.set_flag(zone::flag_selected, true);
    ASSERT_TRUE(f.choose("remove from section(s)"));
    EXPECT_EQ(audio.get_section_id(), 0);
    EXPECT_EQ(midi.get_section_id(), strings) << "MIDI-file zones keep their section";
    audio.set_flag(zone::flag_selected, true);
    ASSERT_TRUE(f.choose("move audio file(s) to section / Brass"));
    EXPECT_EQ(audio.get_section_id(), brass);
}

TEST(KeygroupsCommands, VelocitiesInvertAndRootKeysMoveWithAnUndo) {
    fixture f;
    zone& z = f.add_zone(0, 40, 60, true);
    z.set_velocity_low(10);
    z.set_velocity_high(100);
    ASSERT_TRUE(f.choose("special / invert selected zone(s) velocity"));
    EXPECT_EQ(z.get_velocity_low(), 27);
    EXPECT_EQ(z.get_velocity_high(), 117);
    EXPECT_EQ(f.listener().ids(), std::vector<int32_t>{refresh});
    ASSERT_TRUE(f.choose("root key / root key up"));
    EXPECT_EQ(z.get_root_key(), 60);
    EXPECT_TRUE(f.layer->has_undo());
    f.listener().events.clear();
    ASSERT_TRUE(f.choose("undo"));
    EXPECT_EQ(f.listener().ids(), (std::vector<int32_t>{0x1003B, refresh}));
    EXPECT_EQ(f.layer->get_zones()[0]->get_root_key(), 40);
}

// The sample (1000 frames, no loop) is read again for the selected zones only: their range
// comes back whole and a loop the file does not have goes, with the loop play mode.
TEST(KeygroupsCommands, RenewingFileInformationReadsTheSelectedZonesSamplesAgain) {
    fixture f;
    zone& selected = f.add_zone(0, 10, 20, true);
    zone& other = f.add_zone(0, 30, 40, false);
    f.add_midi_zone(0, true);
    for (zone* z : {&selected, &other}) {
        z->set_play_mode(zone::play_loop_forward);
        z->sample().set_range(100, 500);
    }
    ASSERT_TRUE(f.choose("special / update selected audio file(s) information"));
    EXPECT_EQ(selected.get_play_mode(), zone::play_sample);
    EXPECT_EQ(selected.sample().get_start_frame(), 0);
    EXPECT_EQ(selected.sample().get_end_frame(), 1000);
    EXPECT_EQ(selected.sample().slices().get_length(), 1000);
    EXPECT_EQ(other.get_play_mode(), zone::play_loop_forward);
    EXPECT_EQ(other.sample().get_start_frame(), 100);
    EXPECT_EQ(f.listener().ids(), std::vector<int32_t>{refresh});
}

TEST(KeygroupsCommands, CutAndDeleteClearTheViewsFirstAndAskBeforeDeleting) {
    fixture f;
    f.add_zone(0, 10, 20, true);
    f.frame.responder.queue_alert_answer(1); // No
    ASSERT_TRUE(f.choose("delete"));
    EXPECT_EQ(f.layer->get_zone_count(), 1u);
    ASSERT_EQ(f.alert_texts().size(), 1u);
    EXPECT_EQ(f.alert_texts()[0], "Holvo Oberlune: Are you sure to delete the selected File(s)?");
    ASSERT_TRUE(f.choose("cut"));
    EXPECT_EQ(f.layer->get_zone_count(), 0u);
    EXPECT_EQ(f.first->clip.get_zones().size(), 1u);
    EXPECT_EQ(f.listener().ids(), (std::vector<int32_t>{0x1003B, refresh, 0x1003B, refresh}));
    ASSERT_TRUE(f.choose("paste"));
    EXPECT_EQ(f.layer->get_zone_count(), 1u);
    EXPECT_EQ(f.layer->get_zones()[0]->get_key_low(), 10) << "pasted at the clipboard's own key";
}

} // namespace
