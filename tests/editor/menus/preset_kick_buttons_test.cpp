// The preset step buttons: a press steps to the next file of the folder the current preset
// came from; a release, a missing target and a "com.files.root" folder do nothing.
#include "editor/menus/preset_kick_buttons.h"

#include <gtest/gtest.h>

#include "fx/filters/filter2_dsp_fx_module.h"
#include "plugin/layer_patch.h"
#include "preset_menu_fixture.h"

namespace {

using VST::quendel::section_replace_kick_button;
using VST::quendel::small_presets_kick_button;
using VST::quendel::small_presets_kick_button_ex;

const std::vector<int32_t> section_refreshes = {0x10000, 0x1001E, 0x10014, 0x10012};

struct step_case : preset_test::preset_fixture {
    // A filter preset with that frequency position.
    std::string filter_preset(float frequency) {
        dsp::sampler::filter2_dsp_fx_module m("", 0, 0, 0, "", 1000.0f, 0.0f);
        m.set_parameter(0, frequency);
        std::string b(m.get_chunk_size(), '\0');
        m.save_chunk(b.data(), uint32_t(b.size()));
        return b;
    }
    small_presets_kick_button* button(const std::string& folder, bool forward = true) {
        auto* b = new small_presets_kick_button(sources(), engine, "layer/filter", &listener, folder, forward ? 1 : 0,
                                                platform::gui::CRect(0, 0, 10, 10), 1, 10, nullptr, nullptr, {});
        made.push_back(b);
        return b;
    }
    // As the kick button reports to its listener, which is the button itself.
    template <class Button>
    void press(Button* b, float value = 1.0f) {
        b->setValue(value);
        static_cast<platform::gui::CControlListener*>(b)->valueChanged(nullptr, b);
    }
    ~step_case() {
        for (auto* b : made) b->forget();
    }
    std::vector<platform::gui::CView*> made;
};

TEST(PresetKickButtons, APressStepsThroughTheFolderAndAReleaseDoesNothing) {
    step_case f;
    f.file("home/steps/A.qwp", f.filter_preset(0.1f));
    f.file("home/steps/B.qwp", f.filter_preset(0.2f));
    f.file("home/steps/C.qwp", f.filter_preset(0.3f));
    auto* next = f.button("com.files.home/steps");
    // Each button is its own listener.
    EXPECT_EQ(next->getListener(), static_cast<platform::gui::CControlListener*>(next));
    f.press(next, 0.0f);
    EXPECT_TRUE(f.listener.messages.empty());
    EXPECT_EQ(f.layer->get_filter().get_preset_url(), "");
    f.press(next);
    EXPECT_EQ(f.layer->get_filter().get_preset_url(), "com.files.home/steps/A.qwp");
    EXPECT_FLOAT_EQ(f.layer->get_filter().get_parameter(0), 0.1f);
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x10043, 0x1003D}));
    f.press(next);
    EXPECT_EQ(f.layer->get_filter().get_preset_url(), "com.files.home/steps/B.qwp");
    auto* previous = f.button("com.files.home/steps", false);
    f.press(previous);
    EXPECT_EQ(f.layer->get_filter().get_preset_url(), "com.files.home/steps/A.qwp");
    EXPECT_FLOAT_EQ(f.layer->get_filter().get_parameter(0), 0.1f);
}

TEST(PresetKickButtons, ALibrarysPresetStepsInThatLibraryOrElseInTheFolder) {
    step_case f;
    f.add_library("One", "g1");
    f.add_library("Two", "g2");
    f.file("lib-g1/steps/A.qwp", f.filter_preset(0.1f));
    f.file("lib-g1/steps/B.qwp", f.filter_preset(0.2f));
    f.file("home/steps/M.qwp", f.filter_preset(0.5f));
    f.file("home/steps/N.qwp", f.filter_preset(0.6f));
    auto* next = f.button("com.files.home/steps");
    f.layer->get_filter().set_preset_url("g1/steps/A.qwp");
    f.press(next);
    EXPECT_EQ(f.layer->get_filter().get_preset_url(), "g1/steps/B.qwp");
    // The second library has no such folder: the step goes on in the menu's folder.
    f.layer->get_filter().set_preset_url("g2/steps/A.qwp");
    f.press(next);
    EXPECT_EQ(f.layer->get_filter().get_preset_url().rfind("com.files.home/steps/", 0), 0u)
        << f.layer->get_filter().get_preset_url();
}

