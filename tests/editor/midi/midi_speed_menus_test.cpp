// The MIDI speed menu's items, slow to fast with the engine's speed codes, and the preview
// speed menu over the speed of the project the engine holds at each call.
#include "editor/midi/midi_speed_menus.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/project.h"
#include "engine/sampler_engine.h"
#include "editor/int_menu_rows.h"

namespace {

using editor_test::int_item_row;
using VST::quendel::midi_speed_menu;
using VST::quendel::preview_midi_speed_menu;

sampler_engine_settings one_output() {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    return settings;
}

// A menu bound to a plain integer, as the module editors bind theirs.
class field_speed_menu : public midi_speed_menu {
public:
    field_speed_menu(bool extended, int32_t& bound) : midi_speed_menu(nullptr, extended), field(bound) {}
    int32_t get_speed() override { return field; }
    void set_speed(int32_t speed) override { field = speed; }
    int32_t& field;
};

TEST(MidiSpeedMenu, HoldsItsSpeedsSlowToFastWithTheirShortLabels) {
    const std::vector<int_item_row> all = {
        {"1/ 4 x speed", "1 / 4 x", 0, 3}, {"1/ 2 x speed", "1 / 2 x", 0, 1}, {"1 x speed", "1 x", 0, 0},
        {"2 x speed", "2 x", 0, 2},        {"4 x speed", "4 x", 0, 4},
    };
    sampler_engine engine{one_output(), 44100.0f, {}};
    int owner = 0;
    preview_midi_speed_menu preview(&owner, &engine);
    EXPECT_EQ(editor_test::int_item_rows(preview), all);
    EXPECT_TRUE(preview.extended);
    EXPECT_EQ(preview.get_owner(), &owner);
    EXPECT_EQ(preview.get_reference_count(), 0);

    int32_t bound = 0;
    field_speed_menu plain(false, bound);
    EXPECT_EQ(editor_test::int_item_rows(plain), std::vector<int_item_row>(all.begin() + 1, all.end() - 1));
}

TEST(PreviewMidiSpeedMenu, ReadsAndWritesTheProjectsPreviewSpeed) {
    sampler_engine engine{one_output(), 44100.0f, {}};
    preview_midi_speed_menu menu(nullptr, &engine);
    EXPECT_EQ(engine.get_project().get_midi_preview_speed(), 0);  // as written, at first
    EXPECT_EQ(menu.get_speed(), 0);
    for (const int32_t speed : {3, 1, 2, 4, 0}) {
        menu.set_speed(speed);
        EXPECT_EQ(engine.get_project().get_midi_preview_speed(), speed);
        EXPECT_EQ(menu.get_speed(), speed);
    }
    engine.get_project().set_midi_preview_speed(4);
    EXPECT_EQ(menu.get_speed(), 4);

    // A project installed later is the one read and written; it starts as written.
    engine.assign_project(std::make_unique<project>(project::values{}, one_output(), dsp::sampler::multi_host_objects{}));
    EXPECT_EQ(menu.get_speed(), 0);
    menu.set_speed(1);
    EXPECT_EQ(engine.get_project().get_midi_preview_speed(), 1);
}

TEST(PreviewMidiSpeedMenu, WithoutAnEngineReadsNoSpeedAndIgnoresWrites) {
    preview_midi_speed_menu menu(nullptr, nullptr);
    EXPECT_EQ(menu.get_speed(), -1);
    EXPECT_EQ(platform::option_menu::find_item_by_int(menu, menu.get_speed()), nullptr);
    menu.set_speed(2);
    EXPECT_EQ(menu.get_speed(), -1);
}

} // namespace
