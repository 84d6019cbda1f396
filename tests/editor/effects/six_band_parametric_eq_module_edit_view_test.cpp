// The six-band EQ's view: the band displays into the bands and out as 0x10031 with the
// module's quantised values, the frequency displays' steps around 1020 Hz, the bandwidth
// display's own scale, the band switches that change only the on bit and send nothing, the
// output gain's index, folding, and the band setters shared with the parameter interface.
#include "editor/effects/six_band_parametric_eq_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "controls/buttons.h"
#include "effect_view_harness.h"

namespace {

using namespace effect_test;
using dsp::sampler::dsp_eq_item;
using dsp::sampler::six_band_parametric_eq_dsp_fx_module;
using VST::quendel::six_band_parametric_eq_module_edit_view;

using six_band_view = view_harness<six_band_parametric_eq_module_edit_view>;

std::unique_ptr<six_band_parametric_eq_dsp_fx_module> six_band(uint32_t flags = dsp::sampler::fx_open) {
    return std::make_unique<six_band_parametric_eq_dsp_fx_module>("", 0, flags);
}

six_band_parametric_eq_dsp_fx_module& eq(six_band_view& v) { return v.as<six_band_parametric_eq_dsp_fx_module>(); }
dsp_eq_item& band(six_band_view& v, std::size_t b) { return eq(v).get_bands()[b]; }

// Band 1's frequency and bandwidth through their displays: whole hertz and tenths, the ramp
// positions the band glides to, and what leaves the view.
TEST(SixBandParametricEqModuleEditView, BandFrequencyAndBandwidthFromTheirDisplays) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        float stored;    // Hz or bandwidth
        float position;  // the ramp's target
        float sent;
    };
    const row rows[] = {
        {"frequency 0", 11, 0.0f, 20, 0.0f, 0.0f},
        {"frequency 1", 11, 1.0f, 20000, 1.0f, 1.0f},
        {"frequency 0.5", 11, 0.5f, 10010, 0.7937005f, 9990.0f / 19980.0f},
        {"frequency -3", 11, -3.0f, 20, 0.0f, 0.0f},
        {"frequency NaN", 11, std::nanf(""), 20, 0.0f, 0.0f},
        {"bandwidth 0.2", 13, 0.2f, 1.0f, 0.2f, 0.2f},
        {"bandwidth 0.33", 13, 0.33f, 1.7f, 0.34f, 0.34f},
        {"bandwidth 2", 13, 2.0f, 5.0f, 1.0f, 1.0f},
        {"bandwidth NaN", 13, std::nanf(""), 0.0f, 0.0f, 0.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        six_band_view v(six_band());
        ASSERT_NE(v.view, nullptr);
        v.edit(r.tag, r.value);
        const bool frequency = r.tag == 11;
        EXPECT_FLOAT_EQ(frequency ? band(v, 0).get_frequency() : band(v, 0).get_bandwidth(), r.stored);
        const dsp::sampler::value_ramp& ramp =
            frequency ? band(v, 0).get_frequency_ramp() : band(v, 0).get_bandwidth_ramp();
        EXPECT_NEAR(ramp.get_pending_target(), r.position, 1e-6);
        const auto sent = v.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, frequency ? 0 : 2);
        EXPECT_EQ(sent[0].item.group_id, v.module->get_id());
        EXPECT_NEAR(sent[0].item.value, r.sent, 1e-6);
    }
}

// What the displays show: the bandwidth as 0.2 + 4.8 x (1.0 of the band shows 1.2; a reset
// shows 1.0 and stores 0.8), the gain in tenths of a dB, the frequency in hertz.
TEST(SixBandParametricEqModuleEditView, WhatTheDisplaysShow) {
    six_band_view v(six_band());
    v.edit(16, 0.2f);
    EXPECT_FLOAT_EQ(band(v, 1).get_bandwidth(), 1.0f);
    v.view->update_controls();
    EXPECT_EQ(v.text(16), "1.2");
    v.reset(16);
    EXPECT_EQ(v.text(16), "1.0");
    EXPECT_FLOAT_EQ(band(v, 1).get_bandwidth(), 0.8f);
    v.edit(12, 0.5f);
    EXPECT_EQ(v.text(12), "0.0 dB");
    v.edit(12, 0.0f);
    EXPECT_EQ(v.text(12), "-24.0 dB");
    EXPECT_FLOAT_EQ(band(v, 0).get_gain_db(), -24.0f);
    v.edit(26, 1.0f);
    EXPECT_EQ(v.text(26), "20000 Hz");
    // Each frequency display resets to its band's frequency of a new EQ.
    const std::pair<int32_t, float> resets[] = {{11, 200}, {14, 500}, {17, 1200}, {20, 4500}, {23, 60}, {26, 12000}};
    for (const auto& [tag, hz] : resets) {
        v.reset(tag);
        EXPECT_EQ(v.text(tag), std::to_string(int(hz)) + " Hz") << tag;
    }
}

