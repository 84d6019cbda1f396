// The dynamics views (compressor, auto compressor, limiter, auto gain limiter, gate, side-chain
// gate): each control's edit into the real module and out as 0x10031 (or not), the rebuild
// marks, the meters fed from the modules' own meter banks as the audio thread feeds them, the
// meter band by channel count, the peak readout and its reset, and folding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/automation_controls.h"
#include "controls/difference_meter.h"
#include "controls/knob.h"
#include "controls/mixer_peak_info.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"
#include "controls/vu_meter.h"
#include "editor/effects/auto_compressor_module_edit_view.h"
#include "editor/effects/auto_gain_limiter_module_edit_view.h"
#include "editor/effects/compressor_module_edit_view.h"
#include "editor/effects/dynamics_view_controls.h"
#include "editor/effects/gate_module_edit_view.h"
#include "editor/effects/limiter_module_edit_view.h"
#include "editor/effects/sc_gate_module_edit_view.h"
#include "editor/menus/standard_presets_menu.h"
#include "engine/sampler_engine.h"
#include "effect_view_fixture.h"
#include "fx/core/audio_channel_info.h"
#include "fx/core/render_buffers.h"
#include "fx/dynamics/auto_compressor_dsp_fx_module.h"
#include "fx/dynamics/auto_gain_limiter_dsp_fx_module.h"
#include "fx/dynamics/compressor_dsp_fx_module.h"
#include "fx/dynamics/gate_dsp_fx_module.h"
#include "fx/dynamics/limiter_dsp_fx_module.h"

namespace {

using namespace effect_test;
using dsp::sampler::audio_channel_info;
using dsp::sampler::auto_compressor_dsp_fx_module;
using dsp::sampler::auto_gain_limiter_dsp_fx_module;
using dsp::sampler::compressor_dsp_fx_module;
using dsp::sampler::gate_dsp_fx_module;
using dsp::sampler::limiter_dsp_fx_module;
using dsp::sampler::sc_gate_dsp_fx_module;
using VST::Controls::difference_meter;
using VST::quendel::message_parameter_change;

constexpr uint32_t dyn_open = dsp::sampler::fx_open;

std::unique_ptr<dsp_fx_module> dyn_compressor() { return std::make_unique<compressor_dsp_fx_module>("", 0, dyn_open); }
std::unique_ptr<dsp_fx_module> dyn_auto_compressor() {
    return std::make_unique<auto_compressor_dsp_fx_module>("", 0, dyn_open);
}
std::unique_ptr<dsp_fx_module> dyn_limiter() { return std::make_unique<limiter_dsp_fx_module>("", 0, dyn_open); }
std::unique_ptr<dsp_fx_module> dyn_auto_gain_limiter() {
    return std::make_unique<auto_gain_limiter_dsp_fx_module>(
        "", 0, dyn_open, dsp::sampler::auto_gain_limiter_settings{0.0f, 0.0f, 500.0f, 0.0f});
}
std::unique_ptr<dsp_fx_module> dyn_gate() { return std::make_unique<gate_dsp_fx_module>("", 0, dyn_open); }
std::unique_ptr<dsp_fx_module> dyn_sc_gate() { return std::make_unique<sc_gate_dsp_fx_module>("", 0, dyn_open); }

void dyn_set_channels(dsp_fx_module& m, int32_t n) {
    const int32_t layout = audio_channel_info::from_channel_count(std::clamp(n, 1, 9)).get_layout_id();
    m.set_channel_info(audio_channel_info(layout, n));
}

// One silent block, as the audio thread renders it: the module takes its rebuild marks.
void dyn_render_block(dsp_fx_module& m) {
    dsp::sampler::render_buffers ctx(32);
    std::vector<std::vector<float>> x(9, std::vector<float>(32, 0.0f));
    float* p[9];
    for (std::size_t c = 0; c < 9; ++c) p[c] = x[c].data();
    m.process_replacing(p, 32, ctx);
}

// One view of the fixture's list on a module of the given kind.
template <class View, class Module>
struct dynamics_view {
    explicit dynamics_view(std::unique_ptr<dsp_fx_module> m, bool skin = false) : f(skin) {
        f.add(std::move(m));
        f.show();
        f.settle();
        view = dynamic_cast<View*>(f.view(0));
        module = dynamic_cast<Module*>(view ? view->get_module() : nullptr);
    }
    VST::Controls::CVSTControl* control(int32_t tag) {
        for (VST::Controls::CVSTControl* c : view->get_controls())
            if (c->getTag() == tag) return c;
        return nullptr;
    }
    // A user edit: the control's value, then the view's handler, as the control calls it. A
    // tag without a control goes in on a control of the fixture's.
    void edit(int32_t tag, float value) {
        VST::Controls::CVSTControl* c = control(tag);
        probe_child stray(CRect(0, 0, 1, 1), tag);
        if (!c) c = &stray;
        c->setValue(value);
        view->valueChanged(nullptr, c);
    }
    std::vector<recording_listener::received> sent() { return f.listener.of(message_parameter_change); }
    std::string text(int32_t tag) {
        auto* d = dynamic_cast<VST::Controls::CVSTParamDisplayDeluxe*>(control(tag));
        char buffer[VST::Controls::formatter_buffer_size] = {};
        d->stringConvert(buffer, "", d->getValue(), d->display_scale, d->display_offset);
        return buffer;
    }

