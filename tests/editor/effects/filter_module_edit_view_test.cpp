// The x filter's view: every control's edit into the module and out as 0x10031, the values
// read back, typing, resets, folding, the slope menu that writes for itself, and the controls'
// automation addresses.
#include "editor/effects/filter_module_edit_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/option_menu_control.h"
#include "editor/menus/standard_presets_menu.h"
#include "engine/sampler_engine.h"
#include "base/chunks/chunk_test_support.h"
#include "effect_view_fixture.h"

namespace {

using namespace effect_test;
using VST::quendel::filter_module_edit_view;
using platform::gui::kCommand;
using platform::gui::kLButton;

struct x_filter_view {
    explicit x_filter_view(float hz = 200) {
        f.add(x_filter(hz));
        f.show();
        f.settle();
        view = dynamic_cast<filter_module_edit_view*>(f.view(0));
        filter = static_cast<filter_dsp_fx_module*>(view->get_module());
    }
    VST::Controls::CVSTControl* control(int32_t tag) {
        for (VST::Controls::CVSTControl* c : view->get_controls())
            if (c->getTag() == tag) return c;
        return nullptr;
    }
    // A user edit of the control: its value, then the view's handler, as the control calls it.
    void edit(int32_t tag, float value) {
        VST::Controls::CVSTControl* c = control(tag);
        c->setValue(value);
        view->valueChanged(nullptr, c);
    }
    std::vector<recording_listener::received> sent() { return f.listener.of(VST::quendel::message_parameter_change); }

    effect_list_fixture f;
    filter_module_edit_view* view = nullptr;
    filter_dsp_fx_module* filter = nullptr;
};

TEST(FilterModuleEditView, EditsReachTheModuleAndLeaveAsParameterChanges) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        float hz, resonance, character;  // the module afterwards
        int32_t index;                   // of the 0x10031
        float sent;
    };
    const row rows[] = {
        {"frequency display 0.5", 3, 0.5f, 10050, 0, 0, 0, 0.5f},
        {"frequency knob 0.5", 6, 0.5f, 1344, 0, 0, 0, 1244.0f / 19900.0f},
        {"frequency display 1.2", 3, 1.2f, 20000, 0, 0, 0, 1.0f},
        {"frequency knob 1.2", 6, 1.2f, 20000, 0, 0, 0, 1.0f},
        {"frequency display -0.1", 3, -0.1f, 100, 0, 0, 0, 0.0f},
        {"frequency display NaN", 3, std::nanf(""), 100, 0, 0, 0, 0.0f},
        {"resonance display 0.12345", 4, 0.12345f, 200, 12.3f, 0, 1, 0.123f},
        {"resonance knob 0.5", 8, 0.5f, 200, 50, 0, 1, 0.5f},
        {"character display 0.755", 5, 0.755f, 200, 0, 75.5f, 2, 0.755f},
        {"character knob 2", 9, 2.0f, 200, 0, 100, 2, 1.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        x_filter_view x;
        x.edit(r.tag, r.value);
        EXPECT_EQ(x.filter->get_frequency(), r.hz);
        EXPECT_FLOAT_EQ(x.filter->get_resonance(), r.resonance);
        EXPECT_FLOAT_EQ(x.filter->get_character(), r.character);
        const auto sent = x.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].item.parameter, r.index);
        EXPECT_EQ(sent[0].item.group_id, x.filter->get_id());
        EXPECT_NEAR(sent[0].item.value, r.sent, 1e-6);
        // The controls show what the module holds.
        const float p = float(std::clamp((double(r.hz) - 100.0) / 19900.0, 0.0, 1.0));
        EXPECT_FLOAT_EQ(x.control(3)->getValue(), p);
        EXPECT_NEAR(x.control(6)->getValue(), std::pow(p, 0.25f), 1e-6);
        EXPECT_FLOAT_EQ(x.control(4)->getValue(), r.resonance / 100.0f);
        EXPECT_FLOAT_EQ(x.control(8)->getValue(), r.resonance / 100.0f);
        EXPECT_FLOAT_EQ(x.control(9)->getValue(), r.character / 100.0f);
    }
}

TEST(FilterModuleEditView, TheResonanceDisplayReadsInTenthsOfAPercent) {
    x_filter_view x;
    x.edit(4, 0.12345f);
    char text[VST::Controls::formatter_buffer_size] = {};
    VST::Controls::format_percent_one_decimal(text, "", x.control(4)->getValue(), 100, 0);
    EXPECT_STREQ(text, "12.3 %");
    VST::Controls::format_hertz(text, "", x.control(3)->getValue(), 19900, 100);
    EXPECT_STREQ(text, "200 Hz");
}

