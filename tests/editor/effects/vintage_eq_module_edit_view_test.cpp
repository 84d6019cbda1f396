// The vintage EQ's view: each gain as a knob and a display that mirror each other, the
// frequency displays, the output gain, every change re-reading every control, the event sent
// even when the 0.1 dB step leaves a gain as it was, the tags it has not, folding, and the
// setters shared with the parameter interface.
#include "editor/effects/vintage_eq_module_edit_view.h"

#include <gtest/gtest.h>

#include <string>

#include "effect_view_harness.h"

namespace {

using namespace effect_test;
using dsp::sampler::dsp_eq_item;
using dsp::sampler::vintage_eq_dsp_fx_module;
using VST::quendel::vintage_eq_module_edit_view;

using vintage_view = view_harness<vintage_eq_module_edit_view>;

std::unique_ptr<vintage_eq_dsp_fx_module> vintage(uint32_t flags = dsp::sampler::fx_open) {
    return std::make_unique<vintage_eq_dsp_fx_module>("", 0, flags);
}

vintage_eq_dsp_fx_module& eq(vintage_view& v) { return v.as<vintage_eq_dsp_fx_module>(); }
dsp_eq_item& band(vintage_view& v, std::size_t b) { return eq(v).get_bands()[b]; }

TEST(VintageEqModuleEditView, GainsFrequenciesAndTheOutput) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        int32_t index;
        float sent;
        std::string shown_at;  // tag:text of a mirror
    };
    const row rows[] = {
        {"knob 22 at its top", 22, 1.0f, 2, 1.0f, "13:24.0 dB"},
        {"display 11 typed -6 dB", 11, 0.375f, 0, 0.375f, "11:-6.0 dB"},
        {"knob 23 at 0", 23, 0.0f, 4, 0.0f, "15:-24.0 dB"},
        {"display 14 at 0.5", 14, 0.5f, 3, 9990.0f / 19980.0f, "14:10010 Hz"},
        {"knob 42 at 0.75", 42, 0.75f, 6, 0.75f, "41:12.0 dB"},
        {"display 41 NaN", 41, std::nanf(""), 6, 0.0f, "41:-24.0 dB"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        vintage_view v(vintage());
        ASSERT_NE(v.view, nullptr);
        v.edit(r.tag, r.value);
        const auto sent = v.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, r.index);
        EXPECT_FLOAT_EQ(sent[0].item.value, r.sent);
        const int32_t mirror = std::stoi(r.shown_at.substr(0, 2));
        EXPECT_EQ(v.text(mirror), r.shown_at.substr(3));
        // The knob and the display of each gain show the same.
        for (int32_t b = 0; b < 3; ++b) EXPECT_EQ(v.value(21 + b), v.value(11 + 2 * b)) << b;
        EXPECT_EQ(v.value(42), v.value(41));
    }
    // Typed as the user types it: -6 becomes (-6 + 24) / 48.
    vintage_view v(vintage());
    v.type(11, "-6");
    EXPECT_FLOAT_EQ(band(v, 0).get_gain_db(), -6.0f);
    EXPECT_EQ(v.value(21), 0.375f);
    ASSERT_EQ(v.sent().size(), 1u);
    EXPECT_EQ(v.sent()[0].item.parameter, 0);
    EXPECT_EQ(v.sent()[0].item.value, 0.375f);
    // A number past the range is held to it by the display.
    v.type(13, "40");
    EXPECT_FLOAT_EQ(band(v, 1).get_gain_db(), 24.0f);
    v.type(14, "30000");
    EXPECT_EQ(band(v, 1).get_frequency(), 20000.0f);
    v.edit(22, 1.0f);
    EXPECT_FLOAT_EQ(band(v, 1).get_gain_db(), 24.0f);
}

// A frequency change rewrites every control from the module, the other bands' gains too.
TEST(VintageEqModuleEditView, EveryChangeReadsEveryControlBack) {
    vintage_view v(vintage());
    band(v, 2).set_gain_db(9.0f);
    eq(v).set_output_gain_normalized(0.25f);
    v.edit(12, 0.1f);
    EXPECT_EQ(v.text(15), "9.0 dB");
    EXPECT_EQ(v.value(23), 33.0f / 48.0f);
    EXPECT_EQ(v.text(41), "-12.0 dB");
    EXPECT_EQ(v.value(42), 0.25f);
}

// A knob whose 0.1 dB step is the band's gain changes nothing, and still sends the gain.
TEST(VintageEqModuleEditView, AnUnchangedGainIsSentAllTheSame) {
    vintage_view v(vintage());
    v.edit(21, 0.5001f);
    EXPECT_FLOAT_EQ(band(v, 0).get_gain_db(), 0.0f);
    ASSERT_EQ(v.sent().size(), 1u);
    EXPECT_EQ(v.sent()[0].item.parameter, 0);
    EXPECT_EQ(v.sent()[0].item.value, 0.5f);
    EXPECT_EQ(v.value(21), 0.5f);
}

