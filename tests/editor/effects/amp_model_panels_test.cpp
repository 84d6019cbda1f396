// The amplifier models' panels on their real modules: each pair's knob law and field scale read
// back from the module, typed values held to the field's range, the resets of both controls of a
// pair, the guitar amp's selectors snapping to their positions, the cabinet simulation's model
// menus, folding, and the sound following the panel.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"
#include "controls/text_edit.h"
#include "editor/effects/grovik_bass_distortion_module_edit_view.h"
#include "editor/effects/grovik_cab_sim_module_edit_view.h"
#include "editor/effects/grovik_cinderly_module_edit_view.h"
#include "editor/effects/grovik_dunmar_module_edit_view.h"
#include "editor/effects/grovik_fuzz_module_edit_view.h"
#include "editor/effects/grovik_guitar_amp_module_edit_view.h"
#include "editor/effects/grovik_sul_vera_module_edit_view.h"
#include "editor/menus/menu_review.h"
#include "effect_panel_pictures.h"
#include "effect_view_rig.h"

namespace {

using namespace effect_test;
using namespace VST::quendel;
using namespace dsp::sampler;

template <class View, class Module>
struct amp_rig : effect_view_rig<View, Module> {
    amp_rig() : effect_view_rig<View, Module>(made()) {}
    static std::unique_ptr<Module> made() {
        auto m = Module::create_default();
        m->set_flags(fx_open);
        return m;
    }
};
using fuzz_rig = amp_rig<grovik_fuzz_module_edit_view, grovik_fuzz_dsp_fx_module>;
using sul_vera_rig = amp_rig<grovik_sul_vera_module_edit_view, grovik_sul_vera_dsp_fx_module>;
using dunmar_rig = amp_rig<grovik_dunmar_module_edit_view, grovik_dunmar_dsp_fx_module>;
using cinderly_rig = amp_rig<grovik_cinderly_module_edit_view, grovik_cinderly_dsp_fx_module>;
using bass_rig = amp_rig<grovik_bass_distortion_module_edit_view, grovik_bass_distortion_dsp_fx_module>;
using guitar_rig = amp_rig<grovik_guitar_amp_module_edit_view, grovik_guitar_amp_dsp_fx_module>;
using cab_rig = amp_rig<grovik_cab_sim_module_edit_view, grovik_cab_simulation_dsp_fx_module>;

// One gesture on one panel and what follows it. Knob and sent values not checked are NaN.
struct amp_case {
    const char* name;
    enum gesture_t { turn, type, reset, default_value } gesture;
    int32_t tag;
    float value;
    const char* typed;
    int32_t field;      // the field whose text is checked
    const char* text;
    int32_t knob;       // the knob whose position is checked
    float knob_value;
    int32_t index;      // the parameter of the message
    float sent;
};
constexpr float amp_unchecked = std::numeric_limits<float>::quiet_NaN();

template <class Rig>
void run_amp_cases(const std::vector<amp_case>& cases) {
    for (const amp_case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_NE(rig.view, nullptr);
        rig.forget_messages();
        switch (c.gesture) {
        case amp_case::turn: rig.turn(c.tag, c.value); break;
        case amp_case::type: rig.type(c.tag, c.typed); break;
        case amp_case::reset:
            // Away from the reset value first: a reset to the value it has reports nothing.
            rig.turn(c.tag, 0.9f);
            rig.forget_messages();
            rig.command_click(c.tag);
            break;
        case amp_case::default_value:
            // The reset of a control below the list's visible part, as the click gives it.
            rig.turn(c.tag, 0.9f);
            rig.forget_messages();
            rig.turn(c.tag, rig.control(c.tag)->getDefaultValue());
            break;
        }
        EXPECT_EQ(rig.text_of(c.field), c.text);
        if (!std::isnan(c.knob_value)) {
            EXPECT_NEAR(rig.control(c.knob)->getValue(), c.knob_value, 2e-5);
        }
        if (!std::isnan(c.sent)) {
            const auto sent = rig.sent();
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.back().item.parameter, c.index);
            EXPECT_NEAR(sent.back().item.value, c.sent, 1e-5);
        }
    }
}

