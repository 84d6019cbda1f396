// What every first effect panel shares over its life: its preset menu (folder, category, file
// kind, chunk tag), a module removed through the chain while its panel is open, and panels
// edited while another thread renders the chain.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "editor/effects/analog_clipper_module_edit_view.h"
#include "editor/effects/bit_reduction_module_edit_view.h"
#include "editor/effects/dual_distortion_module_edit_view.h"
#include "editor/effects/lofi_module_edit_view.h"
#include "editor/effects/metalizer_module_edit_view.h"
#include "editor/effects/noise_reduction_module_edit_view.h"
#include "editor/effects/panorama_module_edit_view.h"
#include "editor/effects/phase_invert_module_edit_view.h"
#include "editor/effects/positioner_module_edit_view.h"
#include "editor/effects/spread_module_edit_view.h"
#include "editor/effects/tube_distortion_module_edit_view.h"
#include "editor/effects/volume_module_edit_view.h"
#include "editor/effects/xy_panorama_module_edit_view.h"
#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"
#include "editor/menus/standard_presets_menu.h"
#include "engine/sampler_engine.h"
#include "effect_view_fixture.h"
#include "every_effect_panel.h"
#include "fx/core/render_buffers.h"
#include "fx/distortion/bit_reduction_dsp_fx_module.h"
#include "fx/distortion/dual_distortion_dsp_fx_module.h"
#include "fx/distortion/lofi_dsp_fx_module.h"
#include "fx/distortion/tube_distortion_dsp_fx_module.h"
#include "fx/modulation/analog_clipper_dsp_fx_module.h"
#include "fx/modulation/metalizer_dsp_fx_module.h"
#include "fx/utility/noise_reduction_dsp_fx_module.h"
#include "fx/utility/panorama_dsp_fx_module.h"
#include "fx/utility/phase_invert_dsp_fx_module.h"
#include "fx/utility/positioner_dsp_fx_module.h"
#include "fx/utility/spread_dsp_fx_module.h"
#include "fx/utility/volume_dsp_fx_module.h"
#include "fx/utility/xy_panorama_dsp_fx_module.h"

// The sanitizers keep a count of the heap in use.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define EFFECT_PANELS_HEAP_COUNT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define EFFECT_PANELS_HEAP_COUNT 1
#endif
#endif
#ifdef EFFECT_PANELS_HEAP_COUNT
// The sanitizers' runtime answers it (not every compiler ships the header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace effect_test;
using namespace dsp::sampler;

// One module of each type with a panel, as new inserts start.
std::vector<std::unique_ptr<dsp_fx_module>> one_of_each() {
    std::vector<std::unique_ptr<dsp_fx_module>> all;
    all.push_back(lofi_dsp_fx_module::create_default());
    all.push_back(dual_distortion_dsp_fx_module::create_default());
    all.push_back(analog_clipper_dsp_fx_module::create_default(nullptr));
    all.push_back(tube_distortion_dsp_fx_module::create_default());
    all.push_back(std::make_unique<phase_invert_dsp_fx_module>("", 0, fx_open, 0));
    all.push_back(std::make_unique<volume_dsp_fx_module>("", 0, fx_open, 0.0f));
    all.push_back(std::make_unique<panorama_dsp_fx_module>("", 0, fx_open, 15, 1, 0.0f, 100.0f, 0.0f, 1.0f, nullptr));
    all.push_back(bit_reduction_dsp_fx_module::create_default());
    all.push_back(std::make_unique<xy_panorama_dsp_fx_module>("", 0, fx_open, -100.0f, 100.0f));
    all.push_back(std::make_unique<positioner_dsp_fx_module>("", 0, fx_open, 0.0f, 0.0f));
    all.push_back(std::make_unique<noise_reduction_dsp_fx_module>("", 0, fx_open, 0.0f));
    all.push_back(std::make_unique<metalizer_dsp_fx_module>("", 0, fx_open, 0, 0, 1000.0f));
    all.push_back(std::make_unique<spread_dsp_fx_module>("", 0, fx_open, 0.0f));
    for (auto& m : all) m->set_flags(fx_open);
    return all;
}