TEST(VintageEqModuleEditView, TagsItHasNotDoNothing) {
    vintage_view v(vintage());
    for (const int32_t tag : {24, 25, 26, 27, 31, 32, 33, 34, 35, 36}) {
        EXPECT_EQ(v.control(tag), nullptr) << tag;
        VST::Controls::CVSTControl stray(CRect(), nullptr, tag);
        stray.setValue(1.0f);
        v.view->valueChanged(nullptr, &stray);
    }
    EXPECT_TRUE(v.sent().empty());
    for (std::size_t b = 0; b < 3; ++b) {
        EXPECT_FLOAT_EQ(band(v, b).get_gain_db(), 0.0f);
        EXPECT_TRUE(band(v, b).is_on());
    }
}

TEST(VintageEqModuleEditView, FoldingHidesTheDisplaysAndTheKnobs) {
    vintage_view v(vintage());
    expect_folding_hides(v, {11, 12, 13, 14, 15, 16, 21, 22, 23, 41, 42});
}

TEST(VintageEqModuleEditView, TheControlsInTheirPlacesOrderAndResets) {
    vintage_view v(vintage());
    const std::pair<int32_t, CRect> places[] = {{11, {18, 35, 72, 46}},   {12, {18, 111, 72, 122}},
                                                {16, {162, 111, 216, 122}}, {21, {25, 51, 65, 91}},
                                                {22, {97, 51, 137, 91}},  {23, {169, 51, 209, 91}},
                                                {41, {234, 35, 288, 46}}, {42, {241, 51, 281, 91}}};
    for (const auto& [tag, rect] : places) EXPECT_EQ(v.control(tag)->getViewSize(), rect) << tag;
    std::vector<int32_t> order;
    for (VST::Controls::CVSTControl* c : v.view->get_controls()) order.push_back(c->getTag());
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 11, 12, 13, 14, 15, 16, 21, 22, 23, 41, 42}));
    const std::pair<int32_t, int32_t> parameters[] = {{11, 0}, {21, 0}, {12, 1}, {13, 2}, {22, 2},
                                                      {14, 3}, {15, 4}, {23, 4}, {16, 5}, {41, 6}, {42, 6}};
    for (const auto& [tag, parameter] : parameters) EXPECT_EQ(v.target(tag).parameter, parameter) << tag;
    for (const int32_t tag : {12, 14, 16}) EXPECT_NE(v.control(tag)->step_callback, nullptr) << tag;
    // Resets: the frequencies of a new vintage EQ, 0 dB.
    band(v, 0).set_frequency_normalized(0.9f);
    band(v, 1).set_gain_db(5.0f);
    v.view->update_controls();
    v.reset(12);
    v.reset(22);
    EXPECT_EQ(band(v, 0).get_frequency(), 60.0f);
    EXPECT_FLOAT_EQ(band(v, 1).get_gain_db(), 0.0f);
    EXPECT_EQ(v.text(14), "4500 Hz");
    EXPECT_EQ(v.text(16), "12000 Hz");
}

TEST(VintageEqModuleEditView, ViewAndAutomationStoreTheSameFloats) {
    const std::pair<int32_t, int32_t> edits[] = {{11, 0}, {21, 0}, {12, 1}, {16, 5}, {41, 6}, {42, 6}};
    for (const auto& [tag, index] : edits) {
        for (const float x : {0.0f, 0.12345f, 0.375f, 0.5f, 0.999f, 1.0f}) {
            SCOPED_TRACE(std::to_string(tag) + " at " + std::to_string(x));
            vintage_view v(vintage());
            v.edit(tag, x);
            auto a = vintage();
            a->set_parameter(index, x);
            for (std::size_t b = 0; b < 3; ++b) {
                const dsp_eq_item& m = band(v, b);
                const dsp_eq_item& n = a->get_bands()[b];
                EXPECT_EQ(m.get_frequency(), n.get_frequency());
                EXPECT_EQ(m.get_frequency_ramp().get_pending_target(), n.get_frequency_ramp().get_pending_target());
                EXPECT_EQ(m.get_gain_db(), n.get_gain_db());
                EXPECT_EQ(m.get_gain_ramp().get_pending_target(), n.get_gain_ramp().get_pending_target());
            }
            EXPECT_EQ(eq(v).get_output_gain_db(), a->get_output_gain_db());
            EXPECT_EQ(eq(v).get_output_ramp().get_pending_target(), a->get_output_ramp().get_pending_target());
        }
    }
}

} // namespace
