#include <gtest/gtest.h>

#include <atomic>

#include <bit>
#include <chrono>
#include <cmath>
#include <utility>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/test_wait.h"
#include "engine/automation/automation_receiver.h"
#include "engine/layer/layer_audio.h"
#include "engine/malloc_probe.h"
#include "engine/project/multi.h"
#include "fuzz/fuzz_input.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/convolution/pleatra_request_service.h"
#include "fx/convolution/pleatra_test_support.h"
#include "fx/eq/dsp_eq_item.h"
#include "modulation/dsp_modifier.h"
#include "modulation/midi_message.h"
#include "modulation/dsp_modifier_tables.h"

namespace {

using dsp::sampler::automation_container;
using dsp::sampler::automation_item;
using dsp::sampler::layer_audio;

automation_item layer_value(int32_t parameter) {
    automation_item item;
    item.target_type = automation_item::target_layer_value;
    item.parameter = parameter;
    return item;
}

// The layer value driven by a MIDI controller.
automation_item controlled(int32_t parameter, int32_t controller) {
    automation_item item = layer_value(parameter);
    item.kind = automation_item::kind_midi;
    item.source_number = controller;
    return item;
}

void set(layer_audio& layer, int32_t parameter, float v) {
    const automation_item item = layer_value(parameter);
    dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(layer.get_automation_lock());
    layer.set_target_value(item, v);
}

// The whole chunk's bytes as a reader is handed them.
chunks::chunk as_chunk(const std::vector<uint8_t>& bytes) { return fuzz_input::chunk_from(bytes.data(), bytes.size()); }

float float_at(const std::vector<uint8_t>& bytes, std::size_t offset) {
    return std::bit_cast<float>(chunks::read_be32(bytes.data() + offset));
}

void put_float(std::vector<uint8_t>& bytes, std::size_t offset, float v) {
    chunks::write_be32(bytes.data() + offset, std::bit_cast<uint32_t>(v));
}

TEST(LayerAutomation, LayerValuesFollowTheirRows) {
    layer_audio layer("layer", 0);
    set(layer, 21, 1.0f);
    EXPECT_EQ(layer.get_transpose(), 60);
    set(layer, 23, 0.0f);
    EXPECT_EQ(layer.get_velocity_offset(), -127);
    set(layer, 19, 0.75f);
    EXPECT_FLOAT_EQ(layer.get_balance(), 50.0f);
    set(layer, 3, 1.0f);
    EXPECT_FLOAT_EQ(layer.get_tone(), 100.0f);
    EXPECT_NEAR(layer.get_high_band().get_gain_db(), 9.0f, 1e-4f);
    EXPECT_NEAR(layer.get_low_band().get_gain_db(), -9.0f, 1e-4f);
    set(layer, 24, 0.5f);
    EXPECT_EQ(layer.get_arranger_mode(), 6);
    set(layer, 25, 0.0f);
    EXPECT_EQ(layer.get_arranger_note_value(), -1);
    set(layer, 25, 1.0f);
    EXPECT_EQ(layer.get_arranger_note_value(), 0);
    set(layer, 5, 0.1234f);
    EXPECT_NEAR(layer.get_arranger_percent(0), 12.3f, 1e-4f);

    // Switches: only exactly 1 sets them.
    set(layer, 9, 1.0f);
    EXPECT_NE(layer.get_second_flags() & 0x40u, 0u);
    set(layer, 9, 0.999f);
    EXPECT_EQ(layer.get_second_flags() & 0x40u, 0u);
    set(layer, 27, 1.0f);
    EXPECT_NE(layer.get_flags() & 0x80000000u, 0u);

    // Group 2, parameter 6: the convolution level in steps of 0.1 percent.
    automation_item level = layer_value(6);
    level.group_id = 2;
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(layer.get_automation_lock());
        layer.set_target_value(level, 0.5f);
    }
    EXPECT_FLOAT_EQ(layer.get_convolution_level(), 50.0f);
    EXPECT_TRUE(layer.is_modified());
    EXPECT_FLOAT_EQ(float(layer.get_automation_value(level).value), 0.5f);
}

