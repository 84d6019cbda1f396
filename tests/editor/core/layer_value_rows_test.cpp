// The rows of the selected layer's own values on the standard editor with a real layer: the
// bounds that never cross, the twins and their scales, the modified flag, the integer
// conversions of values held to 0..1, the switches, the wheels, the controller switches and
// the reports under each value's (group, number).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "editor/core/dispatch_rows.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "fx/eq/dsp_eq_item.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "layer_rows_fixture.h"
#include "modulation/media_synchronization.h"

namespace layer_value_rows_tests {

using namespace layer_rows_test;

class LayerValueRows : public ::testing::Test, public layer_rows_editor {};

TEST_F(LayerValueRows, AVelocityBoundDraggedPastTheOtherSnapsBackAndTheyNeverCross) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    const struct {
        const char* what;
        int32_t tag;
        int32_t other;  // the other bound, set before
        float v;
        int32_t low, high;
        float shown;
    } cases[] = {
        {"window low above the high", -15, 64, 0.8f, 64, 64, 64.0f / 127},
        {"window low below it", -15, 64, 0.25f, 32, 64, 0.25f},
        {"window low past the range", -15, 127, 1.5f, 127, 127, 1.0f},
        {"window high below the low", -16, 64, 0.1f, 64, 64, 64.0f / 127},
        {"window high above it", -16, 64, 1.0f, 64, 127, 1.0f},
        {"output low above the high", -23, 20, 1.0f, 20, 20, 20.0f / 127},
        {"output high below the low", -24, 100, 0.0f, 100, 100, 100.0f / 127},
        {"output high below the range", -24, 0, -0.5f, 0, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool window = c.tag == -15 || c.tag == -16;
        const bool low_side = c.tag == -15 || c.tag == -23;
        const auto set_pair = [&](int32_t low, int32_t high) {
            window ? layer->set_velocity_window(low, high) : layer->set_velocity_output(low, high);
        };
        low_side ? set_pair(0, c.other) : set_pair(c.other, 127);
        layer->set_modified(false);
        change(c.tag, c.v);
        EXPECT_EQ(window ? layer->get_velocity_low() : layer->get_velocity_out_low(), c.low);
        EXPECT_EQ(window ? layer->get_velocity_high() : layer->get_velocity_out_high(), c.high);
        EXPECT_FLOAT_EQ(value(c.tag), c.shown);
        EXPECT_TRUE(layer->is_modified());
    }
}

TEST_F(LayerValueRows, TheVolumeKnobAndDisplayFollowEachOtherAndOnlyTheDisplayModifies) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    layer->set_modified(false);
    change(-498, 0.5f);
    EXPECT_NEAR(layer->get_volume_db(), -15.2f, 1e-4f);
    EXPECT_NEAR(value(-2), std::cbrt(0.5f), 1e-3f);
    EXPECT_FALSE(layer->is_modified()) << "the knob plays, it does not edit";
    change(-2, value(-2));
    EXPECT_NEAR(value(-498), 0.5f, 1e-3f);
    EXPECT_NEAR(layer->get_volume_db(), -15.2f, 1e-4f);
    EXPECT_TRUE(layer->is_modified());
    // The display's whole range: the knob is its cube.
    change(-2, 0.0f);
    EXPECT_FLOAT_EQ(layer->get_volume_db(), -120.0f);
    EXPECT_FLOAT_EQ(value(-498), 0.0f);
    change(-2, 2.0f);
    EXPECT_FLOAT_EQ(layer->get_volume_db(), 12.0f);
    EXPECT_FLOAT_EQ(value(-498), 1.0f);
}

TEST_F(LayerValueRows, TheFilterKnobMovesTheFrequencyByItsFourthPowerAndTheDisplayLinearly) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    change(-502, 0.5f);
    EXPECT_FLOAT_EQ(layer->get_filter().get_frequency(), 1344.0f);
    EXPECT_NEAR(value(-506), 0.0625f, 1e-4f);
    change(-506, 0.0625f);
    EXPECT_NEAR(value(-502), 0.5f, 1e-3f);
    change(-506, 1.0f);
    EXPECT_FLOAT_EQ(layer->get_filter().get_frequency(), 20000.0f);
    EXPECT_FLOAT_EQ(value(-502), 1.0f);
    change(-507, 0.333f);
    EXPECT_NEAR(layer->get_filter().get_resonance(), 33.3f, 1e-4f);
    EXPECT_NEAR(value(-503), 0.333f, 1e-5f);
}