TEST(PresetKickButtons, NothingToStepToLoadsNothingButTellsTheViews) {
    step_case f;
    f.file("home/one/Only.qwp", f.filter_preset(0.4f));
    f.layer->get_filter().set_preset_url("com.files.home/one/Only.qwp");
    f.layer->get_filter().set_parameter(0, 0.9f);
    f.press(f.button("com.files.home/one"));
    EXPECT_FLOAT_EQ(f.layer->get_filter().get_parameter(0), 0.9f);
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x1003D}));
}

TEST(PresetKickButtons, NoTargetOrARootFolderDoesNothingAtAll) {
    step_case f;
    f.file("home/steps/A.qwp", f.filter_preset(0.1f));
    f.layer->set_selected(false);
    f.press(f.button("com.files.home/steps"));
    EXPECT_TRUE(f.listener.messages.empty());
    f.layer->set_selected(true);
    f.press(f.button("com.files.root" + (f.tmp / "home/steps")));
    EXPECT_TRUE(f.listener.messages.empty());
    EXPECT_EQ(f.layer->get_filter().get_preset_url(), "");
}

TEST(PresetKickButtons, TheButtonOfAGivenModuleStepsThatModule) {
    step_case f;
    f.file("home/steps/A.qwp", f.filter_preset(0.1f));
    dsp::sampler::filter2_dsp_fx_module own("", 0, 0, 0, "", 1000.0f, 0.0f);
    auto* b = new small_presets_kick_button_ex(f.sources(), f.engine, own, &f.listener, "com.files.home/steps", 1,
                                               platform::gui::CRect(0, 0, 10, 10), 1, 10, nullptr, nullptr, {});
    f.made.push_back(b);
    f.layer->set_selected(false);
    f.press(b);
    EXPECT_EQ(own.get_preset_url(), "com.files.home/steps/A.qwp");
    EXPECT_FLOAT_EQ(own.get_parameter(0), 0.1f);
}

std::string one_section_file(int32_t polyphony) {
    dsp::sampler::layer_audio source("source", 0);
    dsp::sampler::keygroup_settings s;
    s.name = "Stored";
    s.polyphony = polyphony;
    const int32_t id = source.add_keygroup(std::make_unique<dsp::sampler::keygroup>(s));
    std::string out;
    patch_files::create_section_file_chunk(out, source, id);
    return out;
}

TEST(PresetKickButtons, TheSectionButtonReplacesAndAlwaysRefreshes) {
    step_case f;
    dsp::sampler::keygroup_settings s;
    s.name = "Pad";
    const int32_t id = f.layer->add_keygroup(std::make_unique<dsp::sampler::keygroup>(s));
    f.file("home/sections/A.qwis", one_section_file(5));
    f.file("home/sections/B.qwis", "sctf\x00\x00\x00\xff broken");
    auto* next = new section_replace_kick_button(f.sources(), f.engine, "Pad", &f.listener, "com.files.home/sections",
                                                 1, platform::gui::CRect(0, 0, 10, 10), 1, 10, nullptr, nullptr, {});
    f.made.push_back(next);
    f.press(next);
    EXPECT_EQ(f.layer->find_section(id)->polyphony.get(), 5);
    EXPECT_EQ(f.layer->find_section(id)->get_name(), "Pad");
    EXPECT_EQ(f.layer->find_section(id)->file_url, "com.files.home/sections/A.qwis");
    std::vector<int32_t> expected = {0x1003B};
    expected.insert(expected.end(), section_refreshes.begin(), section_refreshes.end());
    EXPECT_EQ(f.listener.messages, expected);
    // The next file is refused: the alert, the section as it was, the refreshes all the same.
    f.listener.messages.clear();
    f.press(next);
    EXPECT_EQ(f.layer->find_section(id)->polyphony.get(), 5);
    EXPECT_EQ(f.alert_texts().size(), 1u);
    EXPECT_EQ(f.listener.messages, expected);
    // A layer without that section: nothing.
    f.listener.messages.clear();
    f.layer->find_section(id)->set_name("Other");
    f.press(next);
    EXPECT_TRUE(f.listener.messages.empty());
}

} // namespace
