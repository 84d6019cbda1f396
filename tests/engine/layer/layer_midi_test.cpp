#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/layer/layer_audio.h"
#include "layer_fixtures.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/test_modules.h"

namespace {

using dsp::sampler::automation_container;
using dsp::sampler::automation_item;
using dsp::sampler::layer_audio;
using dsp::sampler::learn_request;
using midi::midi_message;

void receive(layer_audio& layer, uint8_t status, uint8_t d1, uint8_t d2, int32_t offset = 0) {
    midi_message m(status, d1, d2, 0, offset);
    layer.receive_message(m);
}

// The section -1 assignment that learns, and its id.
int32_t add_learning_assignment(layer_audio& layer) {
    auto assignment = std::make_unique<dsp::sampler::dsp_modifier>();
    return layer.add_section_modifier_unlocked(-1, std::move(assignment));
}

TEST(LayerMidi, ControllersBecomePointsListedOncePerBlock) {
    layer_audio layer("layer", 0);
    // The handlers run inside the layer's block.
    const layer_audio::block_scope in_block(layer);
    receive(layer, 0xB0, 74, 127, 10);
    receive(layer, 0xB0, 74, 0, 20);
    EXPECT_TRUE(layer.midi_controller(74)->is_active());
    EXPECT_EQ(layer.get_changed_count(), 1u) << "the same controller twice is listed once";
    EXPECT_EQ(layer.midi_controller(74)->get_points().size(), 3u) << "start point plus two entered points";

    receive(layer, 0xE0, 0x7F, 0x7F); // bend to the top
    receive(layer, 0xD0, 127, 0);
    receive(layer, 0xA0, 60, 127);
    EXPECT_TRUE(layer.pitchbend()->is_active());
    EXPECT_TRUE(layer.channel_aftertouch()->is_active());
    EXPECT_TRUE(layer.poly_aftertouch(60)->is_active());
    EXPECT_TRUE(layer.poly_aftertouch(128)->is_active()) << "any-key pressure follows every key";
    EXPECT_FALSE(layer.poly_aftertouch(61)->is_active());
    EXPECT_TRUE(layer.mod_wheel()->is_active() == false);
    receive(layer, 0xB0, 1, 64);
    EXPECT_TRUE(layer.mod_wheel()->is_active()) << "controller 1 also drives the wheel";
    EXPECT_TRUE(layer.midi_controller(1)->is_active()) << "and still its own controller value";

    layer.end_controller_block(64);
    // Points reached: a value is listed only while it still ramps, its next block opened as
    // that block begins.
    for (int i = 0; i < 10; ++i) {
        layer.begin_controller_block();
        layer.end_controller_block(4096);
    }
    EXPECT_EQ(layer.get_changed_count(), 0u);

    receive(layer, 0xB0, 121, 0); // reset all controllers
    EXPECT_FALSE(layer.midi_controller(74)->is_active());
    EXPECT_FALSE(layer.pitchbend()->is_active());
    EXPECT_FALSE(layer.poly_aftertouch(128)->is_active());
}

TEST(LayerMidi, OutOfRangeNumbersChangeNothingNotEvenLearns) {
    layer_audio layer("layer", 0);
    const int32_t id = add_learning_assignment(layer);
    ASSERT_NE(id, 0);
    layer.add_learn_request({learn_request::kind_midi, 1, -1, id});
    layer.control_change(200, 10, 0);
    layer.poly_pressure(130, 0, 1.0f);
    EXPECT_EQ(layer.get_learn_requests().size(), 1u);
    EXPECT_EQ(layer.get_changed_count(), 0u);
}

TEST(LayerMidi, LearnRequestsCompleteOrDropWithTheNextMessageOfTheirKind) {
    layer_audio layer("layer", 0);
    const int32_t id = add_learning_assignment(layer);
    layer.add_learn_request({learn_request::kind_midi, 1, -1, id});
    layer.add_learn_request({learn_request::kind_midi, 2, -1, 9999}); // assignment gone
    layer.add_learn_request({learn_request::kind_midi, 3, 42, id});   // section gone
    layer.add_learn_request({learn_request::kind_host, 4, -1, id});
    receive(layer, 0xB0, 21, 5);
    const auto left = layer.get_learn_requests();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].request_id, 4);
    EXPECT_EQ(layer.get_default_section()->modifiers().find_by_id(id)->get_controller(), 21);

    layer.add_learn_request({learn_request::kind_custom, 5, -1, id});
    layer.set_custom_control_value(9, 0.3f);
    EXPECT_EQ(layer.get_default_section()->modifiers().find_by_id(id)->get_controller(), 9);
    layer.queue_host_parameter(33, 0.5f);
    layer.apply_host_parameters(0);
    EXPECT_EQ(layer.get_default_section()->modifiers().find_by_id(id)->get_controller(), 33);
    EXPECT_TRUE(layer.get_learn_requests().empty());
    EXPECT_TRUE(layer.host_automation(33)->is_active());
}