VST::Controls::CVSTControl* control_of(module_fx_edit_view& v, int32_t tag) {
    for (VST::Controls::CVSTControl* c : v.get_controls())
        if (c->getTag() == tag) return c;
    return nullptr;
}

TEST(EffectPanelsLifecycle, EachPresetMenuHasItsFolderAndCategory) {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    sampler_engine engine(settings, 44100.0f, {});
    effect_list_fixture f(false, 100000, true, &engine);
    for (auto& m : one_of_each()) f.add(std::move(m));
    f.show();
    f.settle();
    const std::map<int32_t, std::string> folders = {
        {2, "com.files.main/presets/vinylizer"},      {3, "com.files.main/presets/dual distortion"},
        {16, "com.files.main/presets/Time Clipper"},  {22, "com.files.main/presets/Tube Distortion"},
        {27, "com.files.main/presets/Phase Invert"},  {28, "com.files.main/presets/Volume"},
        {29, "com.files.main/presets/Panorama"},      {33, "com.files.main/presets/Bit Reduction"},
        {35, "com.files.main/presets/xy panorama"},   {59, "com.files.home/temp"},
        {60, "com.files.main/presets/Metalizer"},     {62, "com.files.main/presets/spread"},
    };
    ASSERT_EQ(f.views().size(), 13u);
    for (module_fx_edit_view* v : f.views()) {
        const int32_t type = v->get_module()->get_type_id();
        SCOPED_TRACE(type);
        auto* control = dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(control_of(*v, 2));
        if (type == positioner_dsp_fx_module::type_id) {
            EXPECT_EQ(control, nullptr) << "the positioner has no presets";
            continue;
        }
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->getViewSize().top - v->getViewSize().top, 2);
        auto* menu = dynamic_cast<VST::quendel::standard_presets_menu_ex*>(control->get_menu());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->folder_url, folders.at(type));
        EXPECT_EQ(menu->module_type_id, type) << "the category is the type: siblings in one folder stay apart";
        EXPECT_EQ(menu->extensions, "qwp");
        EXPECT_EQ(menu->preset_tag, chunks::make_tag("dfxm"));
        EXPECT_EQ(menu->module_id, v->get_module()->get_id());
        EXPECT_EQ(menu->chain, &f.chain);
    }
    f.list->clear_modules();
}

// A Command-click on any shown display or knob puts its module back where the control's
// default stands, and the control reads that back from the module.
TEST(EffectPanelsLifecycle, ResetsReachTheModuleAndReadBack) {
    std::size_t checked = 0;
    for (auto& made : one_of_each()) {
        const int32_t type = made->get_type_id();
        SCOPED_TRACE(type);
        effect_list_fixture f;
        f.add(std::move(made));
        f.show();
        f.settle();
        module_fx_edit_view* v = f.view(0);
        ASSERT_NE(v, nullptr);
        for (VST::Controls::CVSTControl* c : v->get_controls()) {
            const bool pair = dynamic_cast<VST::quendel::automation_param_display*>(c) ||
                              dynamic_cast<VST::quendel::automation_knob*>(c);
            if (!pair || !c->isVisible()) continue;
            SCOPED_TRACE(c->getTag());
            c->setValue(0.9f);
            v->valueChanged(nullptr, c);
            const CRect r = c->getViewSize();
            f.click(r.left + r.width() / 2, r.top + r.height() / 2, platform::gui::kLButton | platform::gui::kCommand);
            EXPECT_NEAR(c->getValue(), c->getDefaultValue(), 2e-4);
            ++checked;
        }
    }
    EXPECT_GE(checked, 30u);
}

// The module goes through the chain while its panel is open: the list is rebuilt before any
// view is reached again (clean under AddressSanitizer).
TEST(EffectPanelsLifecycle, AModuleRemovedWhileItsPanelIsOpen) {
    effect_list_fixture f;
    for (auto& m : one_of_each()) f.add(std::move(m));
    f.show();
    f.settle();
    for (int round = 0; round < 4; ++round) {
        module_fx_edit_view* v = f.view(0);
        ASSERT_NE(v, nullptr);
        const int32_t gone = v->get_module()->get_id();
        f.chain.find_by_id(gone, [](dsp_fx_module& m) { m.set_flag(fx_selected, true); });
        f.chain.remove_selected();
        // Idle passes, a redraw and a click where the panel was.
        f.settle();
        f.driver.render();
        f.click(150, 30);
        f.settle();
        for (module_fx_edit_view* left : f.views()) EXPECT_NE(left->get_module()->get_id(), gone);
    }
    EXPECT_EQ(f.views().size(), 9u);
}