TEST(LayerAutomation, BypassedItemsAreNeitherDrivenNorSynced) {
    layer_audio layer("layer", 0);
    automation_item assign = layer_value(21);
    assign.kind = automation_container::assign_custom;
    assign.source_number = 2;
    layer.apply_automation_item(assign);
    layer.set_transpose_semitones(30); // target at 0.75

    layer.sync_custom_controls_from_targets();
    EXPECT_FLOAT_EQ(layer.get_custom_control(2).value, 0.75f);

    automation_item bypass = layer_value(21);
    bypass.kind = automation_container::toggle_bypass;
    layer.apply_automation_item(bypass);
    layer.set_transpose_semitones(0);
    layer.sync_custom_controls_from_targets();
    EXPECT_FLOAT_EQ(layer.get_custom_control(2).value, 0.75f) << "not synced";
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(layer.get_automation_lock());
        layer.drive_automation(automation_item::kind_custom, 2, 1.0f);
    }
    EXPECT_EQ(layer.get_transpose(), 0) << "not driven";
}

TEST(LayerAutomation, ControllerAssignmentsTakeTheirControllersLastValueAgain) {
    layer_audio layer("layer", 0);
    automation_container mine;
    const automation_item transpose = controlled(21, 7); // 0.5 is 0 semitones, 0.75 is 30
    mine.add(transpose);
    mine.add(controlled(3, 8)); // the tone, never moved
    automation_item balance = controlled(19, 9);
    balance.set_flag(automation_item::flag_bypass, true);
    mine.add(balance);
    layer.set_automation(mine);
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(layer.get_automation_lock());
        layer.drive_automation(automation_item::kind_midi, 7, 0.75f);
        layer.drive_automation(automation_item::kind_midi, 9, 1.0f); // stored, not driven: bypassed
    }
    ASSERT_EQ(layer.get_transpose(), 30);
    layer.set_transpose_semitones(-12); // a preset moved the target
    set(layer, 3, 0.25f);
    set(layer, 19, 0.5f);
    layer.reapply_controller_automation();
    EXPECT_EQ(layer.get_transpose(), 30);
    EXPECT_FLOAT_EQ(layer.get_tone(), -50.0f) << "a controller never moved leaves its target";
    EXPECT_FLOAT_EQ(layer.get_balance(), 0.0f) << "bypassed";

    // Settings copied from another layer bring their assignments; they follow this layer's
    // controllers.
    layer_audio other("other", 0);
    automation_container theirs;
    theirs.add(transpose);
    other.set_automation(theirs);
    other.set_transpose_semitones(-24);
    layer.copy_layer_settings(other);
    EXPECT_EQ(layer.get_transpose(), 30);
}

TEST(LayerAutomation, RemovingACustomControlsAssignmentsTakesThemEverywhere) {
    layer_audio layer("layer", 0);
    for (int32_t control : {5, 6}) {
        auto assignment = std::make_unique<dsp::sampler::dsp_modifier>();
        assignment->set_source_kind(dsp::sampler::source_custom_control);
        assignment->set_controller(control);
        layer.add_section_modifier_unlocked(-1, std::move(assignment));
        automation_item assign = layer_value(21 + control);
        assign.kind = automation_container::assign_custom;
        assign.source_number = control;
        layer.apply_automation_item(assign);
    }
    automation_item remove;
    remove.kind = 32;
    remove.parameter = 5;
    layer.apply_automation_item(remove);
    const auto items = layer.get_automation().items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].source_number, 6);
    const auto& list = layer.get_default_section()->modifiers();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.begin()->get_controller(), 6);
}

// Two custom controls that target each other, as a stored layer may hold them: driving one
// ends instead of recursing without end.
TEST(LayerAutomation, CustomControlCyclesEnd) {
    layer_audio layer("layer", 0);
    for (int32_t from : {0, 1}) {
        automation_item assign;
        assign.kind = automation_container::assign_custom;
        assign.source_number = from;
        assign.target_type = automation_item::target_custom_control;
        assign.parameter = 1 - from;
        layer.apply_automation_item(assign);
    }
    layer.set_custom_control_value(0, 0.5f);
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(layer.get_automation_lock());
        layer.drive_automation(automation_item::kind_custom, 0, 0.5f);
    }
    EXPECT_FLOAT_EQ(layer.get_custom_control(1).value, 0.5f);
}