// One hertz a step below 1020 Hz, ten from there on multiples of ten; down out of 1020 to 1029
// it lands on 1019.
TEST(SixBandParametricEqModuleEditView, FrequencyStepsByMagnitude) {
    struct row {
        float from;
        double direction;
        float to;
    };
    const row rows[] = {{1019, 1, 1020}, {1020, 1, 1030}, {1025, -1, 1019}, {999, 1, 1000},
                        {1030, -1, 1020}, {20, -1, 20},    {19990, 1, 20000}, {5004, 1, 5010}};
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.from) + (r.direction > 0 ? " up" : " down"));
        six_band_view v(six_band());
        v.edit(17, (r.from - 20.0f) / 19980.0f);
        ASSERT_EQ(band(v, 2).get_frequency(), r.from);
        VST::Controls::CVSTControl* display = v.control(17);
        display->step_value(r.direction);
        v.view->valueChanged(nullptr, display);
        EXPECT_EQ(band(v, 2).get_frequency(), r.to);
    }
}

// A band switch changes the band's on bit alone, sends nothing and raises no changed byte.
TEST(SixBandParametricEqModuleEditView, BandSwitchesChangeOnlyTheOnBit) {
    six_band_view v(six_band());
    for (std::size_t b = 0; b < 6; ++b) {
        SCOPED_TRACE(b);
        band(v, b).set_flags(0x5);
        v.view->update_controls();
        auto* button = v.view->get_band_button(b);
        EXPECT_EQ(button->getTag(), int32_t(31 + b));
        EXPECT_EQ(button->getValue(), 1.0f);
        const CRect r = button->getViewSize();
        v.f.click(r.left + 4, r.top + 4);
        EXPECT_EQ(button->getValue(), 0.0f);
        EXPECT_EQ(band(v, b).get_flags(), 0x4u);
        EXPECT_FALSE(v.module->is_changed());
        EXPECT_TRUE(v.sent().empty());
        v.f.click(r.left + 4, r.top + 4);
        EXPECT_EQ(band(v, b).get_flags(), 0x5u);
    }
    // Tag 33 at 0: band 3 alone.
    six_band_view w(six_band());
    w.edit(33, 0.0f);
    for (std::size_t b = 0; b < 6; ++b) EXPECT_EQ(band(w, b).is_on(), b != 2) << b;
    EXPECT_TRUE(w.sent().empty());
    // Any value but 1 is off.
    w.edit(33, 0.99f);
    EXPECT_FALSE(band(w, 2).is_on());
}

// Each gain display, the shelves' frequencies and the output gain: the band and the index they
// name; the shelves' bandwidths stay as the module holds them.
TEST(SixBandParametricEqModuleEditView, EveryDisplayItsBandAndIndex) {
    struct row {
        int32_t tag;
        int32_t index;
        int32_t band;  // -1 the output gain
        bool frequency;
    };
    const row rows[] = {{12, 1, 0, false}, {15, 4, 1, false}, {18, 7, 2, false},  {21, 10, 3, false},
                        {24, 13, 4, false}, {27, 16, 5, false}, {23, 12, 4, true}, {26, 15, 5, true},
                        {14, 3, 1, true},  {20, 9, 3, true},   {41, 18, -1, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        six_band_view v(six_band());
        band(v, 4).set_bandwidth_normalized(0.5f);
        v.edit(r.tag, 0.75f);
        const auto sent = v.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, r.index);
        EXPECT_EQ(sent[0].item.value, 0.75f);
        if (r.band < 0) {
            EXPECT_FLOAT_EQ(eq(v).get_output_gain_db(), 12.0f);
            EXPECT_FLOAT_EQ(eq(v).get_output_ramp().get_pending_target(), 4.0f);
        } else if (r.frequency) {
            EXPECT_EQ(band(v, std::size_t(r.band)).get_frequency(), 15005.0f);
        } else {
            EXPECT_FLOAT_EQ(band(v, std::size_t(r.band)).get_gain_db(), 12.0f);
            EXPECT_FLOAT_EQ(band(v, std::size_t(r.band)).get_gain_ramp().get_pending_target(), 4.0f);
        }
        EXPECT_FLOAT_EQ(band(v, 4).get_bandwidth(), 2.5f);
        EXPECT_FLOAT_EQ(band(v, 5).get_bandwidth(), 1.0f);
    }
}