// Every family's panel edited while a render thread runs the chain (clean under the thread
// sanitizer where it is built): the views write the modules' shared fields only.
TEST(EffectPanelsLifecycle, PanelsEditWhileTheChainRenders) {
    effect_list_fixture f;
    f.chain.set_sample_rate(48000.0f);
    for (auto& m : one_of_each()) f.add(std::move(m));
    f.show();
    f.settle();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        render_buffers ctx(64);
        std::vector<float> l(64, 0.25f), r(64, -0.25f);
        float* channels[2] = {l.data(), r.data()};
        while (!stop.load()) {
            f.chain.process(channels, 64, ctx);
            blocks.fetch_add(1);
        }
    });
    for (int round = 0; round < 12; ++round) {
        for (module_fx_edit_view* v : f.views()) {
            for (VST::Controls::CVSTControl* c : v->get_controls()) {
                // The menus write through the automation; the rest through the view.
                if (c->getTag() < 3 || dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(c)) continue;
                c->setValue(float((round * 7 + c->getTag()) % 11) / 10.0f);
                v->valueChanged(nullptr, c);
            }
        }
        f.chain.set_module_parameter(1 + round % 13, 0, float(round % 5) / 4.0f);
        f.settle();
    }
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(f.views().size(), 13u);
}

// Opening, drawing, folding and closing a panel a hundred times keeps no memory, and so does
// building and clearing the list a hundred times between two idle passes: what a panel makes
// goes with it, and what the frame and its port note of it stays bounded (the sanitizer's count
// of the heap in use, where a sanitizer is built).
TEST(EffectPanelsLifecycle, APanelOpenedAndClosedAgainAndAgainKeepsNoMemory) {
#ifndef EFFECT_PANELS_HEAP_COUNT
    GTEST_SKIP() << "the heap count comes from a sanitizer";
#else
    std::vector<std::string> growing;
    for (const int32_t type : panel_types()) {
        std::unique_ptr<dsp_fx_module> made = new_panel_module(type, {});
        ASSERT_NE(made, nullptr) << type;
        effect_list_fixture f;
        f.chain.set_channel_info(audio_channel_info(1));
        f.add(std::move(made));
        const auto rebuild = [&] {
            f.show();
            f.list->clear_modules();
            f.listener.messages.clear();
        };
        const auto cycle = [&] {
            f.show();
            f.settle();
            f.driver.render();
            module_fx_edit_view* v = f.view(0);
            const CRect fold = v->get_fold_button()->getViewSize();
            f.click(fold.left + 3, fold.top + 3);
            f.settle();
            f.click(fold.left + 3, fold.top + 3);
            f.settle();
            f.list->clear_modules();
            // The test's own records: its listener's and the driver's logs.
            f.listener.messages.clear();
            gui_test::event_log().clear();
            gui_test::host_calls().clear();
        };
        const auto growth = [](int rounds, const auto& step) {
            const std::size_t start = __sanitizer_get_current_allocated_bytes();
            for (int i = 0; i < rounds; ++i) step();
            const std::size_t end = __sanitizer_get_current_allocated_bytes();
            return end > start ? (end - start) / std::size_t(rounds) : 0;
        };
        // Caches, pools and the bounded records fill in the first rounds.
        for (int i = 0; i < 40; ++i) cycle();
        for (int i = 0; i < 100; ++i) rebuild();
        // A block a pool adds now and then is no growth per cycle; a few bytes each cycle is.
        if (const std::size_t per = growth(100, cycle); per > 8)
            growing.push_back(std::to_string(type) + ": " + std::to_string(per) + " bytes an open and close");
        if (const std::size_t per = growth(100, rebuild); per > 8)
            growing.push_back(std::to_string(type) + ": " + std::to_string(per) + " bytes a rebuild");
        f.settle();
    }
    EXPECT_TRUE(growing.empty()) << ::testing::PrintToString(growing);
#endif
}

} // namespace