TEST(AmpModelPanels, FuzzPairs) {
    run_amp_cases<fuzz_rig>({
        {"fuzz knob half", amp_case::turn, 21, 0.5f, "", 11, "12.5 %", 21, 0.5f, 0, 0.125f},
        {"tone knob half", amp_case::turn, 22, 0.5f, "", 12, "43.5 %", 22, 0.49974f, 1, 0.435f},
        {"level typed past the top", amp_case::type, 15, 0, "150", 15, "100.0 %", 25, 1.0f, 2, 1.0f},
        {"level typed negative", amp_case::type, 15, 0, "-20", 15, "0.0 %", 25, 0.0f, 2, 0.0f},
        {"fuzz knob reset", amp_case::reset, 21, 0, "", 11, "12.0 %", 21, 0.49324f, 0, 0.12f},
        {"tone display reset", amp_case::reset, 12, 0, "", 12, "43.0 %", 22, 0.49495f, 1, 0.43f},
        {"level knob NaN", amp_case::turn, 25, std::nanf(""), "", 15, "0.0 %", 25, 0.0f, 2, 0.0f},
        {"level knob past the top", amp_case::turn, 25, 7.0f, "", 15, "100.0 %", 25, 1.0f, 2, 1.0f},
    });
}

TEST(AmpModelPanels, BassDistortionPairs) {
    run_amp_cases<bass_rig>({
        {"gain knob half", amp_case::turn, 21, 0.5f, "", 11, "12.5 %", 21, 0.5f, 0, 0.125f},
        {"pre typed 50", amp_case::type, 16, 0, "50", 16, "50.0 %", 26, 0.25f, 3, 0.5f},
        {"pre knob quarter", amp_case::turn, 26, 0.25f, "", 16, "50.0 %", 26, 0.25f, 3, 0.5f},
        {"level knob between steps", amp_case::turn, 25, 0.12345f, "", 15, "12.3 %", 25, 0.123f, 2, 0.123f},
        {"pre display reset", amp_case::reset, 16, 0, "", 16, "70.0 %", 26, 0.49f, 3, 0.7f},
        {"pre knob reset", amp_case::reset, 26, 0, "", 16, "70.0 %", 26, 0.49f, 3, 0.7f},
    });
}

TEST(AmpModelPanels, DunmarSulVeraAndCinderlyPairs) {
    run_amp_cases<dunmar_rig>({
        {"gain display reset", amp_case::reset, 11, 0, "", 11, "70.0 %", 21, 0.4823551f, 0, 67.0f / 597.0f},
        {"gain at the bottom", amp_case::turn, 11, 0.0f, "", 11, "3.0 %", 21, 0.0f, 0, 0.0f},
        {"gain typed 600", amp_case::type, 11, 0, "600", 11, "600.0 %", 21, 1.0f, 0, 1.0f},
        {"gain knob half", amp_case::turn, 21, 0.5f, "", 11, "77.6 %", 21, amp_unchecked, 0, 746.0f / 5970.0f},
        {"level knob half", amp_case::turn, 25, 0.5f, "", 15, "25.0 %", 25, 0.5f, 1, 0.25f},
    });
    run_amp_cases<sul_vera_rig>({
        {"drive at the bottom", amp_case::turn, 11, 0.0f, "", 11, "4.0 %", 21, 0.0f, 0, 0.0f},
        {"drive at the top", amp_case::turn, 11, 1.0f, "", 11, "156.0 %", 21, 1.0f, 0, 1.0f},
        {"drive typed 80", amp_case::type, 11, 0, "80", 11, "80.0 %", 21, std::sqrt(0.5f), 0, 0.5f},
        {"drive knob reset", amp_case::reset, 21, 0, "", 11, "43.0 %", 21, 0.5065362f, 0, 39.0f / 152.0f},
    });
    run_amp_cases<cinderly_rig>({
        {"low knob writes the bass", amp_case::turn, 22, 0.7f, "", 12, "70.0 %", 22, 0.7f, 1, 0.7f},
        {"high knob half", amp_case::turn, 24, 0.5f, "", 14, "33.0 %", 24, 0.5001165f, 3, 0.33f},
        {"level display reset", amp_case::reset, 15, 0, "", 15, "35.0 %", 25, 0.4966442f, 4, 0.35f},
    });
}