TEST(LayerMidi, BankAndProgramChanges) {
    struct row {
        const char* what;
        bool ignore;
        bool program_setting;
        int32_t bank, program;
    };
    const row rows[] = {
        {"taken", false, true, 3 * 128 + 5, 12},
        {"setting off keeps the bank only", false, false, 3 * 128 + 5, -1},
        {"ignore flag drops both", true, true, -1, -1},
    };
    for (const row& r : rows) {
        layer_audio layer("layer", 0);
        if (r.ignore) layer.set_flags(layer_audio::flag_ignore_program_changes);
        layer.set_program_changes_enabled(r.program_setting);
        receive(layer, 0xB0, 0, 3);
        receive(layer, 0xB0, 32, 5);
        receive(layer, 0xC0, 12, 0);
        EXPECT_EQ(layer.get_pending_bank(), r.bank) << r.what;
        EXPECT_EQ(layer.get_pending_program(), r.program) << r.what;
    }
}

TEST(LayerMidi, ControllersDriveOnlyTheirItemsNotTheLayerItself) {
    layer_audio layer("layer", 0);
    receive(layer, 0xB0, 7, 0);
    receive(layer, 0xB0, 10, 0);
    EXPECT_FLOAT_EQ(layer.get_volume_db(), 0.0f);
    EXPECT_FLOAT_EQ(layer.get_pan(), 0.0f);

    automation_item assign;
    assign.kind = automation_container::assign_midi;
    assign.source_number = 7;
    assign.target_type = automation_item::target_layer_value;
    assign.parameter = 21; // transpose
    layer.apply_automation_item(assign);
    receive(layer, 0xB0, 7, 127);
    EXPECT_EQ(layer.get_transpose(), 60);
    receive(layer, 0xB0, 7, 0);
    EXPECT_EQ(layer.get_transpose(), -60);
}

// A module that notes which of the resets reached it.
class reset_log_module : public module_test::test_module {
public:
    explicit reset_log_module(std::vector<std::string>* log) : test_module("logged", 7, 0), log_(log) {}
    void reset() override { log_->push_back("module reset"); }
    void all_notes_off(int32_t mode) override { log_->push_back("module notes off " + std::to_string(mode)); }

private:
    std::vector<std::string>* log_;
};

TEST(LayerMidi, HardAndSoftResetReachWhatTheyShould) {
    struct row {
        bool hard;
        std::vector<std::string> log;
        bool preview_stopped;
    };
    const row rows[] = {{true, {"module reset"}, true}, {false, {"module notes off 0"}, false}};
    for (const row& r : rows) {
        std::vector<std::string> log;
        layer_audio layer("layer", 0);
        layer.get_modules().add(std::make_unique<reset_log_module>(&log));
        testing_support::paged_test_source sample(20000, 1, 4096);
        layer.get_preview().play_file(sample, "/a.wav", 2, nullptr, 1.0f);
        r.hard ? layer.reset_hard() : layer.reset_soft();
        EXPECT_EQ(log, r.log) << r.hard;
        EXPECT_EQ(layer.get_preview().get_item().empty(), r.preview_stopped) << r.hard;
        layer.get_preview().clear();
    }
}

TEST(LayerMidi, ResetsClearQueuesAndState) {
    for (bool hard : {true, false}) {
        layer_audio layer("layer", 0);
        // A note the sustain pedal holds, with the pedal still down.
        receive(layer, 0xB0, 64, 127);
        receive(layer, 0x90, 60, 100);
        receive(layer, 0x80, 60, 0);
        ASSERT_EQ(layer.get_held_notes().size(), 1u);
        layer.add_incoming(midi_message(0x90, 60, 100, 0, 10));
        layer.add_incoming(midi_message(0xB0, 74, 100, 0, 5000));
        hard ? layer.reset_hard() : layer.reset_soft();
        // The pedal is up and holds nothing: the next note ends with its note-off.
        EXPECT_EQ(layer.get_held_notes().size(), 0u) << hard;
        EXPECT_EQ(layer.get_held_notes().get_pedal_state(0), 0) << hard;
        EXPECT_EQ(layer.get_sounding_note_count(), 0) << hard;
        // Nothing queued before the reset reaches the layer afterwards.
        layer.route_pending(100000);
        layer.dispatch_pending(100000);
        EXPECT_FALSE(layer.midi_controller(74)->is_active()) << hard;
        EXPECT_TRUE(layer.get_pending().empty()) << hard;
        EXPECT_EQ(layer.get_previous_note(), -1);
    }
}