    effect_list_fixture f;
    View* view = nullptr;
    Module* module = nullptr;
};

using dyn_compressor_view = dynamics_view<VST::quendel::compressor_module_edit_view, compressor_dsp_fx_module>;
using dyn_auto_compressor_view =
    dynamics_view<VST::quendel::auto_compressor_module_edit_view, auto_compressor_dsp_fx_module>;
using dyn_limiter_view = dynamics_view<VST::quendel::limiter_module_edit_view, limiter_dsp_fx_module>;
using dyn_agl_view = dynamics_view<VST::quendel::auto_gain_limiter_module_edit_view, auto_gain_limiter_dsp_fx_module>;
using dyn_gate_view = dynamics_view<VST::quendel::gate_module_edit_view, gate_dsp_fx_module>;
using dyn_sc_gate_view = dynamics_view<VST::quendel::sc_gate_module_edit_view, sc_gate_dsp_fx_module>;

// What a row expects of the one 0x10031 an edit sends, if any.
struct dyn_expected_message {
    int32_t index;
    float value;
};
void dyn_expect_sent(const std::vector<recording_listener::received>& sent, std::optional<dyn_expected_message> want,
                 int32_t module_id) {
    if (!want) {
        EXPECT_TRUE(sent.empty());
        return;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].item.parameter, want->index);
    EXPECT_EQ(sent[0].item.group_id, module_id);
    EXPECT_NEAR(sent[0].item.value, want->value, 1e-6);
}

// ---- edits -------------------------------------------------------------------------------------

TEST(CompressorModuleEditView, EditsReachTheModuleWithTheirMarkAndMessage) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        std::function<float(compressor_dsp_fx_module&)> field;
        float expected;
        bool marked;
        std::optional<dyn_expected_message> message;
    };
    const auto ratio = [](compressor_dsp_fx_module& m) { return m.get_ratio().get(); };
    const auto threshold = [](compressor_dsp_fx_module& m) { return m.get_threshold().get_db(); };
    const auto attack = [](compressor_dsp_fx_module& m) { return m.get_attack().get_ms(); };
    const auto look_ahead = [](compressor_dsp_fx_module& m) { return m.get_look_ahead().get_ms(); };
    const auto input = [](compressor_dsp_fx_module& m) { return m.get_input_gain().get_db(); };
    const auto ramp = [](compressor_dsp_fx_module& m) { return m.get_input_ramp().get_pending_target(); };
    const auto output = [](compressor_dsp_fx_module& m) { return m.get_output_gain().get_db(); };
    const auto knee = [](compressor_dsp_fx_module& m) { return m.get_soft_knee().get(); };
    const auto gain = [](compressor_dsp_fx_module& m) { return m.get_threshold().get_gain(); };
    const row rows[] = {
        {"ratio knob 0.5: its square", 22, 0.5f, ratio, 4.5f, true, dyn_expected_message{1, 0.25f}},
        {"ratio display 0.5", 12, 0.5f, ratio, 8.0f, true, dyn_expected_message{1, 0.5f}},
        {"ratio knob past its end", 22, 1.2f, ratio, 15.0f, true, dyn_expected_message{1, 1.0f}},
        {"attack knob 0.5: its fourth power", 23, 0.5f, attack, 12.6f, true,
         dyn_expected_message{2, 125.0f / 1999.0f}},
        {"threshold knob 0.5", 21, 0.5f, threshold, -24.0f, true, dyn_expected_message{0, 0.5f}},
        {"threshold knob 0.5, its gain", 21, 0.5f, gain, 0.0625f, true, dyn_expected_message{0, 0.5f}},
        {"look-ahead display one of its 50 steps", 18, 1.0f / 50, look_ahead, 0.1f, true,
         dyn_expected_message{7, 0.02f}},
        {"look-ahead knob one of its 60 steps", 28, 1.0f / 60, look_ahead, 0.1f, true, dyn_expected_message{7, 0.02f}},
        {"look-ahead knob two of its 60 steps", 28, 2.0f / 60, look_ahead, 0.2f, true, dyn_expected_message{7, 0.04f}},
        {"input gain knob 0.75, no mark", 25, 0.75f, input, 12.0f, false, dyn_expected_message{4, 0.75f}},
        {"input gain display 0.75 moves the ramp", 15, 0.75f, ramp, 4.0f, false, dyn_expected_message{4, 0.75f}},
        {"output gain display 0.25, no mark", 16, 0.25f, output, -12.0f, false, dyn_expected_message{5, 0.25f}},
        {"soft knee knob 0.333", 27, 0.333f, knee, 33.3f, true, dyn_expected_message{6, 0.333f}},
        {"soft knee display NaN", 17, std::nanf(""), knee, 0.0f, true, dyn_expected_message{6, 0.0f}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        dyn_compressor_view x(dyn_compressor());
        dyn_render_block(*x.module);
        ASSERT_FALSE(x.module->is_curve_changed());
        x.edit(r.tag, r.value);
        EXPECT_NEAR(r.field(*x.module), r.expected, 1e-5);
        EXPECT_EQ(x.module->is_curve_changed(), r.marked);
        dyn_expect_sent(x.sent(), r.message, x.module->get_id());
    }
}

