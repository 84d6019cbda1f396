// The four-band EQ's view: its two bands and the shelves in their columns, the output gain as
// a display and a level bar kept together, the tags it does not have, the indices it never
// sends, folding, and the setters shared with the parameter interface.
#include "editor/effects/four_band_parametric_eq_module_edit_view.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "controls/vu_meter.h"
#include "effect_view_harness.h"

namespace {

using namespace effect_test;
using dsp::sampler::dsp_eq_item;
using dsp::sampler::four_band_parametric_eq_dsp_fx_module;
using VST::quendel::four_band_parametric_eq_module_edit_view;

using four_band_view = view_harness<four_band_parametric_eq_module_edit_view>;

std::unique_ptr<four_band_parametric_eq_dsp_fx_module> four_band(float output_db = 6,
                                                                 uint32_t flags = dsp::sampler::fx_open) {
    return std::make_unique<four_band_parametric_eq_dsp_fx_module>(
        "", 0, flags, four_band_parametric_eq_dsp_fx_module::default_settings, output_db);
}

four_band_parametric_eq_dsp_fx_module& eq(four_band_view& v) { return v.as<four_band_parametric_eq_dsp_fx_module>(); }
dsp_eq_item& band(four_band_view& v, std::size_t b) { return eq(v).get_bands()[b]; }

// Dragged to its middle, the bar gives 0.0 dB, and the output display shows it in the same call.
TEST(FourBandParametricEqModuleEditView, TheLevelBarAndTheOutputDisplayAgree) {
    four_band_view v(four_band(6));
    EXPECT_FLOAT_EQ(v.view->get_level_bar()->getValue(), 30.0f / 48.0f);
    const CRect bar = v.view->get_level_bar()->getViewSize();
    ASSERT_EQ(bar, CRect(77, 85, 229, 99));
    v.f.driver.advance_ms(600);
    v.f.driver.mouse_down(bar.left + 76, bar.top + 7);
    EXPECT_FLOAT_EQ(eq(v).get_output_gain_db(), 0.0f);
    EXPECT_EQ(v.text(41), "0.0 dB");
    EXPECT_EQ(v.value(41), 0.5f);
    EXPECT_FLOAT_EQ(eq(v).get_output_ramp().get_pending_target(), 1.0f);
    ASSERT_EQ(v.sent().size(), 1u);
    EXPECT_EQ(v.sent()[0].item.parameter, 12);
    EXPECT_EQ(v.sent()[0].item.value, 0.5f);
    v.f.driver.mouse_move(bar.right + 40, bar.top + 7, platform::gui::kLButton);
    v.f.driver.mouse_up(bar.right + 40, bar.top + 7);
    EXPECT_FLOAT_EQ(eq(v).get_output_gain_db(), 24.0f);
    EXPECT_EQ(v.text(41), "24.0 dB");
    // Typing into the display moves the bar.
    v.edit(41, 0.25f);
    EXPECT_FLOAT_EQ(eq(v).get_output_gain_db(), -12.0f);
    EXPECT_EQ(v.view->get_level_bar()->getValue(), 0.25f);
    EXPECT_EQ(v.sent().back().item.parameter, 12);
}

TEST(FourBandParametricEqModuleEditView, EveryControlItsBandAndIndex) {
    struct row {
        int32_t tag;
        int32_t index;
        int32_t band;
        char what;  // f frequency, g gain, b bandwidth
    };
    const row rows[] = {{11, 0, 0, 'f'}, {12, 1, 0, 'g'}, {13, 2, 0, 'b'}, {14, 3, 1, 'f'},
                        {15, 4, 1, 'g'}, {16, 5, 1, 'b'}, {23, 6, 2, 'f'}, {24, 7, 2, 'g'},
                        {26, 9, 3, 'f'}, {27, 10, 3, 'g'}};
    std::set<int32_t> indices;
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        four_band_view v(four_band());
        v.edit(r.tag, 0.75f);
        const auto sent = v.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, r.index);
        indices.insert(sent[0].item.parameter);
        const dsp_eq_item& b = band(v, std::size_t(r.band));
        const float expected = r.what == 'f' ? 15005.0f : r.what == 'g' ? 12.0f : 3.8f;
        const float got = r.what == 'f' ? b.get_frequency() : r.what == 'g' ? b.get_gain_db() : b.get_bandwidth();
        EXPECT_FLOAT_EQ(got, expected);
    }
    // The shelves' bandwidths (8 and 11) are never sent.
    EXPECT_EQ(indices.count(8) + indices.count(11), 0u);
}