TEST(LayerAutomation, ControllerValuesRoundTripInVersion2000) {
    layer_audio layer("layer", 0);
    layer.control_change(11, 127, 0);
    layer.pitch_bend(0, -0.5f);
    layer.queue_host_parameter(5, 0.25f);
    layer.apply_host_parameters(0);
    layer.set_custom_control_value(127, 0.75f);

    std::vector<uint8_t> bytes(layer_audio::ladc_size);
    EXPECT_FALSE(layer.write_controller_values(bytes.data(), bytes.size() - 1)) << "a short buffer writes nothing";
    ASSERT_TRUE(layer.write_controller_values(bytes.data(), bytes.size()));
    EXPECT_EQ(std::memcmp(bytes.data(), "ladc", 4), 0);
    EXPECT_EQ(chunks::read_be32(bytes.data() + 4), 1616u);
    EXPECT_EQ(chunks::read_be32(bytes.data() + 8), 2000u);
    EXPECT_FLOAT_EQ(float_at(bytes, 12 + 4 * 11), 1.0f);
    EXPECT_FLOAT_EQ(float_at(bytes, 12 + 4 * 12), -2.0f) << "inactive";
    EXPECT_FLOAT_EQ(float_at(bytes, 524 + 4 * 5), 0.25f);
    EXPECT_FLOAT_EQ(float_at(bytes, 1036 + 4 * 127), 0.75f);
    EXPECT_FLOAT_EQ(float_at(bytes, 1612), -0.5f);
    EXPECT_FLOAT_EQ(float_at(bytes, 1616), -2.0f);
    EXPECT_FLOAT_EQ(float_at(bytes, 1620), -2.0f);

    layer_audio loaded("loaded", 0);
    loaded.read_controller_values(as_chunk(bytes));
    std::vector<uint8_t> again(layer_audio::ladc_size);
    ASSERT_TRUE(loaded.write_controller_values(again.data(), again.size()));
    EXPECT_EQ(again, bytes);
    EXPECT_FALSE(loaded.mod_wheel()->is_active());
}

TEST(LayerAutomation, Version1000ReadsWithoutCustomControls) {
    std::vector<uint8_t> bytes(layer_audio::ladc_old_size, 0);
    std::memcpy(bytes.data(), "ladc", 4);
    chunks::write_be32(bytes.data() + 4, layer_audio::ladc_old_size - 8);
    chunks::write_be32(bytes.data() + 8, 1000);
    for (std::size_t i = 0; i < 128; ++i) {
        put_float(bytes, 12 + 4 * i, -2.0f);
        put_float(bytes, 524 + 4 * i, -2.0f);
    }
    put_float(bytes, 12 + 4 * 7, 0.5f);
    put_float(bytes, 1036, 0.9f); // reserved in this version: not a custom control
    put_float(bytes, 1292, 0.25f);
    put_float(bytes, 1296, -2.0f);
    put_float(bytes, 1300, 1.0f);

    layer_audio layer("layer", 0);
    layer.set_custom_control_value(0, 0.3f);
    layer.read_controller_values(as_chunk(bytes));
    EXPECT_TRUE(layer.midi_controller(7)->is_active());
    EXPECT_FALSE(layer.midi_controller(8)->is_active());
    EXPECT_TRUE(layer.pitchbend()->is_active());
    EXPECT_FALSE(layer.mod_wheel()->is_active());
    EXPECT_TRUE(layer.channel_aftertouch()->is_active());
    EXPECT_FLOAT_EQ(layer.get_custom_control(0).value, 0.3f) << "custom controls untouched";
}

TEST(LayerAutomation, AssignmentsTakeStoredValuesButNeverTheInactiveMark) {
    layer_audio layer("layer", 0);
    auto wheel_like = std::make_unique<dsp::sampler::dsp_modifier>();
    wheel_like->set_source_kind(dsp::sampler::source_midi_automation);
    wheel_like->set_controller(20);
    const int32_t a = layer.add_section_modifier_unlocked(-1, std::move(wheel_like));
    auto host_like = std::make_unique<dsp::sampler::dsp_modifier>();
    host_like->set_source_kind(dsp::sampler::source_host_automation);
    host_like->set_controller(3);
    const int32_t b = layer.add_section_modifier_unlocked(-1, std::move(host_like));
    auto& list = layer.get_default_section()->modifiers();
    list.find_by_id(b)->reset_external_value(0.125f);

    layer_audio writer("writer", 0);
    writer.control_change(20, 127, 0);
    std::vector<uint8_t> bytes(layer_audio::ladc_size);
    ASSERT_TRUE(writer.write_controller_values(bytes.data(), bytes.size()));
    layer.read_controller_values(as_chunk(bytes));
    EXPECT_FLOAT_EQ(list.find_by_id(a)->get_external_source().get_value(), 1.0f);
    EXPECT_FLOAT_EQ(list.find_by_id(b)->get_external_source().get_value(), 0.125f)
        << "host parameter 3 was not set: its assignment keeps its value";
}