TEST(CompressorModuleEditView, KnobsShowTheirLawsAndUnlistedTagsDoNothing) {
    dyn_compressor_view x(dyn_compressor());
    x.edit(12, 0.25f);  // ratio 4.5
    EXPECT_FLOAT_EQ(x.view->get_knob(1)->getValue(), 0.5f);
    x.edit(13, 0.0625f);
    EXPECT_NEAR(x.view->get_knob(2)->getValue(), std::pow(x.view->get_display(2)->getValue(), 0.25f), 1e-6);
    EXPECT_EQ(x.text(12), "4.50 : 1");
    x.f.listener.messages.clear();
    dyn_render_block(*x.module);
    std::vector<float> before;
    for (int32_t i = 0; i < 8; ++i) before.push_back(x.module->get_parameter(i));
    for (int32_t tag : {3, 4, 5, 6, 7, 8, 9, 10, 19, 20, 29, 30, 41, 99}) {
        SCOPED_TRACE(tag);
        x.edit(tag, 0.7f);
        for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(x.module->get_parameter(i), before[std::size_t(i)]);
        EXPECT_FALSE(x.module->is_curve_changed());
        EXPECT_TRUE(x.sent().empty());
    }
}

TEST(LimiterAndGateModuleEditViews, EditsReachTheModuleAndUnlistedTagsDoNothing) {
    {
        dyn_limiter_view x(dyn_limiter());
        x.edit(22, 0.5f);
        EXPECT_NEAR(x.module->get_threshold().get_db(), -8.7f, 1e-5);
        dyn_expect_sent(x.sent(), dyn_expected_message{0, 33.3f / 42.0f}, x.module->get_id());
        x.f.listener.messages.clear();
        x.edit(24, 0.5f);
        EXPECT_NEAR(x.module->get_release().get_ms(), 134.4f, 1e-3);
        x.f.listener.messages.clear();
        x.edit(25, 0.5f);
        EXPECT_NEAR(x.module->get_output_gain().get_db(), -12.0f, 1e-5);
        dyn_expect_sent(x.sent(), dyn_expected_message{2, 0.5f}, x.module->get_id());
        x.f.listener.messages.clear();
        for (int32_t tag : {11, 13, 21, 23, 16, 26, 30}) {
            SCOPED_TRACE(tag);
            const float t = x.module->get_threshold().get_db(), r = x.module->get_release().get_ms();
            x.edit(tag, 0.1f);
            EXPECT_EQ(x.module->get_threshold().get_db(), t);
            EXPECT_EQ(x.module->get_release().get_ms(), r);
            EXPECT_TRUE(x.sent().empty());
        }
    }
    {
        dyn_gate_view x(dyn_gate());
        x.edit(21, 0.5f);
        EXPECT_NEAR(x.module->get_threshold().get_db(), -16.1f, 1e-5);
        dyn_expect_sent(x.sent(), dyn_expected_message{0, 61.9f / 78.0f}, x.module->get_id());
        x.f.listener.messages.clear();
        x.edit(23, 0.5f);
        EXPECT_NEAR(x.module->get_attack().get_ms(), 25.1f, 1e-4);
        dyn_expect_sent(x.sent(), dyn_expected_message{1, 250.0f / 1999.0f}, x.module->get_id());
        x.f.listener.messages.clear();
        x.edit(15, 0.0f);
        EXPECT_NEAR(x.module->get_release().get_ms(), 10.0f, 1e-5);
        x.f.listener.messages.clear();
        for (int32_t tag : {12, 22, 16, 26, 30}) {
            SCOPED_TRACE(tag);
            const float t = x.module->get_threshold().get_db(), a = x.module->get_attack().get_ms();
            x.edit(tag, 0.9f);
            EXPECT_EQ(x.module->get_threshold().get_db(), t);
            EXPECT_EQ(x.module->get_attack().get_ms(), a);
            EXPECT_TRUE(x.sent().empty());
        }
        // The time texts change their decimals at 100 ms and go to seconds at 1000 ms.
        x.edit(14, 0.0999f);
        EXPECT_EQ(x.text(14), "99.90 ms");
        x.edit(14, 0.1f);
        EXPECT_EQ(x.text(14), "100.0 ms");
        x.edit(14, 1.0f);
        EXPECT_EQ(x.text(14), "1.000 s");
    }
}