TEST(AmpModelPanels, GuitarAmpPairsAndSelectors) {
    run_amp_cases<guitar_rig>({
        {"prechannel between 0.25 and 0.75", amp_case::turn, 41, 0.3f, "", 11, "50.0 %", 41, 0.5f, 0, 0.5f},
        {"prechannel below a quarter", amp_case::turn, 41, 0.2f, "", 11, "0.0 %", 41, 0.0f, 0, 0.0f},
        {"prechannel from 0.75", amp_case::turn, 41, 0.75f, "", 11, "100.0 %", 41, 1.0f, 0, 1.0f},
        {"poweramp below half", amp_case::turn, 57, 0.49f, "", 27, "0.0 %", 57, 0.0f, 15, 0.0f},
        {"poweramp at half", amp_case::turn, 57, 0.5f, "", 27, "100.0 %", 57, 1.0f, 15, 1.0f},
        {"voice freq knob half", amp_case::turn, 48, 0.5f, "", 18, "962.5 %", 48, 0.5f, 7, 0.125f},
        {"voice curve knob", amp_case::turn, 49, 0.75f, "", 19, "12.0 %", 49, 0.75f, 8, 0.75f},
        {"voice freq typed 3550", amp_case::type, 18, 0, "3550", 18, "3550.0 %", 48, amp_unchecked, 7, 0.5f},
        {"voice freq typed 1000", amp_case::type, 18, 0, "1000", 18, "997.0 %", 48, amp_unchecked, 7, 0.13f},
        {"voice curve typed 24", amp_case::type, 19, 0, "24", 19, "24.0 %", 49, 1.0f, 8, 1.0f},
        {"voice curve reset", amp_case::reset, 49, 0, "", 19, "0.0 %", 49, 0.5f, 8, 0.5f},
        {"reverb reset", amp_case::reset, 24, 0, "", 24, "10.0 %", 54, 0.42622f, 12, 0.1f},
        {"master reset", amp_case::reset, 55, 0, "", 25, "70.0 %", 55, 0.81074f, 13, 0.7f},
        {"presence reset", amp_case::default_value, 59, 0, "", 29, "30.0 %", 59, 0.64024f, 17, 0.3f},
    });
}

// A selector changes no other control: every one stays visible with its value.
TEST(AmpModelPanels, ASelectorLeavesEveryOtherControlAsItWas) {
    guitar_rig rig;
    std::vector<std::pair<bool, float>> before;
    for (VST::Controls::CVSTControl* c : rig.view->get_controls()) before.emplace_back(c->isVisible(), c->getValue());
    for (int32_t tag : {41, 56, 57}) rig.turn(tag, 0.6f);
    const auto& now = rig.view->get_controls();
    for (std::size_t i = 0; i < now.size(); ++i) {
        const int32_t tag = now[i]->getTag();
        EXPECT_TRUE(now[i]->isVisible()) << tag;
        if (tag == 11 || tag == 26 || tag == 27 || tag == 41 || tag == 56 || tag == 57) continue;
        EXPECT_EQ(now[i]->getValue(), before[i].second) << tag;
    }
    EXPECT_TRUE(rig.control_as<VST::Controls::CVSTKnob>(41)->allow_wrap);
    EXPECT_FALSE(rig.control_as<VST::Controls::CVSTKnob>(42)->allow_wrap);
}

TEST(AmpModelPanels, CabinetSimulationFieldsMenusAndKnobs) {
    cab_rig rig;
    const std::pair<int32_t, const char*> fresh[] = {{11, "63.0 %"}, {12, "37.0 %"}, {15, "25.0 %"},
                                                     {18, "50.0 %"}, {19, "26.0 %"}, {33, "0.1 %"}};
    for (const auto& [tag, text] : fresh) EXPECT_EQ(rig.text_of(tag), text) << tag;
    const auto menu_text = [&](int32_t tag) { return rig.control_as<VST::Controls::vst_option_menu>(tag)->text; };
    EXPECT_EQ(menu_text(13), "12\" UK Blue");
    EXPECT_EQ(menu_text(14), "2x12\" UK");
    EXPECT_EQ(menu_text(16), "Dynamic 1");
    EXPECT_EQ(menu_text(17), "Condenser");

    run_amp_cases<cab_rig>({
        {"cabinet mix knob half", amp_case::turn, 41, 0.5f, "", 11, "63.0 %", 41, 0.4993778f, 0, 0.70666665f},
        {"cabinet mix typed 47.5", amp_case::type, 11, 0, "47.5", 11, "47.5 %", 41, 0.25f, 0, 0.5f},
        {"room size reset", amp_case::default_value, 59, 0, "", 29, "36.0 %", 59, 0.32330075f, 17, 0.14666666f},
        {"mic 2 delay knob reset", amp_case::default_value, 73, 0, "", 33, "0.1 %", 73, 0.12938206f, 20, 0.004f},
    });

    // The speaker knob goes by model number, not by the menu's order.
    rig.turn(43, 0.5f);
    EXPECT_EQ(menu_text(13), "10\" Custom Alu");
    EXPECT_NEAR(rig.module->get_parameter(2), 6.0f / 11.0f, 1e-6);
    rig.forget_messages();
    rig.choose(13, "Guitar / 15\" US Fat");
    EXPECT_NEAR(rig.module->get_parameter(2), 3.0f / 11.0f, 1e-6);
    EXPECT_NEAR(rig.control(43)->getValue(), 3.0f / 11.0f, 1e-6);
    EXPECT_EQ(menu_text(13), "15\" US Fat");
    ASSERT_FALSE(rig.sent().empty());
    EXPECT_EQ(rig.sent().back().item.parameter, 2);
    EXPECT_NEAR(rig.sent().back().item.value, 3.0f / 11.0f, 1e-6);
}