TEST(LayerAutomation, BadChunksAreRefusedWithTheirMessages) {
    layer_audio writer("writer", 0);
    std::vector<uint8_t> good(layer_audio::ladc_size);
    ASSERT_TRUE(writer.write_controller_values(good.data(), good.size()));

    auto message_of = [](const std::vector<uint8_t>& bytes) -> std::string {
        layer_audio layer("layer", 0);
        try {
            layer.read_controller_values(as_chunk(bytes));
        } catch (const err::exception& e) {
            return e.what();
        }
        return "";
    };
    std::vector<uint8_t> wrong_tag = good;
    std::memcpy(wrong_tag.data(), "lad2", 4);
    std::vector<uint8_t> newer = good;
    chunks::write_be32(newer.data() + 8, 2001);
    std::vector<uint8_t> cut(good.begin(), good.begin() + 1000);
    std::vector<uint8_t> header_only(good.begin(), good.begin() + 10);
    struct row {
        const char* what;
        const std::vector<uint8_t>& bytes;
        const char* message;
    };
    const row rows[] = {
        {"wrong tag", wrong_tag, "not valid layer automation value data!"},
        {"newer version", newer, "incompatible layer automation value data!"},
        {"cut short", cut, "not valid layer automation value data!"},
        {"no version word", header_only, "not valid layer automation value data!"},
    };
    for (const row& r : rows) EXPECT_EQ(message_of(r.bytes), r.message) << r.what;
}

// What the layer sends back out.
struct recording_receiver : automation_receiver {
    void send_midi(int32_t port, const midi::midi_message& message) override {
        (void)port;
        sent.push_back(message);
    }
    void host_parameter_changed(int32_t index, float value) override { host.emplace_back(index, value); }
    std::vector<midi::midi_message> sent;
    std::vector<std::pair<int32_t, float>> host;
};

// A layer whose automation feedback reaches a receiver.
struct fed_layer {
    fed_layer() : layer("layer", 0, host_objects(), nullptr) {}
    dsp::sampler::multi_host_objects host_objects() {
        dsp::sampler::multi_host_objects h;
        h.automation = &receiver;
        return h;
    }
    // An item from the source to layer value 19, with the given mapping.
    void assign(int32_t kind, int32_t number, float minimum, float maximum, float curve, uint32_t flags,
                automation_item target = layer_value(19)) {
        automation_item item = target;
        item.kind = kind;
        item.source_number = number;
        item.minimum = minimum;
        item.maximum = maximum;
        item.curve = curve;
        item.flags = flags;
        automation_container items = layer.get_automation();
        items.add(item);
        layer.set_automation(items);
    }
    recording_receiver receiver;
    layer_audio layer;
};

TEST(LayerAutomation, FeedbackGivesTheSourceTheValueThatMapsToTheTarget) {
    struct row {
        const char* what;
        float minimum, maximum, curve;
        uint32_t flags;
        float target;
        float source;
    };
    const row rows[] = {
        {"inside the range", 0.2f, 0.8f, 0.0f, 0, 0.5f, 0.5f},
        {"above the range", 0.2f, 0.8f, 0.0f, 0, 0.9f, 1.0f},
        {"clamped, below", 0.2f, 0.8f, 0.0f, automation_item::flag_no_range_scaling, 0.1f, 0.2f},
        {"clamped, above", 0.2f, 0.8f, 0.0f, automation_item::flag_no_range_scaling, 0.9f, 0.8f},
        {"inverted", 0.0f, 1.0f, 0.0f, automation_item::flag_invert, 0.3f, 0.7f},
        {"curve above 0", 0.0f, 1.0f, 1.0f, 0, 0.5f, 0.25f},
        {"curve below 0", 0.0f, 1.0f, -1.0f, 0, 0.25f, 0.5f},
        {"second curve family", 0.0f, 1.0f, 1.0f, automation_item::flag_symmetric_curve, 0.75f, 0.5f},
    };
    for (const row& r : rows) {
        fed_layer f;
        f.assign(automation_item::kind_custom, 5, r.minimum, r.maximum, r.curve, r.flags);
        f.layer.set_automation_value(layer_value(19), r.target);
        EXPECT_NEAR(f.layer.get_custom_control(5).value, r.source, 1e-5f) << r.what;
        EXPECT_NEAR(f.layer.get_automation().get_source_value(automation_item::kind_custom, 5), r.source, 1e-5f) << r.what;
        EXPECT_NEAR(f.layer.get_balance(), float(int32_t(r.target * 200.0f + 0.5f) - 100), 1e-4f) << r.what;
    }
}