TEST(ParameterlessDynamicsViews, EditsGoStraightIntoTheModuleAndOnlyTheBypassSends) {
    {
        dyn_auto_compressor_view x(dyn_auto_compressor());
        x.edit(22, 0.75f);
        EXPECT_NEAR(x.module->output_gain().get_db(), 12.0f, 1e-5);
        EXPECT_FLOAT_EQ(x.view->get_display(1)->getValue(), 0.75f);
        x.edit(13, 1.0f);
        EXPECT_EQ(x.text(13), "2.000 s");
        x.edit(23, 0.0f);
        EXPECT_EQ(x.text(13), "10.00 ms");
        x.edit(11, 0.5f);
        EXPECT_NEAR(x.module->attack().get_ms(), 100.1f, 1e-4);
        EXPECT_TRUE(x.sent().empty());
    }
    {
        dyn_agl_view x(dyn_auto_gain_limiter());
        ASSERT_FALSE(x.module->is_curve_rebuild_pending());
        x.edit(21, 0.75f);
        EXPECT_NEAR(x.module->input_gain().get_db(), 12.0f, 1e-5);
        EXPECT_FALSE(x.module->is_curve_rebuild_pending());
        x.edit(22, 0.5f);
        EXPECT_NEAR(x.module->threshold().get_db(), -9.0f, 1e-5);
        EXPECT_TRUE(x.module->is_curve_rebuild_pending());
        dyn_render_block(*x.module);
        EXPECT_FALSE(x.module->is_curve_rebuild_pending());
        x.edit(23, 0.5f);
        EXPECT_NEAR(x.module->release().get_ms(), 258.8f, 1e-3);
        EXPECT_NEAR(x.view->get_knob(2)->getValue(), 0.5f, 1e-4);
        EXPECT_FALSE(x.module->is_curve_rebuild_pending());
        x.edit(14, 0.333f);
        EXPECT_NEAR(x.module->soft_knee().get(), 33.3f, 1e-4);
        EXPECT_EQ(x.text(14), "33.3 %");
        EXPECT_TRUE(x.module->is_curve_rebuild_pending());
        EXPECT_TRUE(x.sent().empty());
    }
    {
        dyn_sc_gate_view x(dyn_sc_gate());
        for (int32_t tag = 21; tag <= 30; ++tag) x.edit(tag, 0.5f);
        EXPECT_TRUE(x.sent().empty());
        const auto v = x.module->get_values();
        EXPECT_NEAR(v[0], -105.0f, 1e-4);
        EXPECT_EQ(x.text(11), "-105.0 dB");
        for (std::size_t i = 3; i < 10; ++i) EXPECT_NEAR(v[i], -105.0f, 1e-4) << i;
        EXPECT_NEAR(x.view->get_knob(0)->getValue(), 0.5f, 1e-4);
        x.edit(22, 1.0f);
        EXPECT_NEAR(x.module->get_values()[1], 15.0f, 1e-5);
        x.edit(22, 0.0f);
        EXPECT_NEAR(x.module->get_values()[1], 1.0f, 1e-5);
        x.edit(22, 1.5f);
        EXPECT_NEAR(x.module->get_values()[1], 15.0f, 1e-5);
        EXPECT_TRUE(x.sent().empty());
    }
}

