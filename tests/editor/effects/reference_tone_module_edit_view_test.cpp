// The reference tone and chromatic tuner panels: the tone's displays, key menu and key steps as
// they set the module, the tone they make sound, and the tuner's fold and its untouched audio.
#include "editor/effects/reference_tone_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "controls/key_menus.h"
#include "controls/option_menu_control.h"
#include "tool_panel_rigs.h"

namespace {

using namespace tool_test;
using VST::quendel::reference_tone_key_menu;

// The frequency of x by its upward zero crossings (interpolated), and its largest magnitude.
struct tone_measure {
    double hz = 0.0;
    double peak = 0.0;
};
tone_measure tone_of(const std::vector<float>& x, double rate) {
    tone_measure m;
    double first = -1.0, last = -1.0;
    int cycles = -1;
    for (std::size_t i = 1; i < x.size(); ++i) {
        m.peak = std::max(m.peak, double(std::fabs(x[i])));
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
            if (first < 0.0) first = t;
            last = t;
            ++cycles;
        }
    }
    if (cycles > 0) m.hz = double(cycles) * rate / (last - first);
    return m;
}

// The tone the chain adds to a constant input on each of two channels.
std::vector<std::vector<float>> tone_added(tone_rig& rig, std::size_t frames) {
    const std::vector<float> in(frames, 0.25f);
    auto out = rig.process({in, in});
    for (auto& channel : out)
        for (float& s : channel) s -= 0.25f;
    return out;
}

TEST(ReferenceToneModuleEditView, ANewToneShowsA3At440HzAndMinus24Db) {
    tone_rig rig(new_reference_tone(), layout_of_channels(2));
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(effect_test::child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(rig.control(3)->getViewSize(), CRect(225, 40, 279, 51));
    EXPECT_EQ(rig.control(4)->getViewSize(), CRect(27, 40, 81, 51));
    EXPECT_EQ(rig.control(5)->getViewSize(), CRect(126, 27, 180, 51));
    EXPECT_EQ(rig.control(6)->bitmap_offsets[0], CPoint(347, 1375));
    EXPECT_EQ(rig.control(7)->bitmap_offsets[0], CPoint(362, 1375));
    EXPECT_EQ(rig.text_of(4), "440.00 Hz");
    EXPECT_EQ(rig.text_of(3), "-24.0 dB");
    EXPECT_EQ(rig.view->get_key_menu()->get_text(), VST::quendel::key_option_menu_ex::key_label(69));
    effect_test::expect_title_strip(rig, 65);
}

TEST(ReferenceToneModuleEditView, ItSoundsA440HzSineOnEveryChannel) {
    tone_rig rig(new_reference_tone(), layout_of_channels(2));
    const auto added = tone_added(rig, 48000);
    for (std::size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const tone_measure m = tone_of(added[c], tone_rig::rate);
        EXPECT_NEAR(m.hz, 440.0, 0.1);
        EXPECT_NEAR(m.peak, 0.0625, 0.0005);
    }
    // At -120 dB the tone is silent once the gain has ramped down.
    rig.turn(3, 0.0f);
    EXPECT_EQ(rig.text_of(3), "-120.0 dB");
    const auto quiet = tone_added(rig, 9600);
    for (std::size_t i = 4800; i < quiet[0].size(); ++i) ASSERT_EQ(quiet[0][i], 0.0f) << i;
}

TEST(ReferenceToneModuleEditView, TheKeyAndThePitchTuneTheTone) {
    tone_rig rig(new_reference_tone(), layout_of_channels(2));
    // Key 60 from the menu, clicked: the key's frequency and the phase step at the rate.
    rig.choose(5, "C / C 3");
    EXPECT_EQ(rig.module->get_key(), 60);
    EXPECT_DOUBLE_EQ(rig.module->get_phase_step(), double(rig.module->get_key_frequency()) / tone_rig::rate);
    EXPECT_NEAR(rig.module->get_key_frequency(), 261.63f, 0.01f);
    EXPECT_NEAR(tone_of(tone_added(rig, 48000)[1], tone_rig::rate).hz, 261.63, 0.1);
    // The pitch display at its top: 500 Hz for A3.
    rig.forget_messages();
    rig.turn(4, 1.0f);
    EXPECT_FLOAT_EQ(rig.module->get_concert_pitch(), 500.0f);
    EXPECT_EQ(rig.text_of(4), "500.00 Hz");
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.sent()[0].item.parameter, 1);
    EXPECT_FLOAT_EQ(rig.sent()[0].item.value, 1.0f);
}

TEST(ReferenceToneModuleEditView, TheKeyStepsMoveOnAPressOnlyWithinTheKeys) {
    struct row {
        const char* name;
        int32_t key;
        int32_t tag;
        float value;
        int32_t after;
    };
    const row rows[] = {
        {"down from 69", 69, 6, 1.0f, 68}, {"up from 69", 69, 7, 1.0f, 70}, {"down at 0", 0, 6, 1.0f, 0},
        {"up at 127", 127, 7, 1.0f, 127}, {"a release", 69, 7, 0.0f, 69},  {"half a press", 69, 6, 0.5f, 69},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        tone_rig rig(new_reference_tone(), layout_of_channels(2));
        rig.module->set_key(r.key);
        rig.forget_messages();
        rig.turn(r.tag, r.value);
        EXPECT_EQ(rig.module->get_key(), r.after);
        EXPECT_TRUE(rig.f.listener.messages.empty()) << "the key sends nothing";
    }
    // By mouse: a click is a press and a release, one step.
    tone_rig rig(new_reference_tone(), layout_of_channels(2));
    rig.click(7);
    EXPECT_EQ(rig.module->get_key(), 70);
    rig.idle();
    EXPECT_EQ(rig.view->get_key_menu()->get_text(), VST::quendel::key_option_menu_ex::key_label(70));
}

TEST(ChromaticTunerModuleEditView, FoldsBetween122And18AndPassesAudioUntouched) {
    tuner_rig rig(chromatic_tuner_dsp_fx_module::create_default(), layout_of_channels(2));
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(effect_test::child_tags(*rig.view), (std::vector<int32_t>{0, 1, 2}));
    effect_test::expect_title_strip(rig, 122);
    const auto in = effect_test::generate({effect_test::test_signal::noise, 0, 0, 0.9}, 2048, tuner_rig::rate);
    for (const float bypass : {0.0f, 1.0f}) {
        rig.turn(0, bypass);
        const auto out = rig.process({in, in});
        for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[1][i], in[i]) << i;
    }
    // A bypass set from outside shows at the next idle.
    rig.module->set_bypass_value(0.0f);
    rig.idle();
    EXPECT_EQ(rig.view->get_bypass_button()->getValue(), 0.0f);
    EXPECT_FALSE(rig.module->is_changed());
}

TEST(ChromaticTunerModuleEditView, ItsPresetsMenuLoadsIntoTheModule) {
    tuner_rig rig(chromatic_tuner_dsp_fx_module::create_default(), layout_of_channels(2));
    chromatic_tuner_dsp_fx_module preset("tuned", 0, 0);
    preset.set_preset_url("com.files.home/temp/tuned.qwp");
    ASSERT_TRUE(rig.load_preset(preset));
    EXPECT_EQ(rig.module->get_preset_url(), "com.files.home/temp/tuned.qwp");
    EXPECT_TRUE(rig.module->has_flag(dsp::sampler::fx_open)) << "its own flags stay";
}

} // namespace