TEST(LayerMidi, ACustomControlPlaysItsNoteOnceWhenCrossingTheMiddle) {
    layer_audio layer("layer", 0);
    layer.apply_automation_item([] {
        automation_item r;
        r.kind = 16; // note 64 for control 3
        r.parameter = 3;
        r.source_number = 64;
        return r;
    }());
    // A new control plays its note, and its note-off waits for the way down.
    EXPECT_EQ(layer.get_custom_control(3).send_note, 1);
    EXPECT_EQ(layer.get_custom_control(3).auto_note_off, 0);

    layer.set_custom_control_value(3, 0.8f);
    EXPECT_EQ(layer.get_custom_control(3).note_sounding, 1u);
    layer.set_custom_control_value(3, 0.9f); // no second crossing
    layer.route_pending(64);
    ASSERT_EQ(layer.get_pending().size(), 1u) << "one note-on queued";
    EXPECT_EQ(layer.get_pending().begin()->status(), 0x90);
    layer.dispatch_pending(64);

    layer.set_custom_control_note(3, 65); // the sounding note ends first, at once
    EXPECT_EQ(layer.get_custom_control(3).note_sounding, 0u);
    EXPECT_EQ(layer.get_custom_control(3).note, 65);
    layer.set_custom_control_value(3, 0.1f); // crossing down with nothing sounding sends an off
    layer.route_pending(64);
    ASSERT_EQ(layer.get_pending().size(), 1u);
    EXPECT_EQ(layer.get_pending().begin()->status(), 0x80);
    EXPECT_TRUE(layer.custom_control(3)->is_active());
}

} // namespace

namespace {

// The held keys the editor reads: published by the block, sustained keys included, the
// counter moving only when the set of keys changed.
TEST(LayerMidi, HeldKeysArePublishedByTheBlock) {
    layer_audio layer("layer", 0);
    const auto send = [&](uint8_t status, uint8_t d1, uint8_t d2) {
        layer.receive_midi_message(midi_message(status, d1, d2, 0, 0), false);
    };
    const auto block = [&] { layer.idle_block(64); };
    send(0x90, 60, 100);
    EXPECT_FALSE(layer.is_key_held(60)) << "queued, not yet played";
    block();
    EXPECT_TRUE(layer.is_key_held(60));
    const int32_t after_press = layer.get_held_key_counter();
    block();
    EXPECT_EQ(layer.get_held_key_counter(), after_press) << "nothing changed";
    send(0xB0, 64, 127);  // sustain
    send(0x80, 60, 0);
    block();
    EXPECT_TRUE(layer.is_key_held(60)) << "held by the pedal";
    send(0xB0, 64, 0);
    block();
    EXPECT_FALSE(layer.is_key_held(60));
    EXPECT_GT(layer.get_held_key_counter(), after_press);
    for (int32_t key : {-1, 128, 1000}) EXPECT_FALSE(layer.is_key_held(key)) << key;
}

TEST(LayerMidi, SelectedZonesCountedAndTheFirstTakenWithAReference) {
    layer_audio layer("layer", 0);
    EXPECT_EQ(layer.count_selected_zones(), 0);
    EXPECT_EQ(layer.get_first_selected_zone(), nullptr);
    for (int32_t root : {40, 50, 60}) {
        dsp::sampler::zone_settings s = test_support::zone_keys(0, root, root);
        s.flags = root == 40 ? 0 : dsp::sampler::zone::flag_selected;
        layer.add_zone(dsp::sampler::zone(s, dsp::sampler::zone_sample(nullptr, nullptr, "none")));
    }
    EXPECT_EQ(layer.count_selected_zones(), 2);
    const dsp::sampler::zone_ptr first = layer.get_first_selected_zone();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_root_key(), 50);
}

} // namespace