// The bypass of a view without an address: index -1 and words 0 to 7 all zero.
TEST(ParameterlessDynamicsViews, TheBypassSendsTheAllZeroAddress) {
    const std::function<std::unique_ptr<dsp_fx_module>()> makers[] = {dyn_auto_compressor, dyn_auto_gain_limiter,
                                                                        dyn_sc_gate};
    for (const auto& make : makers) {
        effect_list_fixture f;
        f.add(make());
        f.show();
        f.settle();
        module_fx_edit_view* v = f.view(0);
        ASSERT_NE(v, nullptr);
        VST::Controls::CVSTControl* bypass = v->get_bypass_button();
        bypass->setValue(1.0f);
        v->valueChanged(nullptr, bypass);
        const auto sent = f.listener.of(message_parameter_change);
        ASSERT_EQ(sent.size(), 1u) << v->get_module()->get_type_id();
        const automation_item& a = sent[0].item;
        EXPECT_EQ(a.parameter, -1);
        EXPECT_EQ(a.value, 1.0f);
        EXPECT_EQ(a.group_id, v->get_module()->get_id());
        EXPECT_EQ(std::vector<int32_t>({a.source_number, a.id, a.kind, a.target_type, a.set_index, a.layer_id,
                                        a.section_id, a.address}),
                  std::vector<int32_t>(8, 0));
        EXPECT_TRUE(v->get_module()->is_bypassed());
    }
}

// ---- meters ------------------------------------------------------------------------------------

TEST(CompressorModuleEditView, MetersShowTheLoudestAndTheMostReducedChannel) {
    dyn_compressor_view x(dyn_compressor());
    dyn_set_channels(*x.module, 2);
    using bank = compressor_dsp_fx_module::meter_bank;
    x.module->get_meter(bank::input_bank, 0).set_level(0.25f);
    x.module->get_meter(bank::input_bank, 1).set_level(0.5f);
    x.module->get_meter(bank::output_bank, 0).set_level(0.125f);
    x.module->get_meter(bank::reduction_bank, 0).set_reduction(1.0f);
    x.module->get_meter(bank::reduction_bank, 1).set_reduction(0.25f);
    // A channel past the count does not count, though its mark is taken.
    x.module->get_meter(bank::input_bank, 2).set_level(1.0f);
    x.f.driver.idle();
    const float reduced = x.module->get_meter(bank::reduction_bank, 1).get_peak();
    ASSERT_LT(reduced, x.module->get_meter(bank::reduction_bank, 0).get_peak());
    EXPECT_FLOAT_EQ(x.view->get_reduction_meter()->getValue(), reduced);
    EXPECT_FLOAT_EQ(x.view->get_input_meter()->getValue(), x.module->get_meter(bank::input_bank, 1).get_peak());
    EXPECT_FLOAT_EQ(x.view->get_output_meter()->getValue(), x.module->get_meter(bank::output_bank, 0).get_peak());
    for (std::size_t k = 0; k < 9; ++k)
        for (bank b : {bank::input_bank, bank::output_bank, bank::reduction_bank})
            EXPECT_FALSE(x.module->get_meter(b, k).is_updated()) << k;
    // Counts past nine read the nine records there are; none reads nothing.
    dyn_set_channels(*x.module, 12);
    x.module->get_meter(bank::reduction_bank, 8).set_reduction(0.0f);
    x.f.driver.idle();
    EXPECT_FLOAT_EQ(x.view->get_reduction_meter()->getValue(),
                    x.module->get_meter(bank::reduction_bank, 8).get_peak());
    dyn_set_channels(*x.module, 0);
    x.module->get_meter(bank::input_bank, 0).set_level(0.75f);
    x.f.driver.idle();
    EXPECT_EQ(x.view->get_input_meter()->getValue(), 0.0f);
}

TEST(LimiterAndGateModuleEditViews, MetersTakeChangedRecordsAndTheReadoutItsReset) {
    dyn_limiter_view x(dyn_limiter());
    dyn_set_channels(*x.module, 2);
    x.f.settle();
    using bank = limiter_dsp_fx_module::meter_bank;
    x.module->get_meter(bank::input_bank, 1).set_level(0.5f);
    // A meter that moves is drawn again on its own, not with the whole list.
    EXPECT_FALSE(x.f.list->isDirty());
    x.module->get_meter(bank::output_bank, 1).set_level(0.25f);
    x.f.driver.idle();
    const VST::quendel::channel_meters& meters = x.view->get_meters();
    EXPECT_FLOAT_EQ(meters[1]->first_level, x.module->get_meter(bank::input_bank, 1).get_peak());
    EXPECT_FLOAT_EQ(meters[1]->second_level, x.module->get_meter(bank::output_bank, 1).get_peak());
    EXPECT_EQ(meters[0]->first_level, 0.0f);
    EXPECT_FALSE(x.module->get_meter(bank::input_bank, 1).is_updated());
    // 6 log2 of the held maximum: 0.25 is -12 dB.
    EXPECT_NEAR(x.view->get_readout()->getValue(), -12.0f, 1e-4);
    EXPECT_EQ(x.text(41), "-12.0 dB");
    // A click on the readout: the held maxima go, nothing is sent; silence shows "-inf".
    const CRect r = x.view->get_readout()->getViewSize();
    x.f.click(r.left + 3, r.top + 3);
    EXPECT_EQ(x.module->get_max_level(), 0.0f);
    EXPECT_TRUE(x.sent().empty());
    x.f.driver.idle();
    EXPECT_EQ(x.view->get_readout()->getValue(), -120.0f);
    EXPECT_EQ(x.text(41), "-inf");
}