// At 0 and 1 every law gives 0 and 1; values outside 0..1 or not finite take the nearest end.
TEST(AmpModelPanels, EveryKnobLawHoldsItsEnds) {
    const amp_panel_table* panels[] = {
        &grovik_fuzz_module_edit_view::panel_table(),     &grovik_sul_vera_module_edit_view::panel_table(),
        &grovik_dunmar_module_edit_view::panel_table(),   &grovik_cinderly_module_edit_view::panel_table(),
        &grovik_bass_distortion_module_edit_view::panel_table(), &grovik_guitar_amp_module_edit_view::panel_table(),
        &grovik_cab_sim_module_edit_view::panel_table()};
    for (const amp_panel_table* table : panels)
        for (const amp_pair_row& p : table->pairs) {
            SCOPED_TRACE(std::string(p.label));
            EXPECT_EQ(amp_knob_to_module(0.0f, p.exponent), 0.0f);
            EXPECT_EQ(amp_knob_to_module(1.0f, p.exponent), 1.0f);
            EXPECT_EQ(amp_module_to_knob(0.0f, p.inverse), 0.0f);
            EXPECT_EQ(amp_module_to_knob(1.0f, p.inverse), 1.0f);
            for (float wild : {-0.5f, 3.0f, std::nanf(""), INFINITY, -INFINITY}) {
                const float a = amp_knob_to_module(wild, p.exponent);
                const float b = amp_module_to_knob(wild, p.inverse);
                EXPECT_TRUE(a >= 0.0f && a <= 1.0f) << wild;
                EXPECT_TRUE(b >= 0.0f && b <= 1.0f) << wild;
            }
            // Both controls of a pair reset to the same module value.
            EXPECT_NEAR(amp_knob_to_module(amp_module_to_knob(p.reset, p.inverse), p.exponent), p.reset, 1e-5);
        }
}

// Folded: the title strip alone, 18 rows; unfolding shows every pair at the panel's height.
TEST(AmpModelPanels, FoldingShowsTheTitleStripAloneThenThePanel) {
    const auto check = [](auto& rig, int32_t height, std::size_t pairs) {
        module_fx_edit_view* view = rig.view;
        EXPECT_EQ(view->get_height(), height);
        rig.turn(module_fx_edit_view::tag_fold, 0.999f);
        EXPECT_EQ(view->get_height(), module_fx_edit_view::folded_height);
        std::size_t visible = 0;
        for (VST::Controls::CVSTControl* c : view->get_controls()) visible += c->isVisible() ? 1 : 0;
        EXPECT_EQ(visible, 4u); // bypass, fold, presets, title
        rig.turn(module_fx_edit_view::tag_fold, 1.0f);
        EXPECT_EQ(view->get_height(), height);
        visible = 0;
        for (VST::Controls::CVSTControl* c : view->get_controls()) visible += c->isVisible() ? 1 : 0;
        EXPECT_EQ(visible, 4u + 3 * pairs);
        EXPECT_EQ(rig.f.listener.of(message_view_folded).size(), 2u);
    };
    { fuzz_rig r; check(r, 97, 3); }
    { sul_vera_rig r; check(r, 97, 3); }
    { dunmar_rig r; check(r, 97, 2); }
    { cinderly_rig r; check(r, 97, 5); }
    { bass_rig r; check(r, 97, 5); }
    { guitar_rig r; check(r, 397, 18); }
    { cab_rig r; check(r, 497, 23); }
    // A panel made from a folded module starts folded.
    auto folded = grovik_fuzz_dsp_fx_module::create_default();
    folded->set_flags(0);
    effect_view_rig<grovik_fuzz_module_edit_view, grovik_fuzz_dsp_fx_module> rig(std::move(folded));
    EXPECT_EQ(rig.view->get_height(), 18);
    EXPECT_FALSE(rig.control(11)->isVisible());
    EXPECT_TRUE(rig.view->get_title()->isVisible());
}