TEST_F(LayerValueRows, TheToneTiltsTheTwoBandsByNineDecibelsAtItsEnds) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    const struct {
        int32_t tag, twin;
        float v, tone, low_db, high_db;
    } cases[] = {
        {-501, -505, 0.0f, -100.0f, 9.0f, -9.0f},
        {-501, -505, 1.0f, 100.0f, -9.0f, 9.0f},
        {-505, -501, 0.75f, 50.0f, -4.5f, 4.5f},
        {-505, -501, 0.5f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        change(c.tag, c.v);
        EXPECT_NEAR(layer->get_tone(), c.tone, 1e-4f);
        EXPECT_NEAR(layer->get_low_band().get_gain_db(), c.low_db, 1e-4f);
        EXPECT_NEAR(layer->get_high_band().get_gain_db(), c.high_db, 1e-4f);
        EXPECT_NEAR(value(c.twin), c.v, 1e-5f);
    }
}

TEST_F(LayerValueRows, ReverbAmountStoresTenthsOfAPercentAndShowsTheStoredAmount) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    change(-504, 0.12345f);
    EXPECT_NEAR(layer->get_convolution_level(), 12.3f, 1e-4f);
    EXPECT_NEAR(value(-508), 0.123f, 1e-5f);
    change(-508, 1.0f);
    EXPECT_FLOAT_EQ(value(-504), 1.0f);
}

// The wheel's 14 bits in the order of the bytes: a swapped pair lands far from the value.
TEST_F(LayerValueRows, TheWheelsSendFourteenBitValuesInTheirByteOrder) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    render();
    const struct {
        float v, bend, coarse, fine, wheel;
    } cases[] = {
        {0.5f, 0.0f, 64.0f / 127, 0.0f, 8192.0f / 16383},
        {0.3f, -3277.0f / 8192, 38.0f / 127, 51.0f / 127, 4915.0f / 16383},
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        change(-661, c.v);
        change(-662, c.v);
        render();
        EXPECT_NEAR(layer->get_last_pitch_bend(), c.bend, 1e-5f);
        EXPECT_NEAR(layer->midi_controller(1)->get_value(), c.coarse, 1e-5f);
        EXPECT_NEAR(layer->midi_controller(33)->get_value(), c.fine, 1e-5f);
        EXPECT_NEAR(layer->get_last_modulation_wheel(), c.wheel, 1e-5f);
    }
}

TEST_F(LayerValueRows, TheControllerSwitchesAssignAndThenReleaseControllersSevenAndTen) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    const auto assigned = [&](int32_t controller, int32_t parameter) {
        int n = 0;
        const dsp::sampler::automation_container items = layer->get_automation();
        for (const automation_item& i : items.items())
            n += i.kind == automation_item::kind_midi && i.source_number == controller &&
                 i.target_type == automation_item::target_layer_value && i.group_id == 0 && i.parameter == parameter;
        return n;
    };
    for (const auto& [tag, controller, parameter] : {std::tuple{-415, 7, 0}, std::tuple{-416, 10, 1}}) {
        SCOPED_TRACE(tag);
        change(tag, 1.0f);
        EXPECT_EQ(assigned(controller, parameter), 1);
        EXPECT_FLOAT_EQ(value(tag), 1.0f) << "the layer page shows the assignment";
        // The value is not read: a release acts as well.
        change(tag, 0.0f);
        EXPECT_EQ(assigned(controller, parameter), 0);
        EXPECT_FLOAT_EQ(value(tag), 0.0f);
    }
}

TEST_F(LayerValueRows, IntegerValuesComeFromValuesHeldToTheirRange) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    const struct {
        int32_t tag;
        float v;
        int32_t (*stored)(const layer_audio&);
        int32_t expected;
        bool modifies;
    } cases[] = {
        {-447, 0.0f, [](const layer_audio& l) { return l.get_velocity_offset(); }, -127, false},
        {-447, 0.5f, [](const layer_audio& l) { return l.get_velocity_offset(); }, 0, false},
        {-447, 1.0f, [](const layer_audio& l) { return l.get_velocity_offset(); }, 127, false},
        {-447, -3.0f, [](const layer_audio& l) { return l.get_velocity_offset(); }, -127, false},
        {-262, 0.0f, [](const layer_audio& l) { return l.get_layer_number(); }, -1, true},
        {-262, 1.0f, [](const layer_audio& l) { return l.get_layer_number(); }, 127, true},
        {-262, 7.0f, [](const layer_audio& l) { return l.get_layer_number(); }, 127, true},
        {-22, 0.0f, [](const layer_audio& l) { return l.get_transpose(); }, -60, true},
        {-22, 1.0f, [](const layer_audio& l) { return l.get_transpose(); }, 60, true},
        {-20, 0.25f, [](const layer_audio& l) { return int32_t(l.get_velocity_curve()); }, -50, true},
        {-19, 1.0f, [](const layer_audio& l) { return int32_t(l.get_balance()); }, 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " at " << c.v);
        layer->set_modified(false);
        change(c.tag, c.v);
        EXPECT_EQ(c.stored(*layer), c.expected);
        EXPECT_EQ(layer->is_modified(), c.modifies);
    }
}