// Typing 250 into the frequency display: the number taken back through scale and offset.
TEST(FilterModuleEditView, TypingAFrequency) {
    x_filter_view x;
    auto* display = dynamic_cast<VST::quendel::automation_param_display*>(x.control(3));
    ASSERT_NE(display, nullptr);
    const CRect r = display->getViewSize();
    // A double click opens the display for typing.
    x.f.driver.advance_ms(600);
    x.f.driver.click(r.left + 10, r.top + 5);
    x.f.driver.advance_ms(100);
    x.f.driver.mouse_down(r.left + 10, r.top + 5);
    ASSERT_TRUE(display->editing);
    display->text = "250";
    display->modified = true;
    x.f.frame->setFocusView(nullptr);
    EXPECT_EQ(x.filter->get_frequency(), 250.0f);
    EXPECT_FLOAT_EQ(display->getValue(), 150.0f / 19900.0f);
    EXPECT_NEAR(x.control(6)->getValue(), 0.2947f, 1e-4);
    ASSERT_EQ(x.sent().size(), 1u);
    EXPECT_NEAR(x.sent()[0].item.value, 150.0f / 19900.0f, 1e-7);
}

// The reset gesture (a Command-click) of each control and what the module takes from it.
TEST(FilterModuleEditView, ResetsGiveTwoHundredHertzAndNoResonanceOrCharacter) {
    struct row {
        int32_t tag;
        float hz, resonance, character;
    };
    const row rows[] = {{3, 200, 55, 66}, {6, 200, 55, 66}, {4, 5000, 0, 66}, {8, 5000, 0, 66},
                        {5, 5000, 55, 0}, {9, 5000, 55, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        x_filter_view x(5000);
        x.filter->set_resonance_normalized(0.55f);
        x.filter->set_character_normalized(0.66f);
        x.view->update_controls();
        const CRect c = x.control(r.tag)->getViewSize();
        x.f.click(c.left + 5, c.top + 5, kLButton | kCommand);
        EXPECT_EQ(x.filter->get_frequency(), r.hz);
        EXPECT_FLOAT_EQ(x.filter->get_resonance(), r.resonance);
        EXPECT_FLOAT_EQ(x.filter->get_character(), r.character);
    }
    x_filter_view x;
    EXPECT_FLOAT_EQ(x.control(3)->getDefaultValue(), 1.0f / 199.0f);
    EXPECT_NEAR(x.control(6)->getDefaultValue(), 0.2662482f, 1e-6);
}

TEST(FilterModuleEditView, TheSlopeMenuWritesItsParameterAndTheViewSendsNothing) {
    x_filter_view x;
    auto* control = dynamic_cast<VST::quendel::automation_vst_option_menu*>(x.control(7));
    ASSERT_NE(control, nullptr);
    auto* menu = dynamic_cast<VST::quendel::x_filter_slope_menu_ex*>(control->get_menu());
    ASSERT_NE(menu, nullptr);
    menu->item_selected(nullptr, menu->items().last());
    ASSERT_EQ(x.f.automation.writes.size(), 1u);
    EXPECT_EQ(x.f.automation.writes[0].first.group_id, x.filter->get_id());
    EXPECT_EQ(x.f.automation.writes[0].first.parameter, 3);
    EXPECT_EQ(x.f.automation.writes[0].second, 1.0f);
    x.view->valueChanged(nullptr, control);
    EXPECT_TRUE(x.sent().empty());
    // The control shows the menu's short label after its next update.
    x.f.settle();
    EXPECT_EQ(control->text, "36 dB");
}

TEST(FilterModuleEditView, FoldedOnlyThePresetControlShows) {
    x_filter_view x;
    const CRect fold = x.view->get_fold_button()->getViewSize();
    x.f.click(fold.left + 3, fold.top + 3);
    for (VST::Controls::CVSTControl* c : x.view->get_controls()) {
        const int32_t tag = c->getTag();
        EXPECT_EQ(c->isVisible(), tag <= 2) << "tag " << tag;
    }
    EXPECT_EQ(x.view->get_preset_menu()->getViewSize(), CRect(246, 2, 297, 16));
    EXPECT_EQ(x.view->get_preset_menu()->get_menu(), nullptr);
    x.f.click(fold.left + 3, fold.top + 3);
    for (VST::Controls::CVSTControl* c : x.view->get_controls()) EXPECT_TRUE(c->isVisible()) << c->getTag();
}

// With an engine the preset control carries the x filter's preset menu, which reaches the
// module by its id through the chain.
TEST(FilterModuleEditView, ThePresetControlHoldsTheXFiltersPresetMenu) {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    sampler_engine engine(settings, 44100.0f, {});
    effect_list_fixture f(false, 100000, true, &engine);
    f.add(x_filter(200));
    f.show();
    f.settle();
    auto* view = dynamic_cast<filter_module_edit_view*>(f.view(0));
    ASSERT_NE(view, nullptr);
    auto* menu = dynamic_cast<VST::quendel::standard_presets_menu_ex*>(view->get_preset_menu()->get_menu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->chain, &f.chain);
    EXPECT_EQ(menu->module_id, view->get_module()->get_id());
    f.list->clear_modules();
}

// Tag 2: a preset went into the module (through the chain, as the preset menu loads it).
TEST(FilterModuleEditView, APresetLoadIsReadBack) {
    x_filter_view x;
    filter_dsp_fx_module preset(" 1", 1, 0, 2, 3456.0f, 25.0f, 75.0f);
    std::vector<uint8_t> bytes(preset.get_chunk_size());
    ASSERT_TRUE(preset.save_chunk(bytes.data(), uint32_t(bytes.size())));
    const std::vector<uint8_t> payload(bytes.begin() + 8, bytes.end());
    ASSERT_TRUE(x.f.chain.load_module_chunk(
        x.filter->get_id(), chunks::chunk(chunks::load_tag(bytes.data()), chunk_test::exact_buffer(payload)),
        dsp::sampler::fx_load_context()));
    x.view->valueChanged(nullptr, x.view->get_preset_menu());
    EXPECT_FLOAT_EQ(x.control(3)->getValue(), 3356.0f / 19900.0f);
    EXPECT_FLOAT_EQ(x.control(5)->getValue(), 0.75f);
    EXPECT_TRUE(x.view->isDirty());
    EXPECT_TRUE(x.sent().empty());
}

// The same frequency through the parameter interface and through the view: the same floats.
TEST(FilterModuleEditView, ViewAndAutomationArriveAtTheSameFrequency) {
    for (const float v : {0.0f, 0.3333f, 0.5f, 0.7071f, 0.999f, 1.0f}) {
        SCOPED_TRACE(v);
        x_filter_view x;
        x.edit(6, v);
        auto other = x_filter();
        other->set_parameter(0, float(std::pow(double(v), 4.0)));
        EXPECT_EQ(x.filter->get_frequency(), other->get_frequency());
        EXPECT_EQ(x.filter->get_frequency_target(), other->get_frequency_target());
        // And the value sent, set as automation would, gives it once more.
        auto automated = x_filter();
        automated->set_parameter(0, x.sent().back().item.value);
        EXPECT_EQ(automated->get_frequency(), x.filter->get_frequency());
    }
}

TEST(FilterModuleEditView, EveryAutomatedControlNamesItsParameter) {
    x_filter_view x;
    const automation_item address = effect_list_fixture::section_address();
    struct row {
        int32_t tag;
        int32_t parameter;
        float curve;
    };
    const row rows[] = {{3, 0, -3.0f}, {6, 0, -3.0f}, {4, 1, address.curve}, {8, 1, address.curve},
                        {5, 2, address.curve}, {9, 2, address.curve}, {7, 3, address.curve}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        VST::Controls::CVSTControl* c = x.control(r.tag);
        automation_item t;
        if (auto* d = dynamic_cast<VST::quendel::automation_param_display*>(c)) t = d->target;
        else if (auto* k = dynamic_cast<VST::quendel::automation_knob*>(c)) t = k->target;
        else if (auto* m = dynamic_cast<VST::quendel::automation_vst_option_menu*>(c)) t = m->target;
        else FAIL() << "not an automated control";
        EXPECT_EQ(t.group_id, x.filter->get_id());
        EXPECT_EQ(t.parameter, r.parameter);
        EXPECT_EQ(t.minimum, 0.0f);
        EXPECT_EQ(t.maximum, 1.0f);
        EXPECT_EQ(t.curve, r.curve);
        EXPECT_EQ(t.target_type, address.target_type);
        EXPECT_EQ(t.section_id, address.section_id);
    }
    // Rectangles of the controls, in view coordinates.
    const std::pair<int32_t, CRect> places[] = {{7, {162, 35, 216, 46}}, {3, {18, 35, 72, 46}},
                                                {4, {90, 35, 144, 46}},  {5, {234, 35, 288, 46}},
                                                {6, {25, 51, 65, 91}},   {8, {97, 51, 137, 91}},
                                                {9, {241, 51, 281, 91}}, {0, {16, 2, 29, 15}},
                                                {1, {5, 4, 14, 13}}};
    for (const auto& [tag, rect] : places) EXPECT_EQ(x.control(tag)->getViewSize(), rect) << tag;
}

} // namespace
