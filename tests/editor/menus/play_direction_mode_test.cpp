// The play direction menu on a real layer with two sections: directions and hands of the
// selected sections, the split and repetition notes by name and octave, none or learned.
#include "editor/menus/play_direction_mode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "modulation/midi_message.h"

#include "routing_menu_fixture.h"

namespace {

using VST::quendel::play_direction_mode;

// The checked lines of a tree.
std::string play_checked(const std::string& tree) {
    std::string out;
    for (std::size_t at = 0; at < tree.size();) {
        const std::size_t end = tree.find('\n', at);
        const std::string line = tree.substr(at, end - at + 1);
        if (line.find("[x]") != std::string::npos) out += line;
        at = end + 1;
    }
    return out;
}

struct play_case : routing_test::routing_fixture {
    play_case() {
        layer->set_split_note(60);
        layer->set_repetition_note(-1);
        select_sections({a, b});
        for (int32_t id : {a, b}) {
            section(id).set_play_direction(1);
            section(id).set_hand_mode(4);
        }
    }
};

TEST(PlayDirectionMode, TheNotesShowInTheTitlesAndTheirItemsAreChecked) {
    play_case f;
    play_direction_mode m(nullptr, f.engine);
    const std::string tree = f.opened(m);
    EXPECT_EQ(play_checked(tree),
              "[x] upwards & downwards\n[x] left & right hand\n  [x] C >\n    [x] C 3\n  [x]  -- \n")
        << tree;
    EXPECT_NE(tree.find("[ ] keyboard split note (C3) >\n"), std::string::npos);
    EXPECT_NE(tree.find("[ ] repetition note (--) >\n"), std::string::npos);
    EXPECT_EQ(m.get_text(), "up & down / left & right");

    ASSERT_NE(routing_test::item_at(m, "keyboard split note (C3) / G / G 8"), nullptr);
    EXPECT_EQ(routing_test::item_at(m, "keyboard split note (C3) / G# / G# 8"), nullptr);
    ASSERT_NE(routing_test::item_at(m, "keyboard split note (C3) / G# / G# 7"), nullptr);
    ASSERT_NE(routing_test::item_at(m, "keyboard split note (C3) / C / C-2"), nullptr);
}

TEST(PlayDirectionMode, NotesAreStoredWithTheirCountersAndTheSplitPoint) {
    play_case f;
    play_direction_mode m(nullptr, f.engine);
    const struct {
        const char* path;
        int32_t split;
        int32_t repetition;
        int32_t split_changes;
        int32_t mapping_changes;
        const char* split_title;
    } rows[] = {
        {"keyboard split note (C3) / G / G 8", 127, -1, 1, 0, "keyboard split note (G8)"},
        {"repetition note (--) / D# / D#-1", 127, 15, 1, 1, "keyboard split note (G8)"},
        {"keyboard split note (G8) / learn", -2, 15, 2, 1, "keyboard split note (--)"},
        {"keyboard split note (--) /  -- ", -1, 15, 3, 1, "keyboard split note (--)"},
        {"repetition note (D#-1) / C / C-2", -1, 0, 3, 2, "keyboard split note (--)"},
    };
    for (const auto& r : rows) {
        f.layer->set_modified(false);
        ASSERT_TRUE(f.choose(m, r.path)) << r.path;
        EXPECT_EQ(f.layer->get_split_note(), r.split) << r.path;
        EXPECT_EQ(f.layer->get_split_point(), r.split) << r.path;
        EXPECT_EQ(f.layer->get_repetition_note(), r.repetition) << r.path;
        EXPECT_EQ(f.layer->get_split_change_counter(), r.split_changes) << r.path;
        EXPECT_EQ(f.layer->get_key_mapping_change_counter(), r.mapping_changes) << r.path;
        EXPECT_TRUE(f.layer->is_modified()) << r.path;
        EXPECT_NE(f.opened(m).find(std::string("[ ] ") + r.split_title + " >\n"), std::string::npos) << r.path;
    }
    f.layer->set_split_note(-2);
    EXPECT_NE(play_checked(f.opened(m)).find("  [x] learn\n"), std::string::npos);
}

TEST(PlayDirectionMode, MixedOrMissingSectionsShowMultiple) {
    play_case f;
    play_direction_mode m(nullptr, f.engine);
    f.section(f.a).set_play_direction(3);
    f.section(f.a).set_hand_mode(5);
    f.section(f.b).set_hand_mode(5);
    EXPECT_EQ(m.get_text(), "multiple / left hand");
    const std::string checked = play_checked(f.opened(m));
    EXPECT_EQ(checked.find("upwards"), std::string::npos) << checked;
    EXPECT_EQ(checked.find("downwards"), std::string::npos) << checked;
    EXPECT_NE(checked.find("[x] left hand\n"), std::string::npos);

    ASSERT_TRUE(f.choose(m, "downwards"));
    EXPECT_EQ(f.section(f.a).get_play_direction(), 2);
    EXPECT_EQ(f.section(f.b).get_play_direction(), 2);
    ASSERT_TRUE(f.choose(m, "right hand"));
    EXPECT_EQ(m.get_text(), "downwards / right hand");

    f.select_sections({});
    EXPECT_EQ(m.get_text(), "multiple / multiple");
}

TEST(PlayDirectionMode, WithoutASingleLayerTheMenuIsEmpty) {
    play_case f;
    play_direction_mode m(nullptr, f.engine);
    f.opened(m);
    f.layer->set_selected(false);
    EXPECT_EQ(m.get_text(), "");
    EXPECT_EQ(f.opened(m), "");
    EXPECT_FALSE(f.choose(m, "upwards"));
    EXPECT_EQ(f.section(f.a).get_play_direction(), 1);
}

TEST(PlayDirectionMode, NoteTextsKeepToTheKeys) {
    const struct {
        int32_t key;
        const char* text;
    } rows[] = {{60, "C3"}, {0, "C-2"}, {127, "G8"}, {13, "C#-1"}, {-1, "--"}, {-2, "--"}, {128, "--"}, {-77, "--"}};
    for (const auto& r : rows) EXPECT_EQ(VST::quendel::play_direction_note_text(r.key), r.text) << r.key;
}

// The note handler learns keys on its own thread while the menu sets learn and reads the
// notes: every value read is a whole one (a key, none or learn), never a torn or stale mix.
TEST(PlayDirectionMode, ANoteLearnedWhileTheMenuReadsIsAWholeValue) {
    play_case f;
    play_direction_mode m(nullptr, f.engine);
    std::atomic<bool> stop{false};
    std::thread notes([&] {
        for (int i = 0; !stop.load(); ++i) {
            const uint8_t key = uint8_t(60 + i % 12);
            f.layer->note_on(midi::midi_message(0x90, key, 100, 0, 0));
            f.layer->note_off(midi::midi_message(0x80, key, 0, 0, 0));
        }
    });
    for (int round = 0; round < 200; ++round) {
        // The titles change with the learned key: the item is found by its value.
        m.prepare(nullptr, {});
        auto* learn = platform::option_menu::find_item_by_pair(m.items().first(), nullptr, {7, -2});
        ASSERT_NE(learn, nullptr);
        m.item_selected(nullptr, learn);
        const int32_t split = f.layer->get_split_note();
        EXPECT_TRUE(split == -2 || (split >= 60 && split < 72)) << split;
        m.get_text();
    }
    stop = true;
    notes.join();
}

} // namespace