TEST_F(LayerValueRows, SwitchesSetTheirBitOnExactlyOneAndTheFlipsFlipAtAnyValue) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    value_control layer_switch(-104);
    scoped_entry switch_entry(*editor, 104, &layer_switch);  // an entry no area fills
    const struct {
        int32_t tag;
        bool second_word;
        uint32_t bit;
    } switches[] = {{-54, false, 0x4},      {-104, false, 0x8},      {-412, false, 0x100000},
                    {-368, false, 0x40000}, {-607, false, 0x10000000}, {-608, true, 0x8}};
    for (const auto& s : switches) {
        SCOPED_TRACE(s.tag);
        const auto on = [&] { return ((s.second_word ? layer->get_second_flags() : layer->get_flags()) & s.bit) != 0; };
        for (const auto& [v, expected] : {std::pair{1.0f, true}, std::pair{0.5f, false}, std::pair{1.0f, true},
                                          std::pair{0.0f, false}}) {
            if (s.tag == -104)
                report(layer_switch, v);
            else
                change(s.tag, v);
            EXPECT_EQ(on(), expected) << v;
        }
    }
    // -441 flips bit 0x8 whatever the value and has the lists redrawn.
    layer->clear_flags(0x8);
    events().clear();
    change(-441, 0.0f);
    EXPECT_NE(layer->get_flags() & 0x8, 0u);
    change(-441, 0.0f);
    EXPECT_EQ(layer->get_flags() & 0x8, 0u);
    EXPECT_EQ(events(), (std::vector<int32_t>{0x1001E, 0x1001E}));
    // -444 flips the project's option, and its clock follows MIDI clock from the next block
    // while it is set; the editor leaves the clock, which the block owns, alone.
    media_synchronization* clock = current().get_host_objects().clock;
    ASSERT_NE(clock, nullptr);
    render();
    const uint32_t before = current().get_flags() & 0x40;
    const media_synchronization::sync_mode was = clock->get_mode();
    change(-444, 0.3f);
    EXPECT_NE(current().get_flags() & 0x40, before);
    EXPECT_EQ(clock->get_mode(), was) << "until the next block";
    render();
    EXPECT_EQ(clock->get_mode(), before ? media_synchronization::mode_own_tempo : media_synchronization::mode_midi_clock);
    change(-444, 0.3f);
    EXPECT_EQ(current().get_flags() & 0x40, before);
    render();
    EXPECT_EQ(clock->get_mode(), before ? media_synchronization::mode_midi_clock : media_synchronization::mode_own_tempo);
}

TEST_F(LayerValueRows, EveryAutomatableRowReportsItsGroupAndNumberWithTheStoredValue) {
    layer_audio* layer = add_layer();
    const struct {
        int32_t tag;
        float v;
        int32_t group, number;
        float reported;
    } cases[] = {
        {-2, 0.5f, 0, 0, 0.5f},       {-498, 0.125f, 0, 0, 0.5f},   {-3, 0.25f, 0, 1, 0.25f},
        {-499, 0.75f, 0, 1, 0.75f},   {-4, 0.75f, 0, 2, 0.75f},     {-500, 0.25f, 0, 2, 0.25f},
        {-501, 0.25f, 0, 3, 0.25f},   {-505, 0.6f, 0, 3, 0.6f},     {-18, 0.5f, 0, 4, 0.5f},
        {-502, 0.5f, 1, 0, 1244.0f / 19900}, {-506, 0.5f, 1, 0, 9950.0f / 19900}, {-503, 0.3f, 1, 1, 0.3f},
        {-507, 0.7f, 1, 1, 0.7f},     {-504, 0.4f, 2, 6, 0.4f},     {-508, 0.9f, 2, 6, 0.9f},
    };
    std::vector<std::size_t> items;
    for (const auto& c : cases) items.push_back(assign(layer, 20 + int32_t(items.size()), c.group, c.number));
    ASSERT_TRUE(open());
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const auto& c = cases[n];
        SCOPED_TRACE(c.tag);
        change(c.tag, c.v);
        EXPECT_NEAR(item_value(layer, items[n]), c.reported, 1e-4f);
    }
}

} // namespace layer_value_rows_tests