// Tags 33 and 34 are not this view's: a change with either does nothing. The hi shelf's switch
// (36) clears bit 0 of the fourth band alone and sends nothing.
TEST(FourBandParametricEqModuleEditView, TheSwitchesItHasAndTheTagsItHasNot) {
    four_band_view v(four_band());
    for (const int32_t tag : {33, 34}) {
        EXPECT_EQ(v.control(tag), nullptr);
        VST::Controls::CVSTControl stray(CRect(), nullptr, tag);
        stray.setValue(0.0f);
        v.view->valueChanged(nullptr, &stray);
    }
    for (std::size_t b = 0; b < 4; ++b) EXPECT_TRUE(band(v, b).is_on()) << b;
    band(v, 3).set_flags(0x3);
    v.edit(36, 0.0f);
    EXPECT_EQ(band(v, 3).get_flags(), 0x2u);
    for (std::size_t b = 0; b < 3; ++b) EXPECT_TRUE(band(v, b).is_on()) << b;
    EXPECT_TRUE(v.sent().empty());
    const std::pair<int32_t, std::size_t> switches[] = {{31, 0}, {32, 1}, {35, 2}, {36, 3}};
    for (const auto& [tag, b] : switches) {
        band(v, b).set_on(true);
        v.edit(tag, 0.0f);
        EXPECT_FALSE(band(v, b).is_on()) << tag;
    }
    EXPECT_EQ(v.control(35)->getViewSize(), CRect(20, 23, 29, 32));
    EXPECT_EQ(v.control(36)->getViewSize(), CRect(236, 23, 245, 32));
    EXPECT_TRUE(v.sent().empty());
}

TEST(FourBandParametricEqModuleEditView, FoldingHidesTheSwitchesTheDisplaysAndTheBar) {
    four_band_view v(four_band());
    expect_folding_hides(v, {11, 12, 13, 14, 15, 16, 23, 24, 26, 27, 31, 32, 35, 36, 41, 42});
}

TEST(FourBandParametricEqModuleEditView, TheControlsInTheirPlacesAndOrder) {
    four_band_view v(four_band());
    const std::pair<int32_t, CRect> places[] = {{31, {92, 23, 101, 32}}, {32, {164, 23, 173, 32}},
                                                {11, {90, 35, 144, 46}}, {16, {162, 63, 216, 74}},
                                                {23, {18, 35, 72, 46}},  {24, {18, 49, 72, 60}},
                                                {26, {234, 35, 288, 46}}, {27, {234, 49, 288, 60}},
                                                {41, {234, 86, 288, 98}}};
    for (const auto& [tag, rect] : places) EXPECT_EQ(v.control(tag)->getViewSize(), rect) << tag;
    std::vector<int32_t> order;
    for (VST::Controls::CVSTControl* c : v.view->get_controls()) order.push_back(c->getTag());
    EXPECT_EQ(order,
              (std::vector<int32_t>{0, 1, 2, 31, 32, 35, 36, 11, 12, 13, 14, 15, 16, 23, 24, 26, 27, 41, 42}));
    for (const int32_t tag : {11, 14, 23, 26}) EXPECT_NE(v.control(tag)->step_callback, nullptr) << tag;
    EXPECT_EQ(v.control(42)->getDefaultValue(), 0.5f);
}

TEST(FourBandParametricEqModuleEditView, ViewAndAutomationStoreTheSameFloats) {
    const std::pair<int32_t, int32_t> edits[] = {{11, 0}, {12, 1}, {13, 2}, {23, 6}, {27, 10}, {41, 12}, {42, 12}};
    for (const auto& [tag, index] : edits) {
        for (const float x : {0.0f, 0.12345f, 0.33f, 0.5f, 0.999f, 1.0f}) {
            SCOPED_TRACE(std::to_string(tag) + " at " + std::to_string(x));
            four_band_view v(four_band());
            v.edit(tag, x);
            auto a = four_band();
            a->set_parameter(index, x);
            for (std::size_t b = 0; b < 4; ++b) {
                const dsp_eq_item& m = band(v, b);
                const dsp_eq_item& n = a->get_bands()[b];
                EXPECT_EQ(m.get_frequency(), n.get_frequency());
                EXPECT_EQ(m.get_frequency_ramp().get_pending_target(), n.get_frequency_ramp().get_pending_target());
                EXPECT_EQ(m.get_gain_db(), n.get_gain_db());
                EXPECT_EQ(m.get_bandwidth(), n.get_bandwidth());
            }
            EXPECT_EQ(eq(v).get_output_gain_db(), a->get_output_gain_db());
            EXPECT_EQ(eq(v).get_output_ramp().get_pending_target(), a->get_output_ramp().get_pending_target());
        }
    }
}

} // namespace