TEST(LayerAutomation, FeedbackReachesControllersAndHostLanes) {
    fed_layer f;
    f.layer.set_midi_input(0, 2);
    f.assign(automation_item::kind_midi, 7, 0.0f, 0.5f, 0.0f, 0);
    f.assign(automation_item::kind_host, 3, 0.0f, 0.5f, 0.0f, 0);
    f.assign(automation_item::kind_custom, 9, 0.0f, 1.0f, 0.0f, automation_item::flag_bypass);
    f.layer.set_automation_value(layer_value(19), 0.25f);
    // The controller gets the target's value, the host lane the source's.
    ASSERT_EQ(f.receiver.sent.size(), 1u);
    EXPECT_EQ(f.receiver.sent[0].status(), 0xB2);
    EXPECT_EQ(f.receiver.sent[0].data1(), 7);
    EXPECT_EQ(f.receiver.sent[0].data[2], 32); // trunc(0.25 x 127 + 0.5)
    ASSERT_EQ(f.receiver.host.size(), 1u);
    EXPECT_EQ(f.receiver.host[0].first, 3);
    EXPECT_FLOAT_EQ(f.receiver.host[0].second, 0.5f);
    // The bypassed item keeps its last value.
    EXPECT_FLOAT_EQ(f.layer.get_automation().items()[2].value, 0.0f);
    EXPECT_FLOAT_EQ(f.layer.get_custom_control(9).value, 0.0f);

    // Without a receiver only the target moves.
    layer_audio alone("layer", 0);
    automation_container items = f.layer.get_automation();
    alone.set_automation(items);
    alone.set_automation_value(layer_value(19), 1.0f);
    EXPECT_FLOAT_EQ(alone.get_balance(), 100.0f);
    EXPECT_FLOAT_EQ(alone.get_automation().items()[0].value, 0.25f); // as it was copied
}

TEST(LayerAutomation, FeedbackBetweenCustomControlsEndsOnARing) {
    fed_layer f;
    // 0 drives 1, 1 drives 2, 2 drives 0.
    for (int32_t from : {0, 1, 2}) {
        automation_item target;
        target.target_type = automation_item::target_custom_control;
        target.parameter = (from + 1) % 3;
        f.assign(automation_item::kind_custom, from, 0.0f, 1.0f, 0.0f, 0, target);
    }
    automation_item first;
    first.target_type = automation_item::target_custom_control;
    first.parameter = 0;
    f.layer.set_automation_value(first, 0.75f);
    for (int32_t i : {0, 1, 2}) EXPECT_FLOAT_EQ(f.layer.get_custom_control(i).value, 0.75f) << i;
}

TEST(LayerAutomation, LayerSettingsTableReadsTheLayerSectionAndLists) {
    layer_audio layer("layer", 0);
    // The section's attack and decay run to 9.9 s, its level to +12 dB; the table reads
    // them over 0..1 s, 0..4 s and -120..0 dB.
    dsp::sampler::keygroup& d = *layer.find_section(-1);
    d.set_automation_value(3, 0.05f);
    d.set_automation_value(5, 0.5f);
    d.set_automation_value(7, 0.2f);
    struct row {
        int32_t index;
        double value;
    };
    for (const row r : {row{14, 0.495}, row{15, 0.55}, row{16, 0.495}}) {
        const auto v = layer.get_automation_value(layer_value(r.index));
        ASSERT_NE(v.tag, dsp::sampler::tagged_value::tag_none) << r.index;
        EXPECT_NEAR(v.value, r.value, 1e-4) << r.index;
    }
    set(layer, 24, 0.75f);
    EXPECT_NEAR(layer.get_automation_value(layer_value(24)).value, 0.75, 1e-6);
    set(layer, 25, 27.0f / 39.0f);
    EXPECT_EQ(layer.get_arranger_note_value(), 7);
    EXPECT_NEAR(layer.get_automation_value(layer_value(25)).value, 27.0 / 39.0, 1e-6);
    EXPECT_NEAR(layer.get_automation_value(layer_value(30)).value, 0.0, 1e-9);
    EXPECT_EQ(layer.get_automation_value(layer_value(31)).tag, dsp::sampler::tagged_value::tag_none);
}

TEST(LayerAutomation, SectionTargetsOfAnUnknownSectionHaveNoValue) {
    layer_audio layer("layer", 0);
    for (int32_t type : {automation_item::target_section_insert, automation_item::target_section_parameter,
                         automation_item::target_section_modulation}) {
        automation_item item;
        item.target_type = type;
        item.section_id = 4242;
        item.parameter = 3;
        const auto v = layer.get_automation_value(item);
        EXPECT_EQ(v.tag, dsp::sampler::tagged_value::tag_none) << type;
        EXPECT_EQ(v.value, 0.0) << type;
    }
}

