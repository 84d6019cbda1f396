// The delay and reverb panels' preset menus: each its folder, with the effect type as its
// category, so that the sibling types that share a folder ("Delay" for the delay and the Saro
// delay, "Reverb" for the reverb and the Saro reverb, "Volume" for both volumes) stay apart: a
// preset of the other type never loads into the module, and a preset of its own re-arranges
// the panel.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "controls/option_menu_control.h"
#include "delay_panel_checks.h"
#include "editor/effects/delay_module_edit_view.h"
#include "editor/effects/reverb_one_module_edit_view.h"
#include "editor/effects/saro_reverb_one_module_edit_view.h"
#include "editor/effects/saro_volume_module_edit_view.h"
#include "editor/menus/standard_presets_menu.h"
#include "engine/sampler_engine.h"
#include "fx/utility/volume_dsp_fx_module.h"

namespace {

using namespace effect_test;
using namespace dsp::sampler;
using VST::quendel::module_fx_edit_view;

TEST(DelayReverbPanelsPresets, EachMenuHasItsFolderAndCategory) {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    sampler_engine engine(settings, 44100.0f, {});
    effect_list_fixture f(false, 100000, true, &engine);
    f.add(new_delay());
    f.add(new_filter_delay());
    f.add(new_echo());
    f.add(new_sample_delay());
    f.add(new_reverb_two());
    f.add(new_reverb());
    f.add(new_saro_volume());
    f.add(new_saro_delay());
    f.add(new_saro_reverb());
    f.show();
    f.settle();
    const std::map<int32_t, std::string> folders = {
        {23, "com.files.main/presets/Delay"},       {24, "com.files.main/presets/Filter Delay"},
        {25, "com.files.main/presets/Echo"},        {26, "com.files.main/presets/Sample Delay"},
        {30, "com.files.main/presets/Reverb Two"},  {31, "com.files.main/presets/Reverb"},
        {41, "com.files.main/presets/Volume"},      {42, "com.files.main/presets/Delay"},
        {43, "com.files.main/presets/Reverb"},
    };
    ASSERT_EQ(f.views().size(), 9u);
    for (module_fx_edit_view* v : f.views()) {
        const int32_t type = v->get_module()->get_type_id();
        SCOPED_TRACE(type);
        VST::Controls::CVSTControl* c = nullptr;
        for (VST::Controls::CVSTControl* k : v->get_controls())
            if (k->getTag() == module_fx_edit_view::tag_preset) c = k;
        auto* control = dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(c);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->getViewSize(), CRect(246, 2, 297, 16).offset(v->getViewSize().left, v->getViewSize().top));
        auto* menu = dynamic_cast<VST::quendel::standard_presets_menu_ex*>(control->get_menu());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->folder_url, folders.at(type));
        EXPECT_EQ(menu->module_type_id, type);
        EXPECT_EQ(menu->extensions, "qwp");
        EXPECT_EQ(menu->preset_tag, chunks::make_tag("dfxm"));
        EXPECT_EQ(menu->module_id, v->get_module()->get_id());
    }
    f.list->clear_modules();
}

// One of each sibling: the other's settings are refused and the module keeps its own.
TEST(DelayReverbPanelsPresets, ASiblingsPresetNeverLoads) {
    {
        effect_view_rig<VST::quendel::delay_module_edit_view, delay_dsp_fx_module> rig(new_delay(), layout_of(1));
        const float before = rig.module->get_feedback(0);
        EXPECT_FALSE(rig.load_preset(*new_saro_delay()));
        EXPECT_FLOAT_EQ(rig.module->get_feedback(0), before);
        auto own = new_delay();
        own->set_feedback(0, 0.2f);
        EXPECT_TRUE(rig.load_preset(*own));
        EXPECT_FLOAT_EQ(rig.module->get_feedback(0), 20.0f);
        EXPECT_FLOAT_EQ(rig.control(13)->getValue(), 0.2f);
    }
    {
        effect_view_rig<VST::quendel::saro_reverb_one_module_edit_view, saro_reverb_one_dsp_fx_module> rig(
            new_saro_reverb(), layout_of(1));
        EXPECT_FALSE(rig.load_preset(*new_reverb()));
        EXPECT_FLOAT_EQ(rig.module->get_wet(), 50.0f);
    }
    {
        effect_view_rig<VST::quendel::reverb_one_module_edit_view, reverb_one_dsp_fx_module> rig(new_reverb(),
                                                                                                 layout_of(1));
        EXPECT_FALSE(rig.load_preset(*new_saro_reverb()));
        EXPECT_FLOAT_EQ(rig.module->get_dry_wet(), 100.0f);
    }
    effect_view_rig<VST::quendel::saro_volume_module_edit_view, saro_volume_dsp_fx_module> rig(new_saro_volume(3.0f),
                                                                                               layout_of(1));
    EXPECT_FALSE(rig.load_preset(*std::make_unique<volume_dsp_fx_module>("", 0, fx_open, -6.0f)));
    EXPECT_FLOAT_EQ(rig.module->get_volume().get_db(), 3.0f);
}

} // namespace
