#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "engine/layer_audio.h"
#include "fuzz/fuzz_input.h"
#include "fx/eq/dsp_eq_item.h"
#include "modulation/dsp_modifier.h"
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

} // namespace