// The title carries the module's name; title and labels take no click; bypass reports -1.
TEST(AmpModelPanels, TitleAndLabelsAreStaticAndTheBypassIsReported) {
    fuzz_rig rig;
    EXPECT_EQ(rig.view->get_title()->get_text(), "Fuzz");
    EXPECT_EQ(rig.view->get_labels().at(0)->get_text(), "fuzz");
    for (VST::Controls::text_edit* t : rig.view->get_labels()) {
        EXPECT_EQ(t->getTag(), 41);
        EXPECT_FALSE(t->hitTest(CPoint(t->getViewSize().left + 3, t->getViewSize().top + 3)));
    }
    EXPECT_FALSE(rig.view->get_title()->hitTest(CPoint(40, 6)));
    rig.forget_messages();
    rig.turn(module_fx_edit_view::tag_bypass, 1.0f);
    ASSERT_FALSE(rig.sent().empty());
    EXPECT_EQ(rig.sent().back().item.parameter, -1);
    EXPECT_EQ(rig.sent().back().item.value, 1.0f);
    guitar_rig amp;
    EXPECT_EQ(amp.view->get_title()->get_text(), "Guitar Amp");
    EXPECT_EQ(amp.view->get_title()->getTag(), 61);
}

// The sound follows the panel.
TEST(AmpModelPanels, TheSoundFollowsThePanel) {
    const auto third = [](float drive_knob) {
        fuzz_rig rig;
        rig.turn(21, drive_knob);
        const auto in = generate({test_signal::sine, 1000.0, 0.0, 0.02}, 24000, fuzz_rig::rate);
        const auto out = rig.process({in, in});
        return level_at(out[0], 3000.0, fuzz_rig::rate, 12000) /
               std::max(level_at(out[0], 1000.0, fuzz_rig::rate, 12000), 1e-12);
    };
    // Drive 12.5 (knob 0.5) against drive 80 (knob 0.8^(1/3)).
    const double low = third(0.5f), high = third(std::cbrt(0.8f));
    EXPECT_GE(decibels(high) - decibels(low), 10.0) << low << " " << high;

    const auto level = [](float master) {
        guitar_rig rig;
        rig.turn(25, master);
        const auto out = rig.process({test_signal::sine, 440.0, 0.0, 0.25}, 24000, 2);
        return rms(out[0], 12000);
    };
    EXPECT_LT(level(0.35f), level(0.7f));
}

// ---- review pictures ----------------------------------------------------------------------

template <class View, class Module>
void amp_review(const std::string& name) {
    auto m = Module::create_default();
    m->set_flags(fx_open);
    effect_view_rig<View, Module> rig(std::move(m), audio_channel_info(1), true);
    ASSERT_NE(rig.view, nullptr);
    panel_pictures(rig, name, {67});
}

TEST(ReviewAmpModelPanels, EveryAmplifierPanelOpenSelectedBypassedAndFolded) {
    amp_review<grovik_fuzz_module_edit_view, grovik_fuzz_dsp_fx_module>("amp_fuzz");
    amp_review<grovik_sul_vera_module_edit_view, grovik_sul_vera_dsp_fx_module>("amp_sul_vera");
    amp_review<grovik_dunmar_module_edit_view, grovik_dunmar_dsp_fx_module>("amp_dunmar");
    amp_review<grovik_cinderly_module_edit_view, grovik_cinderly_dsp_fx_module>("amp_cinderly");
    amp_review<grovik_bass_distortion_module_edit_view, grovik_bass_distortion_dsp_fx_module>("amp_bass_distortion");
    amp_review<grovik_guitar_amp_module_edit_view, grovik_guitar_amp_dsp_fx_module>("amp_guitar_amp");
    amp_review<grovik_cab_sim_module_edit_view, grovik_cab_simulation_dsp_fx_module>("amp_cab_sim");
}

TEST(ReviewAmpModelPanels, TheCabinetSimulationWithItsSpeakerMenuOpen) {
    auto m = grovik_cab_simulation_dsp_fx_module::create_default();
    m->set_flags(fx_open);
    effect_view_rig<grovik_cab_sim_module_edit_view, grovik_cab_simulation_dsp_fx_module> rig(
        std::move(m), audio_channel_info(1), true);
    rig.responder.dismiss();
    rig.click(13);
    rig.idle();
    ASSERT_FALSE(rig.responder.menus_asked().empty());
    EXPECT_EQ(menu_review::save_open(rig.responder.menus_asked().back(), {0}, CRect(0, 0, 420, 320),
                                     menu_review::path("effects", "amp_cab_sim_speaker_menu.png")),
              2u);
}

} // namespace