TEST(LayerAutomation, NoteButtonsPlayOnTheWayUpOnly) {
    layer_audio layer("layer", 0);
    layer.set_custom_control_note(11, 70);
    layer.set_custom_control_type(11, 1);
    layer.set_custom_control_trigger(11, true);
    layer.set_custom_control_value(11, 0.7f);
    layer.route_pending(256);
    ASSERT_EQ(layer.get_pending().size(), 2u);
    auto it = layer.get_pending().begin();
    EXPECT_EQ(it->status(), 0x90);
    EXPECT_EQ(it->offset, 0);
    ++it;
    EXPECT_EQ(it->status(), 0x80);
    EXPECT_EQ(it->offset, 128);
    layer.dispatch_pending(256);
    EXPECT_EQ(layer.get_custom_control(11).note_sounding, 0u);

    // Falling back plays nothing with the trigger; the same value again nothing either.
    layer.set_custom_control_value(11, 0.2f);
    layer.set_custom_control_value(11, 0.2f);
    layer.route_pending(256);
    EXPECT_EQ(layer.get_pending().size(), 0u);

    // Without a note the value is kept and nothing plays.
    layer.set_custom_control_note(12, -1);
    layer.set_custom_control_type(12, 1);
    layer.set_custom_control_value(12, 0.9f);
    layer.route_pending(256);
    EXPECT_EQ(layer.get_pending().size(), 0u);
    EXPECT_FLOAT_EQ(layer.get_custom_control(12).value, 0.9f);
    // Not a number leaves it.
    layer.set_custom_control_value(12, std::nanf(""));
    EXPECT_FLOAT_EQ(layer.get_custom_control(12).value, 0.9f);
}

TEST(LayerAutomation, QuickEditRemovalsAndQueries) {
    auto custom = [](int32_t source, int32_t target_index) {
        automation_item i;
        i.kind = automation_item::kind_custom;
        i.source_number = source;
        i.target_type = target_index < 0 ? automation_item::target_layer_value : automation_item::target_custom_control;
        i.parameter = target_index < 0 ? 0 : target_index;
        return i;
    };
    struct row {
        const char* what;
        void (layer_audio::*remove)();
        std::size_t kept;
    };
    // Items: knob 0 -> layer volume, button 8 -> layer volume, knob 1 -> knob 2, knob 3 -> button 9.
    for (const row r : {row{"knob assignments", &layer_audio::remove_custom_knob_assignments, 1},
                        row{"button assignments", &layer_audio::remove_custom_button_assignments, 3},
                        row{"knob automation", &layer_audio::remove_custom_knob_automation, 3},
                        row{"button automation", &layer_audio::remove_custom_button_automation, 3},
                        row{"all custom automation", &layer_audio::remove_custom_automation, 2}}) {
        layer_audio layer("layer", 0);
        automation_container items;
        for (const automation_item& i : {custom(0, -1), custom(8, -1), custom(1, 2), custom(3, 9)}) items.add(i);
        layer.set_automation(items);
        (layer.*r.remove)();
        EXPECT_EQ(layer.get_automation().items().size(), r.kept) << r.what;
    }

    layer_audio layer("layer", 0);
    automation_container items;
    items.add(custom(4, -1));
    automation_item host = layer_value(0);
    host.kind = automation_item::kind_host;
    host.source_number = 17;
    items.add(host);
    layer.set_automation(items);
    auto wheel_like = std::make_unique<dsp::sampler::dsp_modifier>();
    wheel_like->set_source_kind(dsp::sampler::source_custom_control);
    wheel_like->set_controller(6);
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
        layer.add_section_modifier_unlocked(-1, std::move(wheel_like));
    }
    EXPECT_TRUE(layer.is_custom_control_assigned(4));
    EXPECT_TRUE(layer.is_custom_control_assigned(6));
    EXPECT_FALSE(layer.is_custom_control_assigned(5));
    EXPECT_TRUE(layer.is_host_parameter_assigned(17));
    EXPECT_FALSE(layer.is_host_parameter_assigned(4));
    layer.remove_source_automation(automation_item::kind_custom, 6);
    EXPECT_FALSE(layer.is_custom_control_assigned(6)); // its assignment is switched off
    layer.remove_source_automation(automation_item::kind_host, 17);
    EXPECT_FALSE(layer.is_host_parameter_assigned(17));
}