TEST(LimiterAndGateModuleEditViews, LevelsThatAreNoLevelsShowAsSilence) {
    EXPECT_EQ(VST::quendel::peak_readout_db(0.0f), -120.0f);
    EXPECT_EQ(VST::quendel::peak_readout_db(-1.0f), -120.0f);
    EXPECT_EQ(VST::quendel::peak_readout_db(std::nanf("")), -120.0f);
    EXPECT_EQ(VST::quendel::peak_readout_db(INFINITY), -120.0f);
    EXPECT_EQ(VST::quendel::peak_readout_db(1e-30f), -120.0f);
    EXPECT_NEAR(VST::quendel::peak_readout_db(2.0f), 6.0f, 1e-5);
    EXPECT_EQ(VST::quendel::meter_value(std::nanf("")), 0.0f);
    EXPECT_EQ(VST::quendel::meter_value(INFINITY), 0.0f);
    EXPECT_EQ(VST::quendel::meter_value(0.5f), 0.5f);
}

// Rows, heights and picture slices of the meter band by channel count, the view's own rows
// (its top at 0 in the fixture's list).
TEST(LimiterAndGateModuleEditViews, TheMeterBandFollowsTheChannelCount) {
    struct row {
        int32_t channels;
        std::vector<CRect> rects;  // of the shown meters
        std::vector<CPoint> pictures;
    };
    const row rows[] = {
        {1, {{5, 99, 241, 120}}, {{1, 855 - 22}}},
        {4,
         {{5, 100, 241, 105}, {5, 106, 241, 109}, {5, 110, 241, 113}, {5, 114, 241, 119}},
         {{1, 833}, {1, 840}, {1, 844}, {1, 849}}},
        {9,
         {{5, 99, 241, 102},
          {5, 103, 241, 104},
          {5, 105, 241, 106},
          {5, 107, 241, 108},
          {5, 109, 241, 110},
          {5, 111, 241, 112},
          {5, 113, 241, 114},
          {5, 115, 241, 116},
          {5, 117, 241, 120}},
         {{1, 833}, {1, 837}, {1, 839}, {1, 841}, {1, 843}, {1, 845}, {1, 847}, {1, 849}, {1, 851}}},
        // Outside 1..9: one meter, or nine.
        {0, {{5, 99, 241, 120}}, {{1, 833}}},
        {12,
         {{5, 99, 241, 102},
          {5, 103, 241, 104},
          {5, 105, 241, 106},
          {5, 107, 241, 108},
          {5, 109, 241, 110},
          {5, 111, 241, 112},
          {5, 113, 241, 114},
          {5, 115, 241, 116},
          {5, 117, 241, 120}},
         {{1, 833}, {1, 837}, {1, 839}, {1, 841}, {1, 843}, {1, 845}, {1, 847}, {1, 849}, {1, 851}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.channels);
        for (bool is_gate : {false, true}) {
            SCOPED_TRACE(is_gate ? "gate" : "limiter");
            effect_list_fixture f;
            std::unique_ptr<dsp_fx_module> m = is_gate ? dyn_gate() : dyn_limiter();
            dsp_fx_module& module = *m;
            // After the chain gave it its own count.
            f.add(std::move(m));
            dyn_set_channels(module, r.channels);
            f.show();
            f.settle();
            const VST::quendel::channel_meters& meters =
                is_gate ? dynamic_cast<VST::quendel::gate_module_edit_view*>(f.view(0))->get_meters()
                        : dynamic_cast<VST::quendel::limiter_module_edit_view*>(f.view(0))->get_meters();
            std::vector<CRect> rects;
            std::vector<CPoint> pictures;
            for (difference_meter* meter : meters)
                if (meter->isVisible()) {
                    rects.push_back(meter->getViewSize());
                    pictures.push_back(meter->bitmap_offsets[0]);
                }
            EXPECT_EQ(rects, r.rects);
            EXPECT_EQ(pictures, r.pictures);
        }
    }
}

// Drawn from the probe sheet: each meter's first and last row come from its slice of the
// meter picture, the last meter's from the picture's bottom rows.
TEST(LimiterAndGateModuleEditViews, EachMeterDrawsItsSliceOfThePicture) {
    struct row {
        int32_t channels;
        std::vector<std::pair<CCoord, CCoord>> drawn;  // first and last picture row of each meter
    };
    const row rows[] = {
        {1, {{833, 853}}},
        {4, {{833, 837}, {840, 842}, {844, 846}, {849, 853}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.channels);
        effect_list_fixture f;
        auto m = dyn_limiter();
        dsp_fx_module& module = *m;
        f.add(std::move(m));
        dyn_set_channels(module, r.channels);
        f.show();
        f.settle();
        f.driver.render();
        auto* view = dynamic_cast<VST::quendel::limiter_module_edit_view*>(f.view(0));
        std::vector<std::pair<CCoord, CCoord>> drawn;
        for (std::size_t k = 0; k < std::size_t(r.channels); ++k) {
            const CRect at = view->get_meters()[k]->getViewSize();
            const CPoint first = f.driver.source_at(at.left + 10, at.top);
            const CPoint last = f.driver.source_at(at.left + 10, at.bottom - 1);
            EXPECT_EQ(first.x, 11);
            drawn.emplace_back(first.y, last.y);
        }
        EXPECT_EQ(drawn, r.drawn);
    }
}

TEST(LimiterAndGateModuleEditViews, ANewChannelCountIsLaidOutAtTheNextIdle) {
    dyn_gate_view x(dyn_gate());
    auto shown = [&] {
        std::size_t n = 0;
        for (difference_meter* m : x.view->get_meters()) n += m->isVisible() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(shown(), 2u);
    dyn_set_channels(*x.module, 4);
    // Without the changed mark the view does not look.
    x.module->clear_changed();
    x.f.driver.idle();
    EXPECT_EQ(shown(), 2u);
    x.module->set_changed();
    x.f.driver.idle();
    EXPECT_EQ(shown(), 4u);
    EXPECT_EQ(x.view->get_meters()[3]->getViewSize(), CRect(5, 114, 241, 119));
    // The meters of the channels move, the others keep still.
    using bank = gate_dsp_fx_module::meter_bank;
    x.module->get_meter(bank::output_bank, 3).set_level(1.0f);
    x.f.driver.idle();
    EXPECT_GT(x.view->get_meters()[3]->second_level, 0.0f);
}

TEST(ParameterlessDynamicsViews, HeldLevelsReachEveryMeterWithoutTakingTheMarks) {
    dyn_agl_view x(dyn_auto_gain_limiter());
    dyn_set_channels(*x.module, 2);
    using bank = auto_gain_limiter_dsp_fx_module::meter_bank;
    x.module->get_meter(bank::input_bank, 0).set_level(0.5f);
    x.module->get_meter(bank::output_bank, 1).set_level(0.25f);
    x.module->get_meter(bank::output_bank, 8).set_level(std::nanf(""));
    x.f.driver.idle();
    const VST::quendel::channel_meters& meters = x.view->get_meters();
    EXPECT_FLOAT_EQ(meters[0]->first_level, x.module->get_meter(bank::input_bank, 0).get_peak());
    // Meter 32 is hidden but kept up to date.
    EXPECT_FALSE(meters[1]->isVisible());
    EXPECT_FLOAT_EQ(meters[1]->second_level, x.module->get_meter(bank::output_bank, 1).get_peak());
    EXPECT_TRUE(std::isfinite(meters[8]->second_level));
    EXPECT_TRUE(x.module->get_meter(bank::input_bank, 0).is_updated());
    for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(meters[k]->isVisible(), k == 0) << k;
    EXPECT_NEAR(x.view->get_readout()->getValue(), -12.0f, 1e-4);
    const CRect r = x.view->get_readout()->getViewSize();
    x.f.click(r.left + 3, r.top + 3);
    EXPECT_EQ(x.module->get_max_level(), 0.0f);
    EXPECT_TRUE(x.sent().empty());

    dyn_sc_gate_view s(dyn_sc_gate());
    using sc_bank = sc_gate_dsp_fx_module::meter_bank;
    s.module->get_meter(sc_bank::input_bank, 4).set_level(0.5f);
    s.f.driver.idle();
    EXPECT_FLOAT_EQ(s.view->get_meters()[4]->first_level, s.module->get_meter(sc_bank::input_bank, 4).get_peak());
    EXPECT_TRUE(s.module->get_meter(sc_bank::input_bank, 4).is_updated());
    for (difference_meter* m : s.view->get_meters()) EXPECT_EQ(m->getViewSize(), CRect(190, 108, 296, 114));
}

// ---- folding, presets, factory ------------------------------------------------------------------

TEST(DynamicsModuleEditViews, FoldingHidesTheirControlsButNeverThePresetControl) {
    struct row {
        std::function<std::unique_ptr<dsp_fx_module>()> make;
        int32_t open_height;
        std::size_t hidden;  // controls folding hides
    };
    const row rows[] = {
        // A stereo chain: the limiter's and the gate's two meters, the auto gain limiter's 31.
        {dyn_compressor, 177, 19}, {dyn_auto_compressor, 65, 6}, {dyn_limiter, 132, 9},
        {dyn_auto_gain_limiter, 132, 10}, {dyn_gate, 132, 11}, {dyn_sc_gate, 122, 29},
    };
    for (const row& r : rows) {
        effect_list_fixture f;
        f.add(r.make());
        f.show();
        f.settle();
        module_fx_edit_view* v = f.view(0);
        ASSERT_NE(v, nullptr);
        SCOPED_TRACE(v->get_module()->get_type_id());
        EXPECT_EQ(v->getViewSize().height(), r.open_height);
        auto visible = [&] {
            std::vector<int32_t> tags;
            for (VST::Controls::CVSTControl* c : v->get_controls())
                if (c->isVisible()) tags.push_back(c->getTag());
            return tags;
        };
        const std::vector<int32_t> opened = visible();
        const CRect fold = v->get_fold_button()->getViewSize();
        f.click(fold.left + 3, fold.top + 3);
        EXPECT_EQ(visible(), (std::vector<int32_t>{0, 1, 2}));
        EXPECT_EQ(opened.size() - 3, r.hidden);
        f.click(fold.left + 3, fold.top + 3);
        EXPECT_EQ(visible(), opened);
    }
}

TEST(DynamicsModuleEditViews, ThePresetControlsListTheirFolders) {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    sampler_engine engine(settings, 44100.0f, {});
    effect_list_fixture f(false, 100000, true, &engine);
    for (auto make : {dyn_compressor, dyn_auto_compressor, dyn_limiter, dyn_auto_gain_limiter, dyn_gate, dyn_sc_gate})
        f.add(make());
    f.show();
    f.settle();
    const std::vector<std::string> folders = {
        "com.files.main/presets/compressor", "com.files.main/presets/Auto Compressor",
        "com.files.main/presets/Limiter",    "com.files.home/temp",
        "com.files.main/presets/Gate",       "com.files.main/presets/SC Gate",
    };
    ASSERT_EQ(f.views().size(), folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i) {
        module_fx_edit_view* v = f.view(i);
        VST::Controls::CVSTControl* control = v->get_controls()[2];
        EXPECT_EQ(control->getTag(), 2);
        EXPECT_EQ(control->getViewSize().left - v->getViewSize().left, 246);
        auto* option = dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(control);
        ASSERT_NE(option, nullptr);
        auto* menu = dynamic_cast<VST::quendel::standard_presets_menu_ex*>(option->get_menu());
        ASSERT_NE(menu, nullptr) << i;
        EXPECT_EQ(menu->folder_url, folders[i]);
        EXPECT_EQ(menu->module_id, v->get_module()->get_id());
    }
    f.list->clear_modules();
}

// The gains' knobs draw from the second strip (47), the others from the first (45).
TEST(DynamicsModuleEditViews, TheGainKnobsUseTheSecondStrip) {
    effect_list_fixture f;
    for (auto make : {dyn_compressor, dyn_auto_compressor, dyn_auto_gain_limiter}) f.add(make());
    f.show();
    f.settle();
    const std::vector<std::vector<int32_t>> second = {{25, 26}, {22}, {21}};
    for (std::size_t i = 0; i < second.size(); ++i)
        for (VST::Controls::CVSTControl* c : f.view(i)->get_controls()) {
            if (c->getTag() < 21 || c->getTag() > 28) continue;
            const bool on_second = std::count(second[i].begin(), second[i].end(), c->getTag()) > 0;
            EXPECT_EQ(c->getBackground(), (*f.bitmaps)[on_second ? 47 : 45]) << i << " " << c->getTag();
        }
}

} // namespace