TEST(SixBandParametricEqModuleEditView, FoldingHidesTheSwitchesAndTheDisplays) {
    six_band_view v(six_band());
    expect_folding_hides(v, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 31, 32, 33, 34, 35, 36, 41});
}

TEST(SixBandParametricEqModuleEditView, TheControlsInTheirPlacesAndOrder) {
    six_band_view v(six_band());
    const std::pair<int32_t, CRect> places[] = {
        {31, {20, 23, 29, 32}},   {32, {92, 23, 101, 32}},   {33, {164, 23, 173, 32}}, {34, {236, 23, 245, 32}},
        {35, {20, 103, 29, 112}}, {36, {20, 83, 29, 92}},    {11, {18, 35, 72, 46}},   {13, {18, 63, 72, 74}},
        {22, {234, 63, 288, 74}}, {23, {90, 102, 144, 114}}, {24, {162, 102, 216, 114}}, {26, {90, 82, 144, 94}},
        {27, {162, 82, 216, 94}}, {41, {234, 99, 288, 110}}, {2, {246, 2, 297, 16}}};
    for (const auto& [tag, rect] : places) EXPECT_EQ(v.control(tag)->getViewSize(), rect) << tag;
    std::vector<int32_t> order;
    for (VST::Controls::CVSTControl* c : v.view->get_controls()) order.push_back(c->getTag());
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 31, 32, 33, 34, 35, 36, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                           22, 23, 24, 26, 27, 41}));
    // Only the frequency displays step by magnitude.
    for (int32_t tag = 11; tag <= 41; ++tag) {
        VST::Controls::CVSTControl* c = v.control(tag);
        if (!c || (tag >= 31 && tag <= 36)) continue;
        const bool frequency = tag == 11 || tag == 14 || tag == 17 || tag == 20 || tag == 23 || tag == 26;
        EXPECT_EQ(c->step_callback != nullptr, frequency) << tag;
        EXPECT_EQ(v.target(tag).group_id, v.module->get_id()) << tag;
    }
}

TEST(SixBandParametricEqModuleEditView, ViewAndAutomationStoreTheSameFloats) {
    for (const int32_t index : {0, 1, 2, 12, 13, 18}) {
        const int32_t tag = index == 18 ? 41 : index == 12 ? 23 : index == 13 ? 24 : 11 + index;
        for (const float x : {0.0f, 0.12345f, 0.2f, 0.33f, 0.5f, 0.7071f, 0.999f, 1.0f}) {
            SCOPED_TRACE(std::to_string(tag) + " at " + std::to_string(x));
            six_band_view v(six_band());
            v.edit(tag, x);
            auto a = six_band();
            a->set_parameter(index, x);
            for (std::size_t b = 0; b < 6; ++b) {
                const dsp_eq_item& m = band(v, b);
                const dsp_eq_item& n = a->get_bands()[b];
                EXPECT_EQ(m.get_frequency(), n.get_frequency());
                EXPECT_EQ(m.get_frequency_ramp().get_pending_target(), n.get_frequency_ramp().get_pending_target());
                EXPECT_EQ(m.get_gain_db(), n.get_gain_db());
                EXPECT_EQ(m.get_gain_ramp().get_pending_target(), n.get_gain_ramp().get_pending_target());
                EXPECT_EQ(m.get_bandwidth(), n.get_bandwidth());
                EXPECT_EQ(m.get_bandwidth_ramp().get_pending_target(), n.get_bandwidth_ramp().get_pending_target());
            }
            EXPECT_EQ(eq(v).get_output_gain_db(), a->get_output_gain_db());
            EXPECT_EQ(eq(v).get_output_ramp().get_pending_target(), a->get_output_ramp().get_pending_target());
        }
    }
}

} // namespace