TEST(LayerAutomation, NoteLearnTargetsAndLayerValueAutomationCopy) {
    layer_audio layer("layer", 0);
    automation_item t;
    t.target_type = automation_item::target_custom_control;
    t.parameter = 20;
    EXPECT_FALSE(layer.remove_note_learn_target(t));
    layer.add_note_learn_target(t);
    EXPECT_EQ(layer.get_note_learn_items().size(), 1u);
    EXPECT_TRUE(layer.remove_note_learn_target(t));
    EXPECT_TRUE(layer.get_note_learn_items().empty());

    layer_audio other("other", 0);
    automation_container theirs;
    automation_item volume = layer_value(0);
    volume.kind = automation_item::kind_midi;
    volume.source_number = 7;
    theirs.add(volume);
    theirs.add(t); // a custom-control target: not a layer value
    other.set_automation(theirs);
    automation_container mine;
    automation_item pan = layer_value(1);
    pan.kind = automation_item::kind_midi;
    mine.add(pan);
    mine.add(t);
    layer.set_automation(mine);
    layer.copy_layer_value_automation(other);
    const auto items = layer.get_automation().items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].target_type, automation_item::target_custom_control);
    EXPECT_EQ(items[1].parameter, 0);
    EXPECT_EQ(items[1].source_number, 7);
}

automation_item reverb_value(int32_t parameter) {
    automation_item item = layer_value(parameter);
    item.group_id = 2;
    return item;
}

// Group 2 of the layer values is the layer's own reverb: each parameter word is the reverb's
// parameter, read back as it was set, except 6, the convolution level, whose cube root is the
// wet fader. -1 and indices past the reverb's parameters have no value.
TEST(LayerAutomation, GroupTwoReadsAndSetsTheLayerReverb) {
    using reverb = dsp::sampler::pleatra_pro_dsp_fx_module;
    struct row {
        int32_t parameter;
        float value;
        float (*natural)(const reverb&);
        float expected;
    };
    const row rows[] = {
        {1, 0.25f, [](const reverb& r) { return r.get_size(); }, 25.0f},
        {2, 0.5f, [](const reverb& r) { return r.get_tail(); }, 50.0f},
        {4, 0.5f, [](const reverb& r) { return r.get_hi_cut(); }, 10100.0f},
        {5, 0.5f, [](const reverb& r) { return r.get_dry_db(); }, -60.0f},
        {17, 0.75f, [](const reverb& r) { return r.get_output_db(); }, 12.0f},
        {18, 0.75f, [](const reverb& r) { return r.get_pitch(); }, 30.0f},
        {6, 0.125f, [](const reverb& r) { return r.get_parameter(6); }, 0.5f},
    };
    layer_audio layer("layer", 0);
    for (const row& r : rows) {
        SCOPED_TRACE(r.parameter);
        layer.set_automation_value(reverb_value(r.parameter), r.value);
        EXPECT_NEAR(r.natural(layer.get_convolution()), r.expected, 1e-3f);
        const dsp::sampler::tagged_value read = layer.get_automation_value(reverb_value(r.parameter));
        EXPECT_EQ(read.tag, dsp::sampler::tagged_value::tag_normalized);
        EXPECT_NEAR(float(read.value), r.value, 1e-5f);
    }
    EXPECT_FLOAT_EQ(layer.get_convolution_level(), 12.5f);
    for (int32_t none : {23, -2})
        EXPECT_EQ(layer.get_automation_value(reverb_value(none)).tag, dsp::sampler::tagged_value::tag_none) << none;
    // -1 is the reverb's own switch: 1 while bypassed.
    for (const float bypassed : {1.0f, 0.0f}) {
        layer.set_automation_value(reverb_value(-1), bypassed);
        EXPECT_EQ(layer.get_convolution().is_bypassed(), bypassed == 1.0f);
        const dsp::sampler::tagged_value read = layer.get_automation_value(reverb_value(-1));
        EXPECT_EQ(read.tag, dsp::sampler::tagged_value::tag_normalized);
        EXPECT_EQ(float(read.value), bypassed);
    }
}

// A host parameter on the reverb's size, applied on the audio thread: the value is taken at
// once and allocates nothing there; the new impulse is prepared by the request service and
// installed by a later block.
TEST(LayerAutomation, ReverbAutomationOnTheAudioThreadOnlyAsksForAPreparation) {
    const pleatra_test::generated_impulse impulse = pleatra_test::decaying(2, 3000, 44100.0f);
    layer_audio layer("layer", 0);
    layer.get_convolution().set_impulse(impulse.hold(), "generated");
    ASSERT_TRUE(layer.get_convolution().is_ready());
    automation_item item = reverb_value(1);
    item.kind = automation_item::kind_host;
    item.source_number = 3;
    automation_container items;
    items.add(item);
    layer.set_automation(items);
    layer.queue_host_parameter(3, 0.8f);
    dsp::sampler::pleatra_pro_dsp_fx_module& reverb = layer.get_convolution();
    const uint64_t delivered = reverb.get_handover().delivered();
    {
        const audio::audio_thread_scope audio_thread;
        engine_fixture::malloc_probe probe;
        layer.apply_host_parameters(0);
        if (engine_fixture::malloc_probe::available()) {
            EXPECT_EQ(probe.allocations(), 0u);
            EXPECT_EQ(probe.releases(), 0u);
        }
    }
    EXPECT_FLOAT_EQ(reverb.get_size(), 80.0f);
    EXPECT_FLOAT_EQ(reverb.get_state_slot().playing()->get_values().size, 100.0f) << "the old impulse plays on";

    // The request waits for the service, whose own poll (every 10 ms) may take it first.
    dsp::sampler::pleatra_request_service::instance().serve_now();
    EXPECT_FALSE(reverb.has_preparation_request());
    // The shared worker prepares; the next block takes its state.
    testing_support::wait_until([&] { return reverb.get_handover().delivered() != delivered; });
    ASSERT_GT(reverb.get_handover().delivered(), delivered);
    pleatra_test::block io(2, 256);
    dsp::sampler::render_buffers scratch(256);
    {
        const audio::audio_thread_scope audio_thread;
        reverb.process_replacing(io.get(), 256, scratch);
    }
    EXPECT_FLOAT_EQ(reverb.get_state_slot().playing()->get_values().size, 80.0f);
}

// A controller drives the layer's assignments in the block under the automation lock; the copy
// the editor and the state writer take holds that lock only to copy, never to allocate.
TEST(LayerAutomation, TheCopyOfTheAssignmentsAllocatesNothingUnderTheBlocksLock) {
    if (!dsp::sampler::lock_order_checked || !engine_fixture::malloc_probe::available())
        GTEST_SKIP() << "needs the lock ranks of a debug build and the sanitizer's allocation hooks";
    layer_audio layer("layer", 0);
    automation_container items;
    for (int32_t n = 0; n < 40; ++n) {
        automation_item item = layer_value(n % 8);
        item.kind = automation_item::kind_midi;
        item.source_number = n;
        items.add(item);
    }
    layer.set_automation(items);
    std::size_t copied = 0;
    {
        engine_fixture::malloc_probe probe{int(dsp::sampler::lock_rank::layer_automation)};
        copied = layer.get_automation().items().size();
        EXPECT_EQ(probe.allocations(), 0u);
        EXPECT_EQ(probe.releases(), 0u);
    }
    EXPECT_EQ(copied, 40u);
}

// A controller whose assignments' lock another thread holds (the editor's copy or query, the
// host's parameter) does not hold up the block: the latest value drives them at the start of the
// next block. The editor here holds the lock until the block is over (or the hang limit: a block
// that waits for the lock is over only after it).
TEST(LayerAutomation, AControllerThatMeetsItsLockHeldDrivesItsAssignmentsAtTheNextBlock) {
    layer_audio layer("layer", 0);
    automation_container mine;
    mine.add(controlled(21, 7)); // 0.5 is 0 semitones, 1 is 60
    layer.set_automation(mine);
    std::atomic<bool> holding{false};
    std::atomic<bool> block_over{false};
    bool waited_out = false;
    std::thread editor([&] {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(layer.get_automation_lock());
        holding = true;
        waited_out = !testing_support::wait_until([&] { return block_over.load(); }, [] { std::this_thread::yield(); });
    });
    while (!holding) std::this_thread::yield();
    layer.receive_midi_message(midi::midi_message(0xB0, 7, 20, 0, 0), false);
    layer.receive_midi_message(midi::midi_message(0xB0, 7, 127, 0, 0), false);
    layer.idle_block(64);
    block_over = true;
    editor.join();
    EXPECT_FALSE(waited_out) << "the block waited for the lock";
    EXPECT_EQ(layer.get_transpose(), 0) << "not driven while the lock was held";
    EXPECT_FLOAT_EQ(layer.midi_controller(7)->get_value(), 1.0f) << "the controller's own value moved at once";
    layer.idle_block(64);
    EXPECT_EQ(layer.get_transpose(), 60) << "the latest value, at the next block";
}

TEST(LayerAutomation, PleatraAmountKeepsTenthsOfAPercent) {
    layer_audio layer("layer", 0);
    for (const auto& [set_to, read] : {std::pair{0.12345f, 0.123f}, std::pair{2.0f, 1.0f}, std::pair{-1.0f, 0.0f}}) {
        layer.set_pleatra_amount(set_to);
        EXPECT_NEAR(layer.get_pleatra_amount(), read, 1e-5f) << set_to;
    }
}

} // namespace
